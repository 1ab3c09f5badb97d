// The game's one window with its renderer; opening it starts the engine.
#pragma once

#include <string>

namespace engine {

// The window and its renderer. One at a time; closing it (destruction) shuts video down.
class Window {
public:
    Window(int width, int height, const std::string& title);  ///< opens it; throws EngineError "Failed to create Window"
    ~Window();                                                  ///< closes the window and the renderer
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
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
