// Hot reload: noticing saves by polling, the files a map is drawn from, and reloading the level
// in place (the player untouched, textures released, a broken save kept off screen).
#include <sys/stat.h>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "actors/Pipwick.hpp"
#include "app/detail/FileWatch.hpp"
#include "app/detail/LevelWatch.hpp"
#include "core/GameFiles.hpp"
#include "engine/engine.hpp"
#include "engine/error.hpp"
#include "engine/texture.hpp"
#include "scenes/PipwickScene.hpp"
#include "support/frame.hpp"
#include "support/scratch_directory.hpp"
#include "support/unprivileged.hpp"
#include "tilemap/TileMap2D.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = FileWatch::Clock;
using testing_support::ScratchDirectory;
constexpr auto kStep = FileWatch::kPollInterval;

void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string read(const std::filesystem::path& file) {
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

TEST(FileWatch, ReportsEachSaveOnceItHasHeldStillForAPoll) {
    const ScratchDirectory folder("pipwick-watch");
    const auto map = folder.path() / "map.tmj";
    const auto image = folder.path() / "image.png";
    write(map, "one");
    FileWatch watch;
    const Clock::time_point start{};
    watch.watch({map, image}, start);  // image.png does not exist yet
    EXPECT_FALSE(watch.changed(start + kStep)) << "nothing was saved";

    write(map, "two!");
    EXPECT_FALSE(watch.changed(start + kStep + 1ms)) << "looked again before a poll interval passed";
    EXPECT_FALSE(watch.changed(start + 2 * kStep)) << "seen, but not yet settled";
    EXPECT_TRUE(watch.changed(start + 3 * kStep));
    EXPECT_FALSE(watch.changed(start + 4 * kStep)) << "reported once only";

    // A save still being written when looked at waits until it stops changing.
    write(map, "three");
    EXPECT_FALSE(watch.changed(start + 5 * kStep));
    write(map, "three, longer");
    EXPECT_FALSE(watch.changed(start + 6 * kStep));
    EXPECT_TRUE(watch.changed(start + 7 * kStep));

    // A file that appears counts as saved; so does one that goes away.
    write(image, "png");
    EXPECT_FALSE(watch.changed(start + 8 * kStep));
    EXPECT_TRUE(watch.changed(start + 9 * kStep));
    std::filesystem::remove(image);
    EXPECT_FALSE(watch.changed(start + 10 * kStep));
    EXPECT_TRUE(watch.changed(start + 11 * kStep));
}

TEST(FileWatch, ReportsAFileBecomingUnreadableAndReadableAgainWithoutASave) {
    // Run as a user whom permissions stop: the modes below change neither time nor size.
    EXPECT_TRUE(testing_support::runUnprivileged([] {
        const ScratchDirectory folder("pipwick-watch");
        const auto map = folder.path() / "map.tmj";
        write(map, "one");
        FileWatch watch;
        const Clock::time_point start{};
        watch.watch({map}, start);
        bool seen = ::chmod(map.c_str(), 0) == 0;
        seen = seen && !watch.changed(start + kStep) && watch.changed(start + 2 * kStep);
        seen = seen && ::chmod(map.c_str(), 0644) == 0;
        seen = seen && !watch.changed(start + 3 * kStep) && watch.changed(start + 4 * kStep);
        // A mode change that leaves it readable is no change to the game.
        seen = seen && ::chmod(map.c_str(), 0600) == 0;
        return seen && !watch.changed(start + 5 * kStep) && !watch.changed(start + 6 * kStep);
    }));
}

// A save that writes a new file and renames it over the old is seen, though it has the old one's
// size and time: where times keep whole seconds (a web page's file system), that is all it shows.
TEST(FileWatch, ReportsAFileReplacedByOneOfTheSameSizeAndTime) {
    const ScratchDirectory folder("pipwick-watch");
    const auto map = folder.path() / "map.tmj";
    const auto saved = folder.path() / "map.tmj.new";
    write(map, "one");
    FileWatch watch;
    const Clock::time_point start{};
    watch.watch({map}, start);
    write(saved, "two");
    std::filesystem::last_write_time(saved, std::filesystem::last_write_time(map));
    std::filesystem::rename(saved, map);
    EXPECT_FALSE(watch.changed(start + kStep)) << "seen, but not yet settled";
    EXPECT_TRUE(watch.changed(start + 2 * kStep));
}

TEST(LevelFiles, AreTheMapItsTileSetsAndItsImagesAsTheLoaderOpensThem) {
    const std::string fixtures = std::string(PIPWICK_SOURCE_DIR) + "/tests/tiled/fixtures";
    const auto files = levelFiles(fixtures + "/external_tileset.tmj");
    const std::filesystem::path folder = "./" + fixtures.substr(1);  // the loader's "./" for a relative path
    const auto has = [&files](const std::filesystem::path& file) {
        return std::find(files.begin(), files.end(), file) != files.end();
    };
    EXPECT_TRUE(has(fixtures + "/external_tileset.tmj"));
    EXPECT_TRUE(has(std::filesystem::path(fixtures) / "tilesets/terrain.tsj")) << "the external tile set";
    EXPECT_TRUE(has(fixtures + "/tilesets/../terrain.png")) << "the external set's image, seen from the map";

    const auto game = levelFiles("Data/Level 1.tmj");
    EXPECT_EQ(game.size(), 7u) << "the map, five image layers and the tile set's image";
    EXPECT_NE(std::find(game.begin(), game.end(), "./Data/sky.png"), game.end());

    const auto broken = levelFiles("no such map.tmj");
    EXPECT_EQ(broken, std::vector<std::filesystem::path>{"no such map.tmj"});
}

// An image named by absolute path is the file the loader opens, so that is the one watched.
TEST(LevelFiles, AnAbsoluteImagePathIsWatchedAsItStands) {
    const ScratchDirectory folder("pipwick-watch");
    const auto map = folder.path() / "map.tmj";
    const std::string image = (folder.path() / "far.png").generic_string();
    write(map, R"({"width":1,"height":1,"tilewidth":8,"tileheight":8,"layers":[)"
               R"({"type":"imagelayer","name":"far","image":")" + image + R"("}],"tilesets":[]})");
    const auto files = levelFiles(map.string());
    EXPECT_NE(std::find(files.begin(), files.end(), image), files.end()) << files.size() << " files";
}

// The level as the game plays it, from a copy of Data/ that the tests may rewrite.
class LevelWatchTest : public ::testing::Test {
protected:
    engine::Window window{1600, 900, "watch"};
    engine::AudioDevice audio;
    ScratchDirectory scratch{"pipwick-watch"};
    std::filesystem::path mapFile;
    std::string goodMap;

    void SetUp() override {
        std::filesystem::copy("Data", scratch.path() / "Data");
        GameFiles files;
        files.dataFolder = (scratch.path() / "Data").string();
        files.levelFile = (scratch.path() / "Data/Level 1.tmj").string();
        mapFile = files.levelFile;
        goodMap = read(mapFile);
        setGameFiles(files);
    }
    void TearDown() override { setGameFiles({}); }
};

TEST_F(LevelWatchTest, AHundredReloadsKeepThePlayerAndTheTextureCount) {
    PipwickScene level;
    level.init();
    auto* pipwick = dynamic_cast<Pipwick*>(level.player.get());
    ASSERT_NE(pipwick, nullptr);
    pipwick->position = {123.0f, 456.0f};
    pipwick->velocity = {-10.0f, 3.0f};
    pipwick->currentFrame = 4;
    pipwick->sourceRect.width = -pipwick->sourceRect.width;  // facing left
    const engine::Rectangle facing = pipwick->sourceRect;
    const int texturesBefore = engine::Texture::liveCount();

    LevelWatch watch(mapFile.string());
    for (int reload = 0; reload < 100; ++reload) {
        const TileMap2D* old = level.tileMap.get();
        ASSERT_TRUE(watch.reload(level)) << watch.failure();
        EXPECT_NE(level.tileMap.get(), old) << "a new map took the old one's place";
    }
    EXPECT_EQ(engine::Texture::liveCount(), texturesBefore);
    EXPECT_EQ(level.player.get(), pipwick);
    EXPECT_EQ(pipwick->position, (engine::Vector2{123.0f, 456.0f}));
    EXPECT_EQ(pipwick->velocity, (engine::Vector2{-10.0f, 3.0f}));
    EXPECT_EQ(pipwick->currentFrame, 4u);
    EXPECT_EQ(pipwick->sourceRect, facing);
}

TEST_F(LevelWatchTest, ASaveThatDoesNotLoadKeepsTheLastGoodMapUntilOneDoes) {
    PipwickScene level;
    level.init();
    LevelWatch watch(mapFile.string());
    const int textures = engine::Texture::liveCount();
    const std::string objectLayer = R"({"id":99,"name":"things","type":"objectgroup","objects":[],)"
                                    R"("opacity":1,"visible":true,"x":0,"y":0},)";
    std::string withObjects = goodMap;
    withObjects.insert(withObjects.find('[', withObjects.find("\"layers\"")) + 1, objectLayer);
    std::string missingImage = goodMap;
    missingImage.replace(missingImage.find("\"sky.png\""), 9, "\"nowhere.png\"");
    struct Case {
        const char* name;
        std::string text;
        std::string failure;  // the start of the banner's text
    };
    const Case broken[] = {
        {"half written", goodMap.substr(0, goodMap.size() / 2), "Failed to load tile-map " + mapFile.string()},
        {"missing image", missingImage, "Failed to load Texture from file: "},
        {"object layer", withObjects,
         "ERROR: Unsupported Tileson layer type 2\nobject layer 'things' (id 99): the game draws no object layers, so "
         "move it out of this map, or delete it"},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.name);
        const TileMap2D* good = level.tileMap.get();
        write(mapFile, c.text);
        EXPECT_FALSE(watch.reload(level));
        EXPECT_EQ(watch.failure().rfind(c.failure, 0), 0u) << watch.failure();
        EXPECT_EQ(level.tileMap.get(), good) << "the last good map stays";
        EXPECT_EQ(engine::Texture::liveCount(), textures) << "what the broken save loaded is released";

        write(mapFile, goodMap);
        EXPECT_TRUE(watch.reload(level)) << watch.failure();
        EXPECT_EQ(watch.failure(), "") << "a good save clears the banner";
    }
}

