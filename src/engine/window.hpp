// The game's one window with its renderer; opening it starts the engine.
#pragma once

#include <memory>
#include <string>

namespace engine {
namespace detail {
class Engine;
}

// The window and its renderer. One at a time; closing it (destruction) shuts video down.
// The game draws a frame of the size asked for; the window opens at that size when the display
// has room, otherwise at the largest of its shape that fits. It may be resized and made full
// screen (F11, Alt+Enter), and the frame is scaled into it, keeping its shape, with bars.
class Window {
public:
    /// opens it; throws EngineError "Failed to create Window", with the reason
    Window(int width, int height, const std::string& title);
    ~Window();                                                  ///< closes the window and the renderer
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

private:
    std::unique_ptr<detail::Engine> engine_;  ///< everything the engine holds while the window is open
};

// The audio output. Opening it lets sounds load and play; closing it stops them all.
class AudioDevice {
public:
    AudioDevice();   ///< opens the default device; throws EngineError "Failed to initialize AudioDevice"
    ~AudioDevice();  ///< closes the device
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
};

}  // namespace engine
