// The map in frames that the engine keeps: every frame drawn over the last one, where only what
// changed is drawn again, equals the frame drawn whole, as the camera moves, as animations step,
// as something moves over the map frame after frame, and inside another render target.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/inspection/frame_report.hpp"
#include "frame_capture.hpp"
#include "tilemap/TileMap2D.hpp"

using namespace tilemap_test;
using std::chrono::milliseconds;

namespace {

// The frame as the scenes draw it: the background, then the map inside the camera's 2D mode (or
// in screen coordinates without one); the engine draws only what changed since the last frame.
Frame drawOverLast(const TileMap2D& map, const engine::Camera2D& camera, const engine::Camera2D* mode) {
    return drawFrame([&] {
        if (mode) engine::beginMode2D(*mode);
        map.draw(camera, engine::WHITE);
        engine::endMode2D();
    });
}

// The same frame drawn whole: after a frame of another colour, nothing of it is kept.
Frame drawWhole(const TileMap2D& map, const engine::Camera2D& camera, const engine::Camera2D* mode) {
    testing_support::captureFrame([] { engine::clearBackground(engine::BLACK); });
    const Frame whole = drawOverLast(map, camera, mode);
    EXPECT_EQ(engine::inspection::redrawnArea().width, kScreenWidth) << "drawn whole";
    return whole;
}

void expectSameFrame(const Frame& kept, const Frame& whole) {
    std::string firstDifference;
    EXPECT_EQ(kept.differences(whole, firstDifference), 0) << "first at " << firstDifference;
}

class MapKeptFrame : public HeadlessWindowTest {};

TEST_F(MapKeptFrame, KeptFrameEqualsWholeAsTheCameraMoves) {
    struct Step {
        const char* file;
        engine::Camera2D camera;
        const char* why;
    };
    // Each step follows the one before on the same map, so the last frame is out of date.
    const Step steps[] = {
        {"big.tmj", {{800, 450}, {1200, 720}, 0, 1}, "first picture"},
        {"big.tmj", {{800, 450}, {1200, 720}, 0, 1}, "the same view again, kept"},
        {"big.tmj", {{800, 450}, {1201, 720}, 0, 1}, "one pixel to the right"},
        {"big.tmj", {{800, 450}, {1201, 719.5f}, 0, 1}, "half a pixel up"},
        {"big.tmj", {{800, 450}, {1201, 719.5f}, 0, 2.5f}, "zoomed in"},
        {"big.tmj", {{800, 450}, {1201, 719.5f}, 30, 1.3f}, "turned"},
        {"big.tmj", {{700, 450}, {1201, 719.5f}, 30, 1.3f}, "the offset moved"},
        {"layers.tmj", {{800, 450}, {900, 500}, 0, 1}, "parallax layers and groups"},
        {"layers.tmj", {{800, 450}, {960, 540}, 0, 1}, "parallax layers drift as the camera moves"},
        {"infinite.tmj", {{800, 450}, {-100, -60}, 0, 1}, "chunks with negative cells"},
        {"image_repeatboth.tmj", {{800, 450}, {830, 470}, 0, 1}, "a repeated image layer"},
        {"image_repeatboth.tmj", {{800, 450}, {790, 420}, 0, 1}, "the repeated image scrolled"},
    };
    std::string loaded;
    std::unique_ptr<TileMap2D> map;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.file) + ": " + step.why);
        if (loaded != step.file) {
            map = std::make_unique<TileMap2D>(fixture(step.file));
            loaded = step.file;
        }
        const Frame kept = drawOverLast(*map, step.camera, &step.camera);
        expectSameFrame(kept, drawWhole(*map, step.camera, &step.camera));
        EXPECT_LT(kept.count(engine::RAYWHITE), kScreenWidth * kScreenHeight) << "something of the map in view";
    }
}

TEST_F(MapKeptFrame, KeptFrameEqualsWholeAfterEachAnimationStep) {
    TileMap2D map(fixture("animated.tmj"));
    const engine::Camera2D screen{{0, 0}, {0, 0}, 0, 1};
    const Frame first = drawOverLast(map, screen, &screen);
    expectSameFrame(first, drawWhole(map, screen, &screen));
    // Steps of 40 ms through more than a whole cycle of the animation (300 ms), so that each of
    // its frames shows at least once.
    bool changed = false;
    for (int step = 0; step < 9; ++step) {
        SCOPED_TRACE("after " + std::to_string(step + 1) + " steps");
        map.advanceTime(milliseconds(40));
        const Frame kept = drawOverLast(map, screen, &screen);
        expectSameFrame(kept, drawWhole(map, screen, &screen));
        std::string where;
        changed = changed || kept.differences(first, where) > 0;
    }
    EXPECT_TRUE(changed) << "the animation showed another frame on the way";
}

