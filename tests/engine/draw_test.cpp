// Drawing checked pixel by pixel on the headless software renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "drawing_fixture.hpp"

namespace engine {
namespace {

using drawing_test::DrawingTest;
using drawing_test::kBlockSize;
using drawing_test::kBlockTexture;
using drawing_test::kGridHeight;
using drawing_test::kGridTexture;
using drawing_test::kGridWidth;
using drawing_test::texelColour;

// A block of whole pixels on the screen.
struct PixelBox {
    int x, y, w, h;
};

int wrap(int value, int period) { return ((value % period) + period) % period; }

// Close enough for colour arithmetic done in 8 bits by the renderer.
::testing::AssertionResult nearColour(Color actual, Color expected, int tolerance = 2) {
    const bool near = std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
                      std::abs(actual.b - expected.b) <= tolerance;
    if (near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                         << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
                                         << int(expected.b) << ")";
}

class Draw : public DrawingTest {
protected:
    // Every pixel of the window: inside `area` it must show `expected(x - area.x, y - area.y)`,
    // outside it the background.
    void expectOnly(PixelBox area, const std::function<Color(int, int)>& expected) {
        const auto colours = frame();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
                const Color want = inside ? expected(x - area.x, y - area.y) : kBackground;
                ASSERT_TRUE(nearColour(colours[y * kWidth + x], want)) << "at (" << x << ", " << y << ")";
            }
        }
    }
};

TEST_F(Draw, ClearFillsTheWholeWindowWhateverTheCamera) {
    beginMode2D({{500, 500}, {0, 0}, 30, 3});
    clearBackground(RED);
    endMode2D();
    expectOnly({0, 0, kWidth, kHeight}, [](int, int) { return RED; });
}

struct RecCase {
    const char* name;
    Rectangle source;
    int firstColumn;  // texture column at the left edge of the picture
    int columnStep;   // +1 reading to the right, -1 when mirrored
};

TEST_F(Draw, TextureRecShowsTheSourceAndMirrorsANegativeWidth) {
    const Texture grid(kGridTexture);
    const RecCase cases[] = {
        {"whole", {0, 0, 4, 3}, 0, 1},
        {"middle columns", {1, 0, 2, 3}, 1, 1},
        {"mirrored whole", {0, 0, -4, 3}, 3, -1},
        {"mirrored part", {1, 0, -3, 3}, 3, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearBackground(kBackground);
        drawTextureRec(grid, c.source, {10, 20}, WHITE);
        const int width = static_cast<int>(std::fabs(c.source.width));
        expectOnly({10, 20, width, 3}, [&](int u, int v) { return texelColour(c.firstColumn + c.columnStep * u, v); });
    }
}

TEST_F(Draw, TextureVPutsTheTopLeftCornerAtThePosition) {
    const Texture grid(kGridTexture);
    drawTextureV(grid, {30, 5}, WHITE);
    expectOnly({30, 5, kGridWidth, kGridHeight}, texelColour);
}

TEST_F(Draw, TintMultipliesAndAlphaBlends) {
    const Texture grid(kGridTexture);
    drawTextureV(grid, {0, 0}, {255, 0, 128, 255});
    const Color texel = texelColour(2, 1);
    EXPECT_TRUE(nearColour(pixel(2, 1), {texel.r, 0, static_cast<std::uint8_t>(texel.b * 128 / 255)}));

    drawTextureV(grid, {10, 0}, {255, 255, 255, 128});  // half see-through over black
    const auto half = [](std::uint8_t channel) { return static_cast<std::uint8_t>(channel / 2); };
    EXPECT_TRUE(nearColour(pixel(12, 1), {half(texel.r), half(texel.g), half(texel.b)}, 3));
}

struct TiledCase {
    const char* name;
    Rectangle source;
    float scale;
};

// Destination pixel (u, v) shows texel ((source.x + u / scale) mod width, (source.y + v / scale) mod height).
TEST_F(Draw, TiledRepeatsTheTextureFromASourceOutsideIt) {
    const Texture grid(kGridTexture);
    const TiledCase cases[] = {
        {"inside", {1, 2, 4, 3}, 1},
        {"left of and below the texture", {-3, 5, 4, 3}, 1},
        {"far beyond the texture", {10, -7, 4, 3}, 1},
        {"scaled by two", {-1, 1, 4, 3}, 2},
        {"starting inside a texel", {-2.25f, 0.25f, 4, 3}, 1},
    };
    const Rectangle dest{7, 9, 23, 14};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearBackground(kBackground);
        drawTextureTiled(grid, c.source, dest, {0, 0}, 0, c.scale, WHITE);
        // sampled at pixel centres
        const auto texel = [&](float start, int pixel) {
            return static_cast<int>(std::floor(start + (pixel + 0.5f) / c.scale));
        };
        expectOnly({7, 9, 23, 14}, [&](int u, int v) {
            return texelColour(wrap(texel(c.source.x, u), kGridWidth), wrap(texel(c.source.y, v), kGridHeight));
        });
    }
}

// SDL's software rasteriser spreads a turned picture's texture over one texel too few, so turned
// drawing is checked with 8 x 8 blocks, one pixel inside each block's corner.
TEST_F(Draw, TiledTurnsAboutItsOrigin) {
    const Texture blocks(kBlockTexture);
    // Origin (8, 0) goes to (60, 12); a quarter turn takes local (u, v) to (60 - v, 4 + u).
    drawTextureTiled(blocks, {0, 0, 32, 24}, {60, 12, 48, 36}, {8, 0}, 90, 1, WHITE);
    const auto colours = frame();
    for (int i = 0; i < 48 / kBlockSize; ++i) {
        for (int j = 0; j < 36 / kBlockSize; ++j) {
            const int u = i * kBlockSize + 1;
            const int v = j * kBlockSize + 1;
            EXPECT_TRUE(nearColour(colours[(4 + u) * kWidth + (59 - v)], texelColour(i % kGridWidth, j % kGridHeight)))
                << "block " << i << ", " << j;
        }
    }
    EXPECT_TRUE(nearColour(colours[20 * kWidth + 60], kBackground));  // right of the turned band
    EXPECT_TRUE(nearColour(colours[20 * kWidth + 23], kBackground));  // left of it
    EXPECT_TRUE(nearColour(colours[3 * kWidth + 40], kBackground));   // above it
    EXPECT_TRUE(nearColour(colours[52 * kWidth + 40], kBackground));  // below it
}

TEST_F(Draw, CameraZoomScalesAboutTheTarget) {
    const Texture grid(kGridTexture);
    beginMode2D({{20, 10}, {1, 1}, 0, 2});
    drawTextureV(grid, {3, 2}, WHITE);  // world (3, 2) is screen (24, 12)
    endMode2D();
    expectOnly({24, 12, 2 * kGridWidth, 2 * kGridHeight}, [](int x, int y) { return texelColour(x / 2, y / 2); });
}

TEST_F(Draw, CameraRotationTurnsEverythingClockwise) {
    const Texture blocks(kBlockTexture);
    beginMode2D({{60, 10}, {0, 0}, 90, 1});
    drawTextureV(blocks, {0, 0}, WHITE);  // world (x, y) lands on screen (60 - y, 10 + x)
    drawRectangle({0, 30, 2, 1}, RED);    // world (0..2, 30) lands on pixels (29, 10..11)
    endMode2D();
    const auto colours = frame();
    const auto at = [&](int x, int y) { return colours[y * kWidth + x]; };
    for (int c = 0; c < kGridWidth; ++c) {
        for (int r = 0; r < kGridHeight; ++r) {
            const int x = c * kBlockSize + 1;
            const int y = r * kBlockSize + 1;
            EXPECT_TRUE(nearColour(at(59 - y, 10 + x), texelColour(c, r))) << "block " << c << ", " << r;
        }
    }
    EXPECT_TRUE(nearColour(at(29, 10), RED));
    EXPECT_TRUE(nearColour(at(29, 11), RED));
    EXPECT_TRUE(nearColour(at(29, 12), kBackground));
    EXPECT_TRUE(nearColour(at(60, 20), kBackground));  // the picture spans x 36..59, y 10..41
    EXPECT_TRUE(nearColour(at(35, 20), kBackground));
    EXPECT_TRUE(nearColour(at(45, 9), kBackground));
    EXPECT_TRUE(nearColour(at(45, 42), kBackground));
}

// Opaque rectangles are filled as rectangles, see-through ones drawn as triangles that are
// blended; both cover the pixels whose centres lie inside, clipped at the window's edges.
TEST_F(Draw, OpaqueAndSeeThroughRectanglesCoverThePixelsWhoseCentresAreInside) {
    const Rectangle cases[] = {{10.2f, 5.7f, 20.5f, 9.4f}, {0.5f, 0.5f, 1, 1}, {30.49f, 20.51f, 0.02f, 3},
                               {-3.3f, 40.6f, 10, 30}, {90.5f, 2, 9, 2.49f}};
    const Color seeThrough{RED.r, RED.g, RED.b, 128};
    for (const Rectangle& rect : cases) {
        SCOPED_TRACE(testing::Message() << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height);
        const auto inside = [&](int x, int y) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            return cx >= rect.x && cx < rect.x + rect.width && cy >= rect.y && cy < rect.y + rect.height;
        };
        for (const Color colour : {RED, seeThrough}) {
            clearBackground(kBackground);
            drawRectangle(rect, colour);
            const std::vector<Color> drawn = frame();
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) wrong += inside(x, y) != (drawn[y * kWidth + x] != kBackground);
            EXPECT_EQ(wrong, 0) << "alpha " << int(colour.a);
        }
    }
}

TEST_F(Draw, RectangleLinesStayInsideTheRectangle) {
    drawRectangleLines({10, 10, 12, 8}, 2, RED);
    expectOnly({10, 10, 12, 8}, [](int u, int v) {
        const bool onEdge = u < 2 || u >= 10 || v < 2 || v >= 6;
        return onEdge ? RED : kBackground;
    });
}

}  // namespace
}  // namespace engine
