// The title screen: the game's name and two mouse buttons, "Start Game" and "Quit".
#pragma once

#include "core/Scene.hpp"

class MainMenuScene : public Scene {
public:
    bool startRequested = false;  ///< "Start Game" was clicked
    bool quitRequested = false;   ///< "Quit" was clicked, or Escape pressed

    MainMenuScene() = default;
    ~MainMenuScene() override = default;

    void onBack() override;                   ///< Escape quits from the menu
    std::shared_ptr<Scene> update() override; ///< a new level once "Start Game" was clicked
    bool shouldQuit() override;               ///< true once quitting was asked for
    void draw() override;                     ///< title and buttons; the buttons record clicks
};
