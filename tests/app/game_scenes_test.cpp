// The game's scene wiring: play opens on the menu, and back from any scene leads to a new menu.
#include <gtest/gtest.h>

#include <memory>

#include "app/GameScenes.hpp"
#include "core/BackScene.hpp"
#include "core/Scene.hpp"
#include "engine/engine.hpp"
#include "scenes/MainMenuScene.hpp"

namespace {

TEST(GameScenesTest, PlayOpensOnTheMenuAndBackLeadsToANewMenuEachTime) {
    engine::Window window{1600, 900, "game scenes"};
    registerGameScenes();
    EXPECT_NE(std::dynamic_pointer_cast<MainMenuScene>(makeFirstScene()), nullptr);

    Scene level;
    level.onBack();
    const auto first = level.update();
    level.onBack();
    const auto second = level.update();
    EXPECT_NE(std::dynamic_pointer_cast<MainMenuScene>(first), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<MainMenuScene>(second), nullptr);
    EXPECT_NE(first, second);
    setBackSceneFactory(nullptr);
}

}  // namespace
