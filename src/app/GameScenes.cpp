// The game's scene wiring: the menu is both where play starts and where "back" returns.
#include "app/GameScenes.hpp"

#include "core/BackScene.hpp"
#include "scenes/MainMenuScene.hpp"
#include "scenes/PipwickScene.hpp"

std::shared_ptr<Scene> makeFirstScene() { return std::make_shared<MainMenuScene>(); }

std::shared_ptr<Scene> makeLevelScene() { return std::make_shared<PipwickScene>(); }

void registerGameScenes() { setBackSceneFactory(makeFirstScene); }
