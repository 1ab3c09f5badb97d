// Keyboard, mouse and gamepad state, kept up to date from SDL's event queue.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <vector>

#include "engine/engine.hpp"
#include "engine/input/input_state.hpp"

namespace engine {
namespace {

struct KeyScancode {
    int key;
    SDL_Scancode scancode;
};

constexpr std::array kNamedKeys{
    KeyScancode{KEY_SPACE, SDL_SCANCODE_SPACE},
    KeyScancode{KEY_ESCAPE, SDL_SCANCODE_ESCAPE},
    KeyScancode{KEY_ENTER, SDL_SCANCODE_RETURN},
    KeyScancode{KEY_RIGHT, SDL_SCANCODE_RIGHT},
    KeyScancode{KEY_LEFT, SDL_SCANCODE_LEFT},
    KeyScancode{KEY_DOWN, SDL_SCANCODE_DOWN},
    KeyScancode{KEY_UP, SDL_SCANCODE_UP},
    KeyScancode{KEY_F12, SDL_SCANCODE_F12},
    KeyScancode{KEY_LEFT_CONTROL, SDL_SCANCODE_LCTRL},
    KeyScancode{KEY_RIGHT_CONTROL, SDL_SCANCODE_RCTRL},
};

struct ButtonMapping {
    int button;
    SDL_GameControllerButton sdlButton;
};

constexpr std::array kButtons{
    ButtonMapping{GAMEPAD_BUTTON_LEFT_FACE_UP, SDL_CONTROLLER_BUTTON_DPAD_UP},
    ButtonMapping{GAMEPAD_BUTTON_LEFT_FACE_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    ButtonMapping{GAMEPAD_BUTTON_LEFT_FACE_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    ButtonMapping{GAMEPAD_BUTTON_LEFT_FACE_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    ButtonMapping{GAMEPAD_BUTTON_RIGHT_FACE_DOWN, SDL_CONTROLLER_BUTTON_A},
    ButtonMapping{GAMEPAD_BUTTON_LEFT_TRIGGER_1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    ButtonMapping{GAMEPAD_BUTTON_RIGHT_TRIGGER_1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    ButtonMapping{GAMEPAD_BUTTON_LEFT_THUMB, SDL_CONTROLLER_BUTTON_LEFTSTICK},
};

SDL_GameControllerButton sdlButtonOf(int button) {
    for (const auto& mapping : kButtons) {
        if (mapping.button == button) return mapping.sdlButton;
    }
    return SDL_CONTROLLER_BUTTON_INVALID;
}

SDL_JoystickID instanceOf(SDL_GameController* controller) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

// The open window's input; null while no window is open, when nothing is held.
const detail::Input* input() { return detail::openInput(); }

// What the open window's input says of `key`'s scancode through `state`; false for a key without one.
bool keyState(int key, bool (detail::Input::*state)(SDL_Scancode) const) {
    const SDL_Scancode scancode = detail::scancodeOf(key);
    return scancode != SDL_SCANCODE_UNKNOWN && input() && (input()->*state)(scancode);
}

}  // namespace

namespace detail {

// Letters use their upper-case character codes, digits theirs; both lie in one run of scancodes.
SDL_Scancode scancodeOf(int key) {
    if (key >= 'A' && key <= 'Z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - 'A'));
    if (key >= '1' && key <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (key - '1'));
    if (key == '0') return SDL_SCANCODE_0;
    for (const auto& named : kNamedKeys) {
        if (named.key == key) return named.scancode;
    }
    return SDL_SCANCODE_UNKNOWN;
}

Input::~Input() {
    for (SDL_GameController* controller : gamepads_) {
        if (controller != nullptr) SDL_GameControllerClose(controller);
    }
}

void Input::startFrame() {
    pressed_.fill(false);
    padPresses_.clear();
    pressedInFrame_.fill(false);
    pressedWithControl_.fill(false);
    stepSawPresses_ = false;
    releases_.clear();
}

// A frame that runs several steps reads the keys before each: a press counts in the first step
// after it, not in every step of the frame.
void Input::startStep() {
    if (stepSawPresses_) {
        pressed_.fill(false);
        padPresses_.clear();
    }
    stepSawPresses_ = true;
}

bool Input::isOpen(SDL_JoystickID instance) const {
    for (SDL_GameController* controller : gamepads_) {
        if (controller != nullptr && instanceOf(controller) == instance) return true;
    }
    return false;
}

void Input::openGamepad(int deviceIndex) {
    // SDL may announce a controller twice at start-up: once queued by init, once when found.
    if (isOpen(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        logWarning("INPUT: Gamepad %d could not be opened: %s", deviceIndex, SDL_GetError());
        return;
    }
    std::size_t slot = 0;
    while (slot < gamepads_.size() && gamepads_[slot] != nullptr) ++slot;
    if (slot == gamepads_.size()) gamepads_.push_back(nullptr);
    gamepads_[slot] = controller;
    logInfo("INPUT: Gamepad %zu connected: %s", slot, SDL_GameControllerName(controller));
}

void Input::closeGamepad(SDL_JoystickID instance) {
    for (std::size_t slot = 0; slot < gamepads_.size(); ++slot) {
        if (gamepads_[slot] != nullptr && instanceOf(gamepads_[slot]) == instance) {
            SDL_GameControllerClose(gamepads_[slot]);
            gamepads_[slot] = nullptr;
            logInfo("INPUT: Gamepad %zu disconnected", slot);
        }
    }
}

void Input::handleGamepadButton(const SDL_ControllerButtonEvent& event) {
    if (event.type != SDL_CONTROLLERBUTTONDOWN) return;
    for (std::size_t slot = 0; slot < gamepads_.size(); ++slot) {
        if (gamepads_[slot] != nullptr && instanceOf(gamepads_[slot]) == event.which) {
            padPresses_.push_back({static_cast<int>(slot), static_cast<SDL_GameControllerButton>(event.button)});
        }
    }
}

bool Input::isGamepadButtonPressed(int slot, SDL_GameControllerButton button) const {
    return std::find(padPresses_.begin(), padPresses_.end(), PadPress{slot, button}) != padPresses_.end();
}

SDL_GameController* Input::gamepad(int slot) const {
    const bool inRange = slot >= 0 && static_cast<std::size_t>(slot) < gamepads_.size();
    return inRange ? gamepads_[slot] : nullptr;
}

// Control is read from the key's event itself (and the keys held when it came), so a quick
// Control+key whose keys are all up again by the end of the frame still counts as one.
bool Input::controlHeldFor(const SDL_KeyboardEvent& event) const {
    return (event.keysym.mod & KMOD_CTRL) != 0 || down_[SDL_SCANCODE_LCTRL] || down_[SDL_SCANCODE_RCTRL];
}

void Input::handleKey(const SDL_KeyboardEvent& event) {
    const SDL_Scancode scancode = event.keysym.scancode;
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return;
    const bool goesDown = event.type == SDL_KEYDOWN;
    if (goesDown && event.repeat == 0) {
        pressed_[scancode] = true;
        pressedInFrame_[scancode] = true;
        pressedWithControl_[scancode] = controlHeldFor(event);
        if (exitKey != KEY_NULL && scancodeOf(exitKey) == scancode) requestClose();
    }
    down_[scancode] = goesDown;
}

void Input::movePointer(Vector2 framePoint) { pointer_ = framePoint; }

void Input::handleMouseButton(const SDL_MouseButtonEvent& event, Vector2 framePoint) {
    movePointer(framePoint);
    if (event.button != SDL_BUTTON_LEFT) return;
    // Each release is kept with where its press was: a click is judged where it happened, even
    // when the pointer has moved on before the frame reads it.
    const bool goesDown = event.type == SDL_MOUSEBUTTONDOWN;
    if (!goesDown && leftDown_) releases_.push_back(framePoint);
    leftDown_ = goesDown;
}

}  // namespace detail

bool isKeyDown(int key) { return keyState(key, &detail::Input::isKeyDown); }
bool isKeyPressed(int key) { return keyState(key, &detail::Input::isKeyPressed); }
bool isKeyPressedInFrame(int key) { return keyState(key, &detail::Input::isKeyPressedInFrame); }
bool isKeyPressedWithControl(int key) { return keyState(key, &detail::Input::isKeyPressedWithControl); }

bool isGamepadAvailable(int gamepad) { return input() && input()->gamepad(gamepad) != nullptr; }

bool isGamepadButtonDown(int gamepad, int button) {
    const SDL_GameControllerButton sdlButton = sdlButtonOf(button);
    if (!isGamepadAvailable(gamepad) || sdlButton == SDL_CONTROLLER_BUTTON_INVALID) return false;
    return SDL_GameControllerGetButton(input()->gamepad(gamepad), sdlButton) != 0;
}

bool isGamepadButtonPressed(int gamepad, int button) {
    const SDL_GameControllerButton sdlButton = sdlButtonOf(button);
    return sdlButton != SDL_CONTROLLER_BUTTON_INVALID && input() && input()->isGamepadButtonPressed(gamepad, sdlButton);
}

Vector2 mousePosition() { return input() ? input()->pointer() : Vector2{}; }
bool isMouseLeftDown() { return input() && input()->leftDown(); }

std::span<const Vector2> mouseReleases() {
    return input() ? std::span<const Vector2>(input()->releases()) : std::span<const Vector2>();
}

}  // namespace engine
