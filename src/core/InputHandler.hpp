// Turns the keyboard and gamepad state of one step into commands on a listener.
#pragma once

#include "core/CommandListener.hpp"

class InputHandler {
public:
    int gamepad = 0;  ///< the gamepad whose buttons are read

    InputHandler() = default;
    ~InputHandler() = default;

    // Calls the commands of this step, in order: vertical, horizontal, idle, action, back.
    void handleInput(CommandListener& listener);
};
