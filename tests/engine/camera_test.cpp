// The camera's world-to-screen transform, its inverse and the visible world rectangle.
#include <gtest/gtest.h>

#include "engine/camera.hpp"

namespace engine {
namespace {

// Wide enough for float rounding through sine and cosine, and for expected values written to three
// decimals, such as 883.883 for 883.8835.
constexpr float kTolerance = 1e-3f;

// One camera with a matching pair of points, so a single row checks both directions; the pair
// needs a camera whose zoom is not zero.
struct TransformCase {
    const char* name;
    Camera2D camera;
    Vector2 world;
    Vector2 screen;
};

// offset, target, rotation, zoom
const Camera2D kLevelView{{800, 450}, {1000, 650}, 0, 1};
// Distances from the target double before the offset is added: world x 0 gives (0 - 1000) * 2 +
// 800 = -1200.
const Camera2D kLevelViewZoomed{{800, 450}, {1000, 650}, 0, 2};
// Rotation is in degrees and y grows downwards, so a positive angle turns clockwise on screen:
// (10, 0) becomes (0, 10), then (100, 110) with the offset.
const Camera2D kQuarterTurn{{100, 100}, {0, 0}, 90, 1};

const TransformCase kTransformCases[] = {
    {"identity", {{0, 0}, {0, 0}, 0, 1}, {5, 7}, {5, 7}},
    {"level view, world origin", kLevelView, {0, 0}, {-200, -200}},
    {"level view, target lands on offset", kLevelView, {1000, 650}, {800, 450}},
    {"level view zoom 2, world origin", kLevelViewZoomed, {0, 0}, {-1200, -850}},
    {"level view zoom 2, beside target", kLevelViewZoomed, {1010, 655}, {820, 460}},
    {"quarter turn, right of target goes down", kQuarterTurn, {10, 0}, {100, 110}},
    {"quarter turn, below target goes left", kQuarterTurn, {0, 10}, {90, 100}},
    {"quarter turn zoomed about a target", {{0, 0}, {5, 5}, 90, 2}, {6, 5}, {0, 2}},
    {"half turn", {{50, 50}, {0, 0}, 180, 1}, {10, 3}, {40, 47}},
    {"minus a quarter turn", {{0, 0}, {0, 0}, -90, 1}, {10, 0}, {0, -10}},
};

TEST(CameraTransform, WorldToScreenAndBack) {
    for (const auto& c : kTransformCases) {
        SCOPED_TRACE(c.name);
        const Vector2 screen = worldToScreen(c.world, c.camera);
        EXPECT_NEAR(screen.x, c.screen.x, kTolerance);
        EXPECT_NEAR(screen.y, c.screen.y, kTolerance);
        // Starts from the table's screen point, not the one just computed, so matching errors in
        // the two functions cannot cancel out.
        const Vector2 world = screenToWorld(c.screen, c.camera);
        EXPECT_NEAR(world.x, c.world.x, kTolerance);
        EXPECT_NEAR(world.y, c.world.y, kTolerance);
    }
}

// The all-zero camera squeezes the world onto its offset; going back must not divide by zero.
TEST(CameraTransform, ZeroZoomCollapsesForwardAndStaysFiniteBack) {
    const Camera2D zero{};
    EXPECT_EQ(worldToScreen({123, 45}, zero), (Vector2{0, 0}));
    // With zoom 0 the original point is lost, so the rule held here is that the screen point comes
    // back unchanged.
    EXPECT_EQ(screenToWorld({123, 45}, zero), (Vector2{123, 45}));
}

struct VisibleCase {
    const char* name;
    Camera2D camera;
    Rectangle expected;
};

// The expected rectangle is the upright box in world space around the four screen corners. At 45
// degrees its half extent is (800 + 450) * 0.7071 = 883.883 both ways.
TEST(CameraTransform, VisibleWorldRectBoundsTheScreen) {
    const VisibleCase cases[] = {
        {"level view", kLevelView, {200, 200, 1600, 900}},
        {"zoom 2 shows half each way", kLevelViewZoomed, {600, 425, 800, 450}},
        {"quarter turn swaps the extents", {{800, 450}, {1000, 650}, 90, 1}, {550, -150, 900, 1600}},
        {"eighth turn grows the box", {{800, 450}, {0, 0}, 45, 1},
         {-883.883f, -883.883f, 1767.767f, 1767.767f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is twice the offset (800, 450), which puts each camera's target at the centre
        // of its rectangle.
        const Rectangle r = visibleWorldRect(c.camera, 1600, 900);
        EXPECT_NEAR(r.x, c.expected.x, kTolerance);
        EXPECT_NEAR(r.y, c.expected.y, kTolerance);
        EXPECT_NEAR(r.width, c.expected.width, kTolerance);
        EXPECT_NEAR(r.height, c.expected.height, kTolerance);
    }
}

}  // namespace
}  // namespace engine
