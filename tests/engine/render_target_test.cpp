// Drawing into render targets: the same pixels as drawing into the window, and nesting that
// hands drawing back to the target that had it before.
#include <gtest/gtest.h>

#include <optional>

#include "drawing_fixture.hpp"

namespace engine {
namespace {

using drawing_test::DrawingTest;
using drawing_test::kGridTexture;

class RenderTargets : public DrawingTest {
protected:
    static constexpr Color kBackdrop{30, 60, 90, 255};
    static constexpr Color kHalfRed{200, 0, 0, 128};

    // A scene with opaque and blended parts, through a zooming camera.
    static void drawScene(const Texture& grid) {
        clearBackground(kBackdrop);
        beginMode2D({{10, 5}, {0, 0}, 0, 4});
        drawTextureRec(grid, {0, 0, 4, 3}, {1, 2}, WHITE);
        drawRectangle({0, 0, 6, 5}, kHalfRed);
        drawTextureRec(grid, {1, 0, -3, 3}, {9, 1}, Color{255, 255, 255, 100});
        endMode2D();
    }
};

TEST_F(RenderTargets, ATargetShownWholeEqualsDrawingStraightIntoTheWindow) {
    const Texture grid(kGridTexture);
    drawScene(grid);
    const auto direct = frame();

    RenderTarget target(kWidth, kHeight);
    EXPECT_EQ(target.width(), kWidth);
    EXPECT_EQ(target.height(), kHeight);
    EXPECT_TRUE(target.texture().opaque());
    {
        DrawingInto into(target);
        drawScene(grid);
    }
    clearBackground(RED);
    drawTextureV(target.texture(), {0, 0}, WHITE);
    EXPECT_EQ(frame(), direct);
}

TEST_F(RenderTargets, NestedTargetsHandDrawingBackToTheOneBefore) {
    RenderTarget outer(kWidth, kHeight);
    RenderTarget inner(8, 8);
    clearBackground(BLACK);
    {
        DrawingInto intoOuter(outer);
        clearBackground(RED);
        {
            DrawingInto intoInner(inner);
            clearBackground(WHITE);
        }
        // Back in the outer target: this lands there, not in the window.
        drawRectangle({0, 0, 4, 4}, kBackdrop);
    }
    EXPECT_EQ(pixel(0, 0), BLACK);  // the window was not touched
    drawTextureV(outer.texture(), {0, 0}, WHITE);
    drawTextureV(inner.texture(), {20, 20}, WHITE);
    EXPECT_EQ(pixel(1, 1), kBackdrop);
    EXPECT_EQ(pixel(10, 10), RED);
    EXPECT_EQ(pixel(23, 23), WHITE);
}

// A picture that the frame shows changes, or goes, while drawing is inside another target: the
// frame still shows it as it was when drawn there.
TEST_F(RenderTargets, APictureChangedInsideAnotherTargetStaysInTheFrameAsItWasDrawn) {
    for (const bool freed : {false, true}) {
        SCOPED_TRACE(freed ? "freed" : "drawn into");
        endDrawing();  // each case starts a frame of its own
        std::optional<RenderTarget> picture(std::in_place, 8, 8);
        RenderTarget other(8, 8);
        {
            DrawingInto into(*picture);
            clearBackground(RED);
        }
        clearBackground(BLACK);
        drawTextureV(picture->texture(), {0, 0}, WHITE);
        {
            DrawingInto intoOther(other);
            if (freed) {
                picture.reset();
            } else {
                DrawingInto intoPicture(*picture);
                clearBackground(WHITE);
            }
        }
        EXPECT_EQ(pixel(1, 1), RED);
        EXPECT_EQ(pixel(20, 20), BLACK);
    }
}

TEST(RenderTargetFailure, NeedsAWindow) {
    EXPECT_THROW(RenderTarget(16, 16), EngineError);
}

}  // namespace
}  // namespace engine
