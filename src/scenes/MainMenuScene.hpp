// The title screen: the game's name and two buttons, "Start Game" and "Quit", for the mouse, the
// keys and a gamepad.
#pragma once

#include "core/Scene.hpp"

class MainMenuScene : public Scene {
public:
    bool startRequested = false;  ///< "Start Game" was clicked
    bool quitRequested = false;   ///< "Quit" was clicked, or Escape pressed

    MainMenuScene() = default;
    ~MainMenuScene() override = default;

    void onBack() override;                   ///< Escape quits from the menu
    std::shared_ptr<Scene> update() override;  ///< follows the menu's keys; a new level once "Start Game" was pressed
    bool shouldQuit() override;               ///< true once quitting was asked for
    void draw() override;                     ///< title and buttons; the buttons record clicks

private:
    enum class Focus { StartGame, Quit };

    void followMenuKeys();

    Focus focus_ = Focus::StartGame;  // the button that Return, Space or the pad's south button presses
    bool focusShown_ = false;         // a direction key or pad button has been pressed: the focus is drawn
};
