// The map's cached backdrop: every frame drawn from the cached picture equals the frame drawn
// straight through the camera, as the camera moves, as animations step, and inside another
// render target.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/engine.hpp"
#include "frame_capture.hpp"
#include "tilemap/TileMap2D.hpp"

using namespace tilemap_test;
using std::chrono::milliseconds;

namespace {

// The frame as the scenes drew it before the backdrop was cached: the background, then the map
// inside the camera's 2D mode (or in screen coordinates without one).
Frame drawUncached(const TileMap2D& map, const engine::Camera2D& camera, const engine::Camera2D* mode) {
    return drawFrame([&] {
        if (mode) engine::beginMode2D(*mode);
        map.draw(camera, engine::WHITE);
        engine::endMode2D();
    });
}

Frame drawCached(TileMap2D& map, const engine::Camera2D& camera, const engine::Camera2D* mode) {
    return drawFrame([&] { map.drawBackdrop(camera, mode, engine::WHITE, engine::RAYWHITE); });
}

void expectSameFrame(const Frame& cached, const Frame& uncached) {
    std::string firstDifference;
    EXPECT_EQ(cached.differences(uncached, firstDifference), 0) << "first at " << firstDifference;
}

class MapBackdrop : public HeadlessWindowTest {};

TEST_F(MapBackdrop, CachedFrameEqualsUncachedAsTheCameraMoves) {
    struct Step {
        const char* file;
        engine::Camera2D camera;
        const char* why;
    };
    // Each step follows the one before on the same map, so the cached picture is out of date.
    const Step steps[] = {
        {"big.tmj", {{800, 450}, {1200, 720}, 0, 1}, "first picture"},
        {"big.tmj", {{800, 450}, {1200, 720}, 0, 1}, "the same view again, from the cache"},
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
        const Frame cached = drawCached(*map, step.camera, &step.camera);
        expectSameFrame(cached, drawUncached(*map, step.camera, &step.camera));
        EXPECT_LT(cached.count(engine::RAYWHITE), kScreenWidth * kScreenHeight) << "something of the map in view";
    }
}

TEST_F(MapBackdrop, CachedFrameEqualsUncachedAfterEachAnimationStep) {
    TileMap2D map(fixture("animated.tmj"));
    const engine::Camera2D screen{{0, 0}, {0, 0}, 0, 1};
    const Frame first = drawCached(map, screen, &screen);
    expectSameFrame(first, drawUncached(map, screen, &screen));
    // Steps of 40 ms through more than a whole cycle of the animation (300 ms), so that each of
    // its frames shows at least once.
    bool changed = false;
    for (int step = 0; step < 9; ++step) {
        SCOPED_TRACE("after " + std::to_string(step + 1) + " steps");
        map.advanceTime(milliseconds(40));
        const Frame cached = drawCached(map, screen, &screen);
        expectSameFrame(cached, drawUncached(map, screen, &screen));
        std::string where;
        changed = changed || cached.differences(first, where) > 0;
    }
    EXPECT_TRUE(changed) << "the animation showed another frame on the way";
}

TEST_F(MapBackdrop, WithoutACameraTheMapIsDrawnInScreenCoordinates) {
    // A scene without a camera culls with the all-zero stand-in and draws without a 2D mode.
    TileMap2D map(fixture("layers.tmj"));
    const engine::Camera2D standIn{};
    expectSameFrame(drawCached(map, standIn, nullptr), drawUncached(map, standIn, nullptr));
}

TEST_F(MapBackdrop, DrawnInsideAnotherTargetItLandsThere) {
    // As when the window shows a scaled frame: the backdrop goes into the target in use.
    TileMap2D map(fixture("big.tmj"));
    const engine::Camera2D camera{{800, 450}, {1200, 720}, 0, 1};
    const Frame uncached = drawUncached(map, camera, &camera);
    engine::RenderTarget frameTarget(kScreenWidth, kScreenHeight);
    const Frame shown = drawFrame([&] {
        {
            const engine::DrawingInto into(frameTarget);
            map.drawBackdrop(camera, &camera, engine::WHITE, engine::RAYWHITE);
        }
        // Still the window's own picture here: only the background.
        EXPECT_EQ(testing_support::readFrame().count(engine::RAYWHITE), kScreenWidth * kScreenHeight);
        engine::drawTextureV(frameTarget.texture(), {0, 0}, engine::WHITE);
    });
    expectSameFrame(shown, uncached);
}

}  // namespace
