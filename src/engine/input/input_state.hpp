// What the keyboard, the mouse and the gamepads hold, as this frame's events left them.
#pragma once

#include <SDL.h>

#include <array>
#include <vector>

#include "engine/engine.hpp"

namespace engine::detail {

// Key state follows the events themselves rather than SDL's keyboard snapshot, so that every
// event in the queue counts, whether it came from the window system or from SDL_PushEvent.
class Input {
public:
    Input() = default;
    ~Input();  ///< closes the gamepads
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    void startFrame();  ///< forgets the last frame's presses and releases
    void startStep();   ///< forgets the key presses a step has already seen; the frame's own stay
    void handleKey(const SDL_KeyboardEvent& event);  ///< a key went down or up
    void movePointer(Vector2 framePoint);            ///< the pointer, already in frame pixels
    void handleMouseButton(const SDL_MouseButtonEvent& event, Vector2 framePoint);  ///< a button, where it was
    void openGamepad(int deviceIndex);                                              ///< a controller was attached
    void closeGamepad(SDL_JoystickID instance);                                     ///< a controller was detached
    void handleGamepadButton(const SDL_ControllerButtonEvent& event);               ///< a controller's button went down
    void requestClose() { closeRequested_ = true; }  ///< the close button, or the exit key

    bool isKeyDown(SDL_Scancode scancode) const { return down_[scancode]; }        ///< held now
    bool isKeyPressed(SDL_Scancode scancode) const { return pressed_[scancode]; }  ///< went down this step
    bool isKeyPressedInFrame(SDL_Scancode scancode) const { return pressedInFrame_[scancode]; }  ///< ... this frame
    bool isKeyPressedWithControl(SDL_Scancode scancode) const { return pressedWithControl_[scancode]; }  ///< and Control held
    SDL_GameController* gamepad(int slot) const;             ///< the controller in `slot`, or null
    bool isGamepadButtonPressed(int slot, SDL_GameControllerButton button) const;  ///< went down this step
    Vector2 pointer() const { return pointer_; }             ///< in frame pixels
    bool leftDown() const { return leftDown_; }              ///< left button held now
    const std::vector<Vector2>& releases() const { return releases_; }  ///< where it went up, in this frame's events
    bool closeRequested() const { return closeRequested_; }  ///< windowShouldClose's answer
    int exitKey = KEY_ESCAPE;                                ///< the key that requests closing; 0 means none

private:
    bool controlHeldFor(const SDL_KeyboardEvent& event) const;
    bool isOpen(SDL_JoystickID instance) const;

    std::array<bool, SDL_NUM_SCANCODES> down_{};
    std::array<bool, SDL_NUM_SCANCODES> pressed_{};
    std::array<bool, SDL_NUM_SCANCODES> pressedInFrame_{};
    std::array<bool, SDL_NUM_SCANCODES> pressedWithControl_{};
    // A controller's button that went down, as the key presses are kept.
    struct PadPress {
        int slot;
        SDL_GameControllerButton button;
        bool operator==(const PadPress&) const = default;
    };
    std::vector<PadPress> padPresses_;
    bool stepSawPresses_ = false;  // a step has run since the presses in pressed_ and padPresses_ came
    Vector2 pointer_;
    bool leftDown_ = false;
    std::vector<Vector2> releases_;  // where each left-button release of this frame's events was
    bool closeRequested_ = false;
    // Slot N is the N-th controller connected; an unplugged controller leaves its slot empty, and
    // the next one to arrive takes the first empty slot.
    std::vector<SDL_GameController*> gamepads_;
};

SDL_Scancode scancodeOf(int key);  ///< the scancode a key code reads; SDL_SCANCODE_UNKNOWN for none
Input* openInput();                ///< the open window's input, for the free functions; null while none is open

}  // namespace engine::detail