// The banner says what the map checker says: the layers the game cannot draw, under the game's own
// text; and, for a map that loads, the warnings about layers shown otherwise than in the editor,
// until a save mends them. The rest of the warnings stay in the log.
TEST_F(LevelWatchTest, TheBannerAddsTheCheckersWordsAndTheWarningsThatShowUntilMended) {
    PipwickScene level;
    level.init();
    LevelWatch watch(mapFile.string());
    const auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = goodMap;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        std::string banner;  // all of it
    };
    const std::string ground = "\"name\": \"Ground\",\n     \"type\": \"tilelayer\",\n     \"visible\": ";
    const Case cases[] = {
        {"an image layer without an image", edited("\"sky.png\"", "\"\""), false, ""},
        {"a hidden layer that shows", edited(ground + "true", ground + "false"), true,
         "warning: layer 'Ground' is hidden in the editor, but the game draws it ("},
        {"the level as it was", goodMap, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(mapFile, c.text);
        EXPECT_EQ(watch.reload(level), c.loads) << watch.failure();
        if (!c.loads) {
            EXPECT_EQ(watch.banner(), watch.failure());
            EXPECT_NE(watch.banner().find("\nimage layer 'Sky' (id 1): names no image, so the game cannot draw it; "
                                          "choose its image, or delete the layer"),
                      std::string::npos)
                << watch.banner();
            continue;
        }
        EXPECT_EQ(watch.banner().rfind(c.banner, 0), 0u) << watch.banner();
        EXPECT_EQ(watch.banner().empty(), c.banner.empty()) << watch.banner();
    }
}

