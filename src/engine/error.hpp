// The one exception type the engine raises: a runtime error with the text to show.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

// Raised when a window, an audio device, a texture or a sound cannot be had. what() is the
// game's own text; reason() says why, in the words of the library or system that refused.
class EngineError : public std::runtime_error {
public:
    explicit EngineError(const std::string& message) : std::runtime_error(message) {}
    EngineError(const std::string& message, std::string reason)
        : std::runtime_error(message), reason_(std::move(reason)) {}  ///< with the cause
    const std::string& reason() const { return reason_; }            ///< why; "" when not known

private:
    std::string reason_;  ///< the cause, as the refusing library put it
};

}  // namespace engine
