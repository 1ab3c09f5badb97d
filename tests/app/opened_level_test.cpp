// A level opened while the game runs: a level being played leaves for the menu, Start Game plays
// the opened one, and a watched one is reloaded in place after a save.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/FrameLoop.hpp"
#include "app/GameScenes.hpp"
#include "app/detail/OpenedLevel.hpp"
#include "core/GameFiles.hpp"
#include "engine/engine.hpp"
#include "scenes/MainMenuScene.hpp"
#include "scenes/PipwickScene.hpp"
#include "support/scratch_directory.hpp"
#include "tilemap/TileMap2D.hpp"

namespace {

// The scene each frame ends its update with.
class SceneSeen final : public FrameHooks {
public:
    void afterUpdate(Scene& current) override { last = &current; }
    Scene* last = nullptr;
};

// Two copies of the game's level beside its data, and the game playing from there.
class OpenedLevelTest : public ::testing::Test {
protected:
    engine::Window window{1600, 900, "opened level"};
    engine::AudioDevice audio;
    testing_support::ScratchDirectory scratch{"pipwick-opened-level"};
    std::string data = (scratch.path() / "Data").string();
    std::string first = (scratch.path() / "Data/first.tmj").string();
    std::string second = (scratch.path() / "Data/second.tmj").string();
    SceneSeen seen;
    OpenedLevel opened;

    void SetUp() override {
        std::filesystem::copy("Data", data);
        std::filesystem::copy(data + "/Level 1.tmj", first);
        std::filesystem::copy(data + "/Level 1.tmj", second);
        registerGameScenes();
    }
    void TearDown() override { setGameFiles({}); }

    template <typename SceneType>
    SceneType* seenAs() {
        return dynamic_cast<SceneType*>(seen.last);
    }
};

TEST_F(OpenedLevelTest, ALevelBeingPlayedLeavesForTheMenuWhoseStartPlaysTheOpenedOne) {
    opened.open(first, data, false);
    FrameLoop loop(makeLevelScene, {&opened, &seen});
    ASSERT_TRUE(loop.runFrame());
    ASSERT_NE(seenAs<PipwickScene>(), nullptr) << "a level opened before play is the one played";

    opened.open(second, data, false);
    ASSERT_TRUE(loop.runFrame());
    ASSERT_TRUE(loop.runFrame());
    EXPECT_NE(seenAs<MainMenuScene>(), nullptr) << "the level played before the open is left";
    EXPECT_EQ(gameFiles().levelFile, second);
    EXPECT_EQ(gameFiles().dataFolder, data);

    // Opened in the menu, the next level is simply the one Start Game plays.
    opened.open(first, data, false);
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(loop.runFrame());
    EXPECT_NE(seenAs<MainMenuScene>(), nullptr);
    EXPECT_EQ(gameFiles().levelFile, first);
}

TEST_F(OpenedLevelTest, AWatchedLevelIsReloadedInPlaceAfterASave) {
    opened.open(first, data, true);
    FrameLoop loop(makeLevelScene, {&opened, &seen});
    ASSERT_TRUE(loop.runFrame());
    auto* level = seenAs<PipwickScene>();
    ASSERT_NE(level, nullptr);
    const TileMap2D* before = level->tileMap.get();

    std::ofstream(first, std::ios::app) << "\n";  // a save that changes nothing the game shows
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (level->tileMap.get() == before && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(loop.runFrame());
        ASSERT_EQ(seen.last, level) << "the level stays the same scene";
    }
    EXPECT_NE(level->tileMap.get(), before) << "the save was not reloaded";
}

}  // namespace
