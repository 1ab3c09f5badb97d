// Keyboard, mouse and gamepad state, kept up to date from SDL's event queue.
#include <SDL.h>

#include <array>
#include <vector>

#include "engine/engine.hpp"
#include "engine/detail/internal.hpp"

namespace engine {
namespace {

// Key state follows the events themselves rather than SDL's keyboard snapshot, so that every
// event in the queue counts, whether it came from the window system or from SDL_PushEvent.
struct KeyboardState {
    std::array<bool, SDL_NUM_SCANCODES> down{};
    std::array<bool, SDL_NUM_SCANCODES> pressed{};
    detail::CaptureKey capture = detail::CaptureKey::None;  // what F12 asked for this frame
};

struct MouseState {
    Vector2 position;
    bool leftDown = false;
    bool leftReleased = false;
};

KeyboardState keyboard;
MouseState mouse;
// Slot N is the N-th controller connected; an unplugged controller leaves its slot empty, and
// the next one to arrive takes the first empty slot.
std::vector<SDL_GameController*> gamepads;

struct KeyScancode {
    int key;
    SDL_Scancode scancode;
};

// Searched from the front by scancodeOf, after letters and digits have been tried. A key missing
// from this table has no scancode and so reads as never down or pressed.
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

// Letters use their upper-case character codes, digits theirs; both lie in one run of scancodes.
SDL_Scancode scancodeOf(int key) {
    // For example 'C' is 'A' + 2, so it becomes SDL_SCANCODE_A + 2, which is SDL_SCANCODE_C.
    if (key >= 'A' && key <= 'Z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - 'A'));
    if (key >= '1' && key <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (key - '1'));
    // SDL places 0 after 9, not before 1, so the sum used for the other digits would give the
    // wrong key here.
    if (key == '0') return SDL_SCANCODE_0;
    for (const auto& named : kNamedKeys) {
        if (named.key == key) return named.scancode;
    }
    return SDL_SCANCODE_UNKNOWN;
}

struct ButtonMapping {
    int button;
    SDL_GameControllerButton sdlButton;
};

constexpr std::array kButtons{
    ButtonMapping{GAMEPAD_BUTTON_LEFT_FACE_UP, SDL_CONTROLLER_BUTTON_DPAD_UP},
    ButtonMapping{GAMEPAD_BUTTON_LEFT_FACE_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    ButtonMapping{GAMEPAD_BUTTON_LEFT_FACE_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    ButtonMapping{GAMEPAD_BUTTON_LEFT_FACE_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    ButtonMapping{GAMEPAD_BUTTON_LEFT_TRIGGER_1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    ButtonMapping{GAMEPAD_BUTTON_RIGHT_TRIGGER_1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    ButtonMapping{GAMEPAD_BUTTON_LEFT_THUMB, SDL_CONTROLLER_BUTTON_LEFTSTICK},
};

// A linear search through the table; a button not listed there yields the invalid value, which
// isGamepadButtonDown turns into false.
SDL_GameControllerButton sdlButtonOf(int button) {
    for (const auto& mapping : kButtons) {
        if (mapping.button == button) return mapping.sdlButton;
    }
    return SDL_CONTROLLER_BUTTON_INVALID;
}

// SDL's device indices shift as controllers come and go, while an instance id stays the same for
// as long as one is connected, so open controllers are matched by this id.
SDL_JoystickID instanceOf(SDL_GameController* controller) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

bool isOpen(SDL_JoystickID instance) {
    for (SDL_GameController* controller : gamepads) {
        if (controller != nullptr && instanceOf(controller) == instance) return true;
    }
    return false;
}

void openGamepad(int deviceIndex) {
    // SDL may announce a controller twice at start-up: once queued by init, once when found.
    if (isOpen(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        logInfo("INPUT: Gamepad %d could not be opened: %s", deviceIndex, SDL_GetError());
        return;
    }
    std::size_t slot = 0;
    while (slot < gamepads.size() && gamepads[slot] != nullptr) ++slot;
    if (slot == gamepads.size()) gamepads.push_back(nullptr);
    gamepads[slot] = controller;
    logInfo("INPUT: Gamepad %zu connected: %s", slot, SDL_GameControllerName(controller));
}

void closeGamepad(SDL_JoystickID instance) {
    for (std::size_t slot = 0; slot < gamepads.size(); ++slot) {
        if (gamepads[slot] != nullptr && instanceOf(gamepads[slot]) == instance) {
            SDL_GameControllerClose(gamepads[slot]);
            gamepads[slot] = nullptr;
            logInfo("INPUT: Gamepad %zu disconnected", slot);
        }
    }
}

// Control is read from the F12 event itself (and the keys held when it came), so a quick
// Control+F12 whose keys are all up again by the end of the frame still records.
detail::CaptureKey captureAskedBy(const SDL_KeyboardEvent& event) {
    const bool control = (event.keysym.mod & KMOD_CTRL) != 0 || keyboard.down[SDL_SCANCODE_LCTRL] ||
                         keyboard.down[SDL_SCANCODE_RCTRL];
    return control ? detail::CaptureKey::Recording : detail::CaptureKey::Screenshot;
}

void handleKey(const SDL_KeyboardEvent& event) {
    const SDL_Scancode scancode = event.keysym.scancode;
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return;
    const bool goesDown = event.type == SDL_KEYDOWN;
    if (goesDown && event.repeat == 0) {
        keyboard.pressed[scancode] = true;
        if (scancode == SDL_SCANCODE_F12) keyboard.capture = captureAskedBy(event);
        const int exitKey = detail::exitKey();
        if (exitKey != KEY_NULL && scancodeOf(exitKey) == scancode) detail::requestClose();
    }
    keyboard.down[scancode] = goesDown;
}

// The pointer in the frame's pixels: buttons drawn in the frame are hit wherever the frame is shown.
void movePointer(int windowX, int windowY) {
    mouse.position = detail::windowToFrame({static_cast<float>(windowX), static_cast<float>(windowY)});
}

void handleMouseButton(const SDL_MouseButtonEvent& event) {
    movePointer(event.x, event.y);
    if (event.button != SDL_BUTTON_LEFT) return;
    const bool goesDown = event.type == SDL_MOUSEBUTTONDOWN;
    if (!goesDown && mouse.leftDown) mouse.leftReleased = true;
    mouse.leftDown = goesDown;
}

// F11, or Alt+Enter, switches full screen; the window takes these, so the game never sees
// that Enter. Alt is read from the event itself, as it was when the key went down.
bool isFullscreenToggle(const SDL_KeyboardEvent& event) {
    const SDL_Scancode scancode = event.keysym.scancode;
    const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    return scancode == SDL_SCANCODE_F11 || (enter && (event.keysym.mod & KMOD_ALT) != 0);
}

}  // namespace

bool isKeyDown(int key) {
    const SDL_Scancode scancode = scancodeOf(key);
    return scancode != SDL_SCANCODE_UNKNOWN && keyboard.down[scancode];
}

bool isKeyPressed(int key) {
    const SDL_Scancode scancode = scancodeOf(key);
    return scancode != SDL_SCANCODE_UNKNOWN && keyboard.pressed[scancode];
}

bool isGamepadAvailable(int gamepad) {
    return gamepad >= 0 && static_cast<std::size_t>(gamepad) < gamepads.size() &&
           gamepads[gamepad] != nullptr;
}

bool isGamepadButtonDown(int gamepad, int button) {
    const SDL_GameControllerButton sdlButton = sdlButtonOf(button);
    if (!isGamepadAvailable(gamepad) || sdlButton == SDL_CONTROLLER_BUTTON_INVALID) return false;
    return SDL_GameControllerGetButton(gamepads[gamepad], sdlButton) != 0;
}

Vector2 mousePosition() { return mouse.position; }
bool isMouseLeftDown() { return mouse.leftDown; }
bool isMouseLeftReleased() { return mouse.leftReleased; }

namespace detail {

void resetFrameInput() {
    keyboard.pressed.fill(false);
    keyboard.capture = CaptureKey::None;
    mouse.leftReleased = false;
}

void handleInputEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        requestClose();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) requestClose();
        break;
    case SDL_KEYDOWN:
        if (isFullscreenToggle(event.key)) {
            if (event.key.repeat == 0) toggleFullscreen();
            break;
        }
        handleKey(event.key);
        break;
    case SDL_KEYUP:
        handleKey(event.key);
        break;
    case SDL_MOUSEMOTION:
        movePointer(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        handleMouseButton(event.button);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        openGamepad(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        closeGamepad(event.cdevice.which);
        break;
    default:
        break;
    }
}

CaptureKey captureKeyPressed() { return keyboard.capture; }

void closeAllGamepads() {
    for (SDL_GameController* controller : gamepads) {
        if (controller != nullptr) SDL_GameControllerClose(controller);
    }
    gamepads.clear();
}

void forgetHeldInput() {
    keyboard = {};
    mouse = {};
}

}  // namespace detail
}  // namespace engine
