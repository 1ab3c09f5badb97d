// The level scene: the ground line, the fixed camera and the character's start, worked out
// from the window's size, and what a missing level file leaves behind.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "actors/Pipwick.hpp"
#include "core/GameFiles.hpp"
#include "core/TrackingCamera2D.hpp"
#include "engine/engine.hpp"
#include "scenes/PipwickScene.hpp"
#include "support/errors.hpp"
#include "support/scratch_directory.hpp"

namespace {

TEST(PipwickSceneTest, InitPlacesCameraGroundAndCharacterFromTheWindowSize) {
    struct Case {
        int width, height;
        int groundLevel;
        engine::Vector2 offset, target, start;
    };
    // The second size is one pixel larger each way. Halving drops the remainder, so 1601 and 901
    // still give the offset (800, 450), while the ground line follows the height exactly, from
    // 2440 to 2441. The camera's target stays 225 above the ground in both cases, and the
    // character starts on the ground line itself.
    const Case cases[] = {
        {1600, 900, 2440, {800, 450}, {800, 2215}, {800, 2440}},
        {1601, 901, 2441, {800, 450}, {800, 2216}, {800, 2441}},
    };
    engine::AudioDevice audio;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Declared before the scene, so each pass destroys the scene first, while its window still
        // exists.
        engine::Window window(c.width, c.height, "level");
        PipwickScene scene;
        EXPECT_EQ(scene.tileMap, nullptr) << "constructing loads nothing";
        scene.init();

        EXPECT_EQ(scene.groundLevel, c.groundLevel);
        EXPECT_EQ(scene.gravity, 1.0f);
        ASSERT_NE(scene.camera, nullptr);
        EXPECT_EQ(scene.camera->offset, c.offset);
        EXPECT_EQ(scene.camera->target, c.target);
        EXPECT_EQ(scene.camera->rotation, 0.0f);
        EXPECT_EQ(scene.camera->zoom, 1.0f);
        EXPECT_EQ(scene.camera->getTrackedActor(), nullptr);
        EXPECT_NE(scene.tileMap, nullptr);

        // The cast gives null both for a missing player and for one of another type, so this one
        // check also guards the dereference below.
        ASSERT_NE(std::dynamic_pointer_cast<Pipwick>(scene.player), nullptr);
        EXPECT_EQ(scene.player->position, c.start);
        // Must stop the test on failure, since front() on an empty vector is undefined.
        ASSERT_EQ(scene.actors.size(), 1u);
        EXPECT_EQ(scene.actors.front(), scene.player);
    }
}

TEST(PipwickSceneTest, MissingLevelFileStopsInitBeforeTheCharacterLoads) {
    engine::AudioDevice audio;
    engine::Window window(1600, 900, "level");
    const int texturesBefore = engine::Texture::liveCount();
    const int soundsBefore = engine::Sound::liveCount();
    // The level's path is relative, so it is looked up in this empty folder and not found.
    const testing_support::ScratchWorkingDirectory noDataFolder("pipwick-level");

    PipwickScene scene;
    // If init() returned normally, the helper would give "(no exception)" and the comparison would
    // fail.
    EXPECT_EQ(testing_support::thrownMessage<std::runtime_error>([&] { scene.init(); }),
              "Failed to load tile-map Data/Level 1.tmj. Error: File not found: Data/Level 1.tmj");
    // The ground line and camera are set before the map is loaded, so they survive the failure;
    // the player comes after it and stays null.
    EXPECT_EQ(scene.groundLevel, 2440);
    EXPECT_NE(scene.camera, nullptr);
    EXPECT_EQ(scene.tileMap, nullptr);
    EXPECT_EQ(scene.player, nullptr);
    EXPECT_TRUE(scene.actors.empty());
    // Counted while the scene is still alive, so this shows that nothing was left loaded, not that
    // the destructor cleaned up.
    EXPECT_EQ(engine::Texture::liveCount(), texturesBefore);
    EXPECT_EQ(engine::Sound::liveCount(), soundsBefore);
}

TEST(PipwickSceneTest, LeavingTheLevelReleasesEverythingItLoaded) {
    engine::AudioDevice audio;
    engine::Window window(1600, 900, "level");
    const int texturesBefore = engine::Texture::liveCount();
    const int soundsBefore = engine::Sound::liveCount();
    {
        PipwickScene scene;
        scene.init();
        // Without this, a scene that loaded nothing would pass the checks below.
        EXPECT_GT(engine::Texture::liveCount(), texturesBefore);
    }
    EXPECT_EQ(engine::Texture::liveCount(), texturesBefore);
    EXPECT_EQ(engine::Sound::liveCount(), soundsBefore);
}

// The log's line for a level that goes names the map it played, even when another level was
// opened meanwhile (the web page's Level Lab opens one while the game's own plays).
TEST(PipwickSceneTest, TheLogNamesTheMapItPlayedWhenTheLevelGoes) {
    engine::AudioDevice audio;
    engine::Window window(1600, 900, "level");
    // A copy of its own, which the later setGameFiles() call can't change.
    const GameFiles played = gameFiles();
    testing::internal::CaptureStdout();
    {
        PipwickScene scene;
        scene.init();
        // Switched after init() and before the scene goes, so a name looked up only on leaving
        // would be the wrong one.
        setGameFiles({played.dataFolder, "another level.tmj"});
    }
    // Put back before the check, so that later tests in the process see the usual files.
    setGameFiles(played);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("INFO: LEVEL: left " + played.levelFile + "\n"), std::string::npos) << log;
}

}  // namespace
