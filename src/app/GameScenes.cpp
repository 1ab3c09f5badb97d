// The game's scene wiring: the menu is both where play starts and where "back" returns.
#include "app/GameScenes.hpp"

#include "core/BackScene.hpp"
#include "scenes/MainMenuScene.hpp"

std::shared_ptr<Scene> makeFirstScene() { return std::make_shared<MainMenuScene>(); }

void registerGameScenes() { setBackSceneFactory(makeFirstScene); }