// The warnings read each picture again only when its file changed: a tile set saved see-through
// takes away the warning about the hidden layer its tiles showed in.
TEST_F(LevelWatchTest, TheWarningsReadAPictureAgainOnceItIsSaved) {
    PipwickScene level;
    level.init();
    LevelWatch watch(mapFile.string());
    const std::string ground = "\"name\": \"Ground\",\n     \"type\": \"tilelayer\",\n     \"visible\": ";
    std::string hidden = goodMap;
    hidden.replace(hidden.find(ground + "true"), ground.size() + 4, ground + "false");
    write(mapFile, hidden);
    ASSERT_TRUE(watch.reload(level)) << watch.failure();
    ASSERT_EQ(watch.banner().rfind("warning: layer 'Ground' is hidden in the editor", 0), 0u) << watch.banner();
    ASSERT_TRUE(watch.reload(level)) << watch.failure();
    EXPECT_EQ(watch.banner().rfind("warning: layer 'Ground' is hidden in the editor", 0), 0u)
        << "the same pictures, kept: " << watch.banner();

    // The tile set's picture, as large as it was, with every pixel clear.
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> clear(
        SDL_CreateRGBSurfaceWithFormat(0, 320, 280, 32, SDL_PIXELFORMAT_RGBA32), SDL_FreeSurface);
    ASSERT_TRUE(clear);
    ASSERT_EQ(IMG_SavePNG(clear.get(), (scratch.path() / "Data/tiles.png").c_str()), 0) << IMG_GetError();
    ASSERT_TRUE(watch.reload(level)) << watch.failure();
    EXPECT_EQ(watch.banner(), "") << "the hidden layer's tiles show nothing now";
}

