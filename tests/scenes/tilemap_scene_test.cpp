// The tile-map scene: its world size, and what it draws where, with and without a camera
// and a map; the map always goes under the actors.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/BackScene.hpp"
#include "core/TrackingCamera2D.hpp"
#include "engine/engine.hpp"
#include "engine/inspection/frame_report.hpp"
#include "scenes/MainMenuScene.hpp"
#include "scenes/TileMap2DScene.hpp"
#include "support/errors.hpp"
#include "support/frame.hpp"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
// scene_map.tmj: 30 x 25 tiles of 16 pixels, parallax origin (100, 50); a red tile with factor
// 0.5 in cell (10, 6), a blue tile with factor 1 in cell (25, 19).
const std::string kMapFile = "tests/scenes/fixtures/scene_map.tmj";
constexpr engine::Color kRed{255, 0, 0, 255};
constexpr engine::Color kBlue{0, 0, 255, 255};
constexpr engine::Color kGreen{0, 255, 0, 255};
constexpr float kSquareSize = 8.0f;

// An actor that shows itself as a small green square with its top-left corner at its position.
struct Square : Actor {
    void draw() override { engine::drawRectangle({position.x, position.y, kSquareSize, kSquareSize}, kGreen); }
};

class TileMap2DSceneTest : public ::testing::Test {
protected:
    engine::Window window{kWidth, kHeight, "tile-map scene"};

    // Back leads to the menu, as the game wires it.
    void SetUp() override {
        setBackSceneFactory([] { return std::make_shared<MainMenuScene>(); });
    }
    void TearDown() override { setBackSceneFactory(nullptr); }

    // Draws one frame of the scene and returns its pixels.
    static testing_support::Frame drawFrame(Scene& scene) {
        return testing_support::captureFrame([&] { scene.draw(); });
    }

    static std::shared_ptr<Square> addSquare(Scene& scene, engine::Vector2 position) {
        auto square = std::make_shared<Square>();
        square->position = position;
        scene.actors.push_back(square);
        return square;
    }
};

TEST_F(TileMap2DSceneTest, WorldSizeIsTheScreenUntilAMapIsSetThenTheMapInTiles) {
    TileMap2DScene scene;
    EXPECT_EQ(scene.getWorldSize(), (engine::Vector2{kWidth, kHeight}));
    scene.tileMap = std::make_shared<TileMap2D>(kMapFile);
    EXPECT_EQ(scene.getWorldSize(), (engine::Vector2{30, 25}));
    EXPECT_EQ(TileMap2DScene(kMapFile).getWorldSize(), (engine::Vector2{30, 25}));
}

TEST_F(TileMap2DSceneTest, PathConstructorPassesTheLoaderFailureOn) {
    EXPECT_EQ(testing_support::thrownMessage<std::runtime_error>(
                  [] { TileMap2DScene scene("tests/scenes/fixtures/absent.tmj"); }),
              "Failed to load tile-map tests/scenes/fixtures/absent.tmj. Error: File not found: "
              "tests/scenes/fixtures/absent.tmj");
}

// Without a camera the map sees the all-zero default view: the parallax origin then sits at
// the screen's corner, (800, 450) from its middle, so factor 0.5 moves the red tile by
// (400, 225). A view that kept world and screen equal would put the origin at (100, 50)
// and the tile at (510, 296) instead.
TEST_F(TileMap2DSceneTest, WithoutCameraTheMapGetsTheDefaultCamerasView) {
    TileMap2DScene scene(kMapFile);
    addSquare(scene, {700, 700});
    const auto frame = drawFrame(scene);
    EXPECT_EQ(frame.at(560, 321), kRed);
    EXPECT_EQ(frame.at(575, 336), kRed);
    EXPECT_EQ(frame.at(559, 321), engine::RAYWHITE);
    EXPECT_EQ(frame.at(400, 304), kBlue) << "factor 1 stays on its grid cell";
    EXPECT_EQ(frame.at(700, 700), kGreen) << "actors in screen coordinates";
}

TEST_F(TileMap2DSceneTest, MapAndActorsGoThroughTheScenesCamera) {
    TileMap2DScene scene(kMapFile);
    scene.camera =
        std::make_shared<TrackingCamera2D>(engine::Vector2{800, 450}, engine::Vector2{1000, 650}, 0.0f, 1.0f);
    // The square covers the top-left corner of the blue tile at world (400, 304).
    addSquare(scene, {400, 304});
    const auto frame = drawFrame(scene);
    EXPECT_EQ(frame.at(200, 104), kGreen) << "the actor is drawn over the map";
    EXPECT_EQ(frame.at(210, 114), kBlue) << "the rest of the tile, through the camera";
    // Origin (100, 50) appears at (-100, -150), 900 and 600 from the middle: half of that.
    EXPECT_EQ(frame.at(410, 196), kRed);
    EXPECT_EQ(frame.at(409, 196), engine::RAYWHITE);
    EXPECT_EQ(frame.at(5, 5), engine::RAYWHITE) << "background";
}

