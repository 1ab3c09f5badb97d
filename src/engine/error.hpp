// The one exception type the engine raises: a runtime error with the text to show.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// Raised when a window, an audio device, a texture or a sound cannot be had.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace engine