// A see-through square over the map, as an actor walking across it.
Frame drawWithSquare(const TileMap2D& map, const engine::Camera2D& camera, float squareX) {
    return drawFrame([&] {
        engine::beginMode2D(camera);
        map.draw(camera, engine::WHITE);
        engine::drawRectangle({squareX, 100, 40, 40}, engine::Color{0, 160, 0, 128});
        engine::endMode2D();
    });
}

// Frame after frame with nothing else in between, as in the game, the map under the moving square
// is taken from what the engine kept of it rather than drawn again, and must look drawn whole.
TEST_F(MapKeptFrame, KeptFrameEqualsWholeWhileSomethingMovesOverTheStillMap) {
    struct Case {
        const char* file;
        engine::Camera2D camera;
        milliseconds step;
        const char* why;
    };
    const Case cases[] = {
        {"layers.tmj", {{800, 450}, {900, 500}, 0, 1}, milliseconds(0), "parallax layers and groups"},
        {"image_repeatboth.tmj", {{800, 450}, {830, 470}, 0, 1}, milliseconds(0), "a repeated image layer"},
        {"big.tmj", {{800, 450}, {1201, 719.5f}, 0, 2.5f}, milliseconds(0), "tiles scaled by the zoom"},
        {"animated.tmj", {{0, 0}, {0, 0}, 0, 1}, milliseconds(40), "tiles animating meanwhile"},
    };
    constexpr int kSteps = 6;
    const auto squareX = [](int step) { return 40.0f + 7.5f * static_cast<float>(step); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.why);
        std::vector<Frame> wholes;
        TileMap2D drawnWhole(fixture(c.file));
        for (int step = 0; step < kSteps; ++step) {
            testing_support::captureFrame([] { engine::clearBackground(engine::BLACK); });
            wholes.push_back(drawWithSquare(drawnWhole, c.camera, squareX(step)));
            drawnWhole.advanceTime(c.step);
        }
        TileMap2D kept(fixture(c.file));
        for (int step = 0; step < kSteps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            expectSameFrame(drawWithSquare(kept, c.camera, squareX(step)), wholes[step]);
            const engine::Rectangle redrawn = engine::inspection::redrawnArea();
            if (step > 0) {
                EXPECT_LT(redrawn.width * redrawn.height, kScreenWidth * kScreenHeight) << "a part";
            }
            kept.advanceTime(c.step);
        }
    }
}

TEST_F(MapKeptFrame, WithoutACameraTheMapIsDrawnInScreenCoordinates) {
    // A scene without a camera culls with the all-zero stand-in and draws without a 2D mode.
    TileMap2D map(fixture("layers.tmj"));
    const engine::Camera2D standIn{};
    drawWhole(map, standIn, nullptr);
    expectSameFrame(drawOverLast(map, standIn, nullptr), drawWhole(map, standIn, nullptr));
}

TEST_F(MapKeptFrame, DrawnInsideAnotherTargetItLandsThere) {
    // As when the window shows a scaled frame: the map goes into the target in use.
    TileMap2D map(fixture("big.tmj"));
    const engine::Camera2D camera{{800, 450}, {1200, 720}, 0, 1};
    const Frame whole = drawWhole(map, camera, &camera);
    engine::RenderTarget frameTarget(kScreenWidth, kScreenHeight);
    const Frame shown = drawFrame([&] {
        {
            const engine::DrawingInto into(frameTarget);
            engine::clearBackground(engine::RAYWHITE);
            engine::beginMode2D(camera);
            map.draw(camera, engine::WHITE);
            engine::endMode2D();
        }
        // Still the window's own picture here: only the background.
        EXPECT_EQ(testing_support::readFrame().count(engine::RAYWHITE), kScreenWidth * kScreenHeight);
        engine::drawTextureV(frameTarget.texture(), {0, 0}, engine::WHITE);
    });
    expectSameFrame(shown, whole);
}

}  // namespace
