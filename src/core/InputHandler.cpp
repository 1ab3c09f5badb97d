// The input rules: which keys and gamepad buttons give which command, and which wins.
#include "core/InputHandler.hpp"

#include <initializer_list>

#include "engine/engine.hpp"

namespace {

// An input is held when any of its keys, then any of its gamepad buttons, is down.
// The checks stop at the first that answers, so the gamepad is not asked needlessly.
struct Binding {
    std::initializer_list<int> keys;
    std::initializer_list<int> buttons;
};

const Binding kUp{{engine::KEY_UP, engine::KEY_W}, {engine::GAMEPAD_BUTTON_LEFT_FACE_UP}};
const Binding kDown{{engine::KEY_DOWN, engine::KEY_S}, {engine::GAMEPAD_BUTTON_LEFT_FACE_DOWN}};
const Binding kRight{{engine::KEY_RIGHT, engine::KEY_D}, {engine::GAMEPAD_BUTTON_LEFT_FACE_RIGHT}};
const Binding kLeft{{engine::KEY_LEFT, engine::KEY_A}, {engine::GAMEPAD_BUTTON_LEFT_FACE_LEFT}};
const Binding kAction{{engine::KEY_SPACE, engine::KEY_ENTER},
                      {engine::GAMEPAD_BUTTON_LEFT_TRIGGER_1, engine::GAMEPAD_BUTTON_RIGHT_TRIGGER_1,
                       engine::GAMEPAD_BUTTON_LEFT_THUMB}};

bool isHeld(const Binding& binding, int gamepad) {
    for (int key : binding.keys)
        if (engine::isKeyDown(key)) return true;
    for (int button : binding.buttons)
        if (engine::isGamepadButtonDown(gamepad, button)) return true;
    return false;
}

}  // namespace

void InputHandler::handleInput(CommandListener& listener) {
    bool moved = true;
    if (isHeld(kUp, gamepad)) {
        listener.onUp();
    } else if (isHeld(kDown, gamepad)) {
        listener.onDown();
    } else {
        moved = false;
    }

    if (isHeld(kRight, gamepad)) {
        listener.onRight();
        moved = true;
    } else if (isHeld(kLeft, gamepad)) {
        listener.onLeft();
        moved = true;
    }

    if (!moved) listener.onIdle();
    if (isHeld(kAction, gamepad)) listener.onAction();
    if (engine::isKeyPressed(engine::KEY_ESCAPE)) listener.onBack();
}
