// The event pump: SDL's queue read at each frame's end and before each step, and handed to input and
// presentation.
#include <SDL.h>

#include "engine/engine.hpp"
#include "engine/window/engine_state.hpp"

namespace engine {
namespace {

// F11, or Alt+Enter, switches full screen; the window takes these, so the game never sees
// that Enter. Alt is read from the event itself, as it was when the key went down.
bool isFullscreenToggle(const SDL_KeyboardEvent& event) {
    const SDL_Scancode scancode = event.keysym.scancode;
    const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    return scancode == SDL_SCANCODE_F11 || (enter && (event.keysym.mod & KMOD_ALT) != 0);
}

// The pointer in the frame's pixels: buttons drawn in the frame are hit wherever the frame is shown.
Vector2 inFrame(const detail::ShownFrame& frame, int windowX, int windowY) {
    return frame.windowToFrame({static_cast<float>(windowX), static_cast<float>(windowY)});
}

void dispatchKey(detail::Engine& engine, const SDL_KeyboardEvent& key) {
    if (key.type == SDL_KEYDOWN && isFullscreenToggle(key)) {
        if (key.repeat == 0) engine.presentation.toggleFullscreen();
        return;
    }
    engine.input.handleKey(key);
}

void dispatch(detail::Engine& engine, const SDL_Event& event) {
    detail::Input& input = engine.input;
    switch (event.type) {
        case SDL_QUIT:
            input.requestClose();
            break;
        case SDL_WINDOWEVENT:
            engine.frame.forgetOn(event);
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.requestClose();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            dispatchKey(engine, event.key);
            break;
        case SDL_MOUSEMOTION:
            input.movePointer(inFrame(engine.frame, event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            input.handleMouseButton(event.button, inFrame(engine.frame, event.button.x, event.button.y));
            break;
        case SDL_CONTROLLERDEVICEADDED:
            input.openGamepad(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            input.handleGamepadButton(event.cbutton);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            input.closeGamepad(event.cdevice.which);
            break;
        default:
            break;
    }
}

void readEvents(detail::Engine& engine) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) dispatch(engine, event);
    engine.presentation.fitToDisplay();
    engine.frame.chooseTarget();
}

}  // namespace

void pollEvents() {
    detail::Engine* engine = detail::Engine::open();
    if (engine == nullptr) return;
    engine->input.startFrame();
    readEvents(*engine);
}

// What came since the frame began (in a browser, all that came while refreshes passed with no
// step due) counts from this step on: a key held down from then on is held in it.
void beginStep() {
    detail::Engine* engine = detail::Engine::open();
    if (engine == nullptr) return;
    engine->input.startStep();
    readEvents(*engine);
}

}  // namespace engine
