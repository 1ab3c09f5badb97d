// Everything the engine holds while a window is open, owned by one object that the window creates.
#pragma once

#include <string>

#include "engine/frame/draw_state.hpp"
#include "engine/frame/presentation.hpp"
#include "engine/frame/shown_frame.hpp"
#include "engine/input/input_state.hpp"
#include "engine/text/text_cache.hpp"
#include "engine/video/video.hpp"
#include "engine/window/frame_clock.hpp"

namespace engine::detail {

// The open window's engine. Its parts are declared in the order they are opened; they close the
// other way round, so whatever holds the renderer's textures goes before the renderer. Each part
// is handed the parts it works with when it is made; only the game's way in (the free functions of
// engine.hpp and the public classes) finds the parts through open(), by the open...() functions.
class Engine {
public:
    Engine(int width, int height, const std::string& title);  ///< opens everything; open() answers it meanwhile
    ~Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* open() { return open_; }  ///< the open window's engine; null while none is open

private:
    // Makes the engine the open one while it lives, from before its first part opens until after
    // its last part closes; refuses a second one. The pointer that the free functions of
    // engine.hpp find the window's state through: it points to the owner, and holds nothing itself.
    class Registration {
    public:
        explicit Registration(Engine* engine);  ///< throws EngineError while another window is open
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
    };
    static inline Engine* open_ = nullptr;
    Registration registration_{this};

public:
    Video video;                            ///< the window and its renderer
    SystemTime time;                        ///< the frame clock's time
    FrameClock clock{time};                 ///< frame pacing and frame time
    Presentation presentation;              ///< where the frame shows in the window
    ShownFrame frame{video, presentation};  ///< the frame, from its recorded drawing to what the window shows
    Input input;                            ///< keys, pointer and gamepads, from this frame's events
    DrawState drawing{frame};               ///< the camera mode and the quads being gathered
    TextCache text{&video};                 ///< fonts and glyph pictures
};

}  // namespace engine::detail
