// Which scene the game starts with and which one the back command leads to.
#pragma once

#include <memory>

class Scene;

// The scene the game opens on: the main menu.
std::shared_ptr<Scene> makeFirstScene();

// The level itself, for a game started straight into it (--start).
std::shared_ptr<Scene> makeLevelScene();

// Makes the back command lead to the main menu; called once before the first frame.
void registerGameScenes();