TEST_F(TileMap2DSceneTest, WithoutMapOnlyBackgroundAndActorsAreDrawn) {
    TileMap2DScene scene;
    addSquare(scene, {1000, 650});
    auto frame = drawFrame(scene);
    EXPECT_EQ(frame.at(1000, 650), kGreen) << "no camera: screen coordinates";
    EXPECT_EQ(frame.at(800, 450), engine::RAYWHITE);

    scene.camera =
        std::make_shared<TrackingCamera2D>(engine::Vector2{800, 450}, engine::Vector2{1000, 650}, 0.0f, 1.0f);
    frame = drawFrame(scene);
    EXPECT_EQ(frame.at(800, 450), kGreen) << "through the camera";
    EXPECT_EQ(frame.at(1000, 650), engine::RAYWHITE);
}

TEST_F(TileMap2DSceneTest, UpdateRunsTheSceneStepAndTheWayBackToTheMenu) {
    TileMap2DScene scene(kMapFile);
    const auto square = addSquare(scene, {100, 100});  // far above the ground line
    EXPECT_EQ(scene.update(), nullptr);
    EXPECT_EQ(square->velocity.y, 1.0f) << "gravity was applied";
    scene.onBack();
    EXPECT_NE(scene.update(), nullptr);
    EXPECT_FALSE(scene.backRequested);
}

TEST_F(TileMap2DSceneTest, ReleasingTheSceneReleasesItsMapsTextures) {
    const int before = engine::Texture::liveCount();
    {
        TileMap2DScene scene(kMapFile);
        EXPECT_EQ(engine::Texture::liveCount(), before + 1);
    }
    EXPECT_EQ(engine::Texture::liveCount(), before);
}

// A half-transparent square. Drawn over itself, it would show darker.
struct SeeThroughSquare : Square {
    void paint() const {
        engine::drawRectangle({position.x, position.y, kSquareSize, kSquareSize}, engine::Color{0, 160, 0, 128});
    }
    void draw() override { paint(); }
};

TEST_F(TileMap2DSceneTest, AFrameWithNothingChangedIsTheLastOneShownAgain) {
    TileMap2DScene scene(kMapFile);
    scene.camera = std::make_shared<TrackingCamera2D>(engine::Vector2{800, 450}, engine::Vector2{240, 200}, 0.0f, 1.0f);
    auto square = std::make_shared<SeeThroughSquare>();
    square->position = {200, 150};
    scene.actors.push_back(square);
    auto other = std::make_shared<SeeThroughSquare>();  // drawn after the first, so over it
    other->position = {206, 168};
    scene.actors.push_back(other);
    struct Step {
        const char* why;
        std::function<void()> change;
        bool drawn;
    };
    const Step steps[] = {
        {"the first frame", [] {}, true},
        {"nothing changed", [] {}, false},
        {"nothing changed again", [] {}, false},
        {"the square moved", [&] { square->position.x += 3; }, true},
        {"it stands", [] {}, false},
        {"the camera moved", [&] { scene.camera->target.y += 2; }, true},
        {"something else was shown in between",
         [] { testing_support::captureFrame([] { engine::clearBackground(engine::BLACK); }); }, true},
        {"it stands again", [] {}, false},
        // Drawing covers the pixels whose centres it covers: the square still covers the same ones.
        {"it moved by a part of a pixel", [&] { square->position.y += 0.4f; }, false},
        {"it moved by a part of a pixel onto the next row", [&] { square->position.y += 0.3f; }, true},
        {"it moved onto the other square",
         [&] {
             square->position = {204, 164};
         },
         true},
        {"the other square moved off it", [&] { other->position.x += 30; }, true},
        {"the camera turned and zoomed", [&] { scene.camera->rotation = 30, scene.camera->zoom = 2.5f; }, true},
        {"the square moved under the turned camera", [&] { square->position.x -= 5; }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        step.change();
        const testing_support::Frame shown = drawFrame(scene);
        EXPECT_EQ(engine::inspection::redrawnArea().width > 0, step.drawn);
        // The same frame drawn whole, after a frame that leaves nothing of it to keep.
        testing_support::captureFrame([] { engine::clearBackground(engine::BLACK); });
        const testing_support::Frame whole = testing_support::captureFrame([&] {
            engine::clearBackground(engine::RAYWHITE);
            engine::beginMode2D(*scene.camera);
            scene.tileMap->draw(*scene.camera, engine::WHITE);
            square->paint();
            other->paint();
            engine::endMode2D();
        });
        EXPECT_EQ(engine::inspection::redrawnArea().width, kWidth) << "drawn whole";
        std::string where;
        EXPECT_EQ(shown.differences(whole, where), 0) << "first at " << where;
    }
}

}  // namespace