// A level saved as TMX is watched and reloaded as a JSON one is; a broken save names its file and line.
TEST_F(LevelWatchTest, ATmxLevelReloadsAndABrokenSaveNamesItsLine) {
    const std::filesystem::path tmx = scratch.path() / "Data/level.tmx";
    const std::string good =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<map width=\"25\" height=\"15\" tilewidth=\"64\" tileheight=\"64\">\n"
        " <imagelayer id=\"1\" name=\"sky\" repeatx=\"1\"><image source=\"sky.png\"/></imagelayer>\n"
        "</map>\n";
    write(tmx, good);
    GameFiles files = gameFiles();
    files.levelFile = tmx.string();
    setGameFiles(files);
    const auto watched = levelFiles(tmx.string());
    EXPECT_NE(std::find(watched.begin(), watched.end(), scratch.path() / "Data/sky.png"), watched.end())
        << "the image the map names, as the loader opens it";

    PipwickScene level;
    level.init();
    LevelWatch watch(tmx.string());
    write(tmx, good.substr(0, good.find("</map>")));
    EXPECT_FALSE(watch.reload(level));
    EXPECT_EQ(watch.failure().rfind("ERROR: Map file '" + tmx.generic_string() + "' line 3: not valid XML", 0), 0u)
        << watch.failure();
    write(tmx, good);
    EXPECT_TRUE(watch.reload(level)) << watch.failure();
}

// The banner shows what the error screen would: the message, and an engine error's reason below it.
TEST_F(LevelWatchTest, TheBannerGivesAnEngineErrorsReasonOnASecondLine) {
    PipwickScene level;
    level.init();
    LevelWatch watch(mapFile.string());
    std::string missingImage = goodMap;
    missingImage.replace(missingImage.find("\"sky.png\""), 9, "\"nowhere.png\"");
    write(mapFile, missingImage);
    std::string expected;
    try {
        TileMap2D broken(mapFile.string());
    } catch (const engine::EngineError& error) {
        ASSERT_FALSE(error.reason().empty());
        expected = std::string(error.what()) + "\n" + error.reason();
    }
    ASSERT_FALSE(expected.empty()) << "the broken save did load";
    EXPECT_FALSE(watch.reload(level));
    EXPECT_EQ(watch.failure(), expected);
}

// A failure longer than the screen (an image missing for a layer with a name of 24 KB) fills the
// banner down to the screen's end at most, and the banner's last line says that the rest is cut.
TEST_F(LevelWatchTest, ABannerLongerThanTheScreenEndsWithWhatIsCut) {
    PipwickScene level;
    level.init();
    LevelWatch watch(mapFile.string());
    watch.afterUpdate(level);
    std::string longName;
    for (int word = 0; word < 3000; ++word) longName += "nowhere ";
    // The sky's image is missing, and the layer that uses it has a name of 24 KB.
    std::string missingImage = goodMap;
    missingImage.replace(missingImage.find("\"sky.png\""), 9, "\"nowhere.png\"");
    missingImage.replace(missingImage.find("\"Sky\""), 5, "\"" + longName + "\"");
    write(mapFile, missingImage);
    ASSERT_FALSE(watch.reload(level));
    ASSERT_GT(watch.failure().size(), longName.size());

    const auto banner = testing_support::captureFrame([&] {
        level.draw();
        watch.drawOver(level);
    });
    // 900 px hold 29 lines of 30 px under a margin of 10; the last begins at y 850.
    const std::string cutStart = "... and";
    const auto expected = testing_support::captureFrame([&] {
        engine::drawRectangle({0, 0, 1600, 900}, engine::RED);
        engine::drawText(cutStart, 10, 850, 20, engine::WHITE);
    });
    const int width = static_cast<int>(engine::textWidth(cutStart, 20)) - 2;
    int differing = 0;
    for (int y = 850; y < 875; ++y)
        for (int x = 10; x < 10 + width; ++x) differing += banner.at(x, y) == expected.at(x, y) ? 0 : 1;
    EXPECT_EQ(differing, 0) << "the banner's last line does not begin \"" << cutStart << "\"";
}

}  // namespace

namespace {

// A picture replaced by a FIFO is seen as a change, and the reload refuses it at once instead
// of waiting for a writer; the banner says why. (A hang ends in ctest's timeout.)
TEST_F(LevelWatchTest, AnImageReplacedByAFifoGivesTheBannerWithoutWaiting) {
    PipwickScene level;
    level.init();
    LevelWatch watch(mapFile.string());
    FileWatch files;
    const Clock::time_point start{};
    files.watch(levelFiles(mapFile.string()), start);
    const std::filesystem::path sky = mapFile.parent_path() / "sky.png";
    std::filesystem::remove(sky);
    ASSERT_EQ(::mkfifo(sky.c_str(), 0644), 0);
    EXPECT_FALSE(files.changed(start + kStep));
    EXPECT_TRUE(files.changed(start + 2 * kStep)) << "the FIFO in the picture's place";
    EXPECT_FALSE(watch.reload(level));
    EXPECT_NE(watch.failure().find("sky.png\nused by image layer 'Sky': Is a FIFO (named pipe), not a regular file"),
              std::string::npos)
        << watch.failure();
}

}  // namespace
