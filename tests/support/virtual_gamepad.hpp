// A game controller that exists only inside SDL; the test sets its buttons.
#pragma once

#include <SDL.h>

namespace testing_support {

// Attached on construction, detached on destruction. The engine hears of both through
// SDL's events, so let a frame pass (pollEvents) before expecting it to answer.
class VirtualGamepad {
public:
    VirtualGamepad() {
        // A headless window never has keyboard focus, and SDL drops controller presses for
        // unfocused windows unless told otherwise; a player's window has focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual test pad";
        deviceIndex_ = SDL_JoystickAttachVirtualEx(&desc);
        joystick_ = SDL_JoystickOpen(deviceIndex_);
    }
    ~VirtualGamepad() {
        SDL_JoystickClose(joystick_);
        SDL_JoystickDetachVirtual(deviceIndex_);
    }
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    bool attached() const { return deviceIndex_ >= 0 && joystick_ != nullptr; }
    void set(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }

private:
    int deviceIndex_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace testing_support
