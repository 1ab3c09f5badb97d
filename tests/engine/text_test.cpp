// Text measuring and drawing with the built-in font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drawing_fixture.hpp"

namespace engine {
namespace {

using drawing_test::DrawingTest;

constexpr float kTolerance = 1e-3f;

TEST(MeasureText, HeightIsTheSizeAndSpacingFallsBetweenCharacters) {
    const std::string word = "Pipwick";
    for (float size : {10.0f, 20.0f, 33.0f, 60.0f}) {
        SCOPED_TRACE(size);
        const Vector2 tight = measureText(defaultFont(), word, size, 0);
        EXPECT_EQ(tight.y, size);
        EXPECT_GT(tight.x, size);  // seven letters are wider than one line is high
        for (float spacing : {1.0f, 2.5f, 7.0f}) {
            const Vector2 spaced = measureText(defaultFont(), word, size, spacing);
            EXPECT_NEAR(spaced.x - tight.x, (word.size() - 1) * spacing, kTolerance);
            EXPECT_EQ(spaced.y, size);
        }
    }
}

TEST(MeasureText, WidthIsTheSumOfTheGlyphAdvances) {
    const float size = 20;
    const float p = measureText(defaultFont(), "P", size, 0).x;
    const float w = measureText(defaultFont(), "w", size, 0).x;
    EXPECT_GT(p, 0);
    EXPECT_NEAR(measureText(defaultFont(), "Pw", size, 0).x, p + w, kTolerance);
    EXPECT_NEAR(measureText(defaultFont(), "wPw", size, 3).x, p + 2 * w + 2 * 3, kTolerance);
    // Twice the size, (nearly) twice the width: the size picks the glyphs' scale.
    EXPECT_NEAR(measureText(defaultFont(), "Pipwick", 2 * size, 0).x / measureText(defaultFont(), "Pipwick", size, 0).x,
                2.0f, 0.1f);
}

TEST(MeasureText, ReadsUtf8AndLineFeeds) {
    const float size = 20;
    const Font font = defaultFont();
    // "é" is two bytes but one character: no spacing inside it.
    EXPECT_EQ(measureText(font, "\xC3\xA9", size, 5).x, measureText(font, "\xC3\xA9", size, 0).x);
    const std::string strayByte = std::string("a\xFF") + "b";  // shows as '?'
    EXPECT_EQ(measureText(font, strayByte, size, 2).x, measureText(font, "a?b", size, 2).x);
    // A second line starts one and a half sizes lower; the box is as wide as the widest line.
    const Vector2 twoLines = measureText(font, "Pipwick\nPip", size, 1);
    EXPECT_EQ(twoLines.y, size * 2.5f);
    EXPECT_EQ(twoLines.x, measureText(font, "Pipwick", size, 1).x);
}

// Where drawn red text left its mark: the bounding box of red-ish pixels, and how many pixels are
// partly covered (anti-aliased edges).
struct Ink {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int full = 0;
    int partial = 0;
};

class Text : public DrawingTest {
protected:
    Ink inkOf(Color background) {
        Ink ink;
        const auto colours = frame();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Color c = colours[y * kWidth + x];
                if (c == background) continue;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                const bool redish = c.r > 150 && c.g < 120 && c.b < 120;
                (redish ? ink.full : ink.partial)++;
            }
        }
        return ink;
    }
};

TEST_F(Text, DrawnTextIsRedInsideItsBox) {
    clearBackground(RAYWHITE);
    const int size = 20;
    drawText("Pipwick", 6, 8, size, RED);
    const Vector2 box = measureText(defaultFont(), "Pipwick", size, size / 10);
    EXPECT_FLOAT_EQ(textWidth("Pipwick", size), box.x) << "textWidth measures with drawText's spacing";
    const Ink ink = inkOf(RAYWHITE);
    EXPECT_GT(ink.full, 40);
    EXPECT_GT(ink.partial, 10) << "edges should be smoothed";
    EXPECT_GE(ink.left, 6);
    EXPECT_GE(ink.top, 8);
    EXPECT_LE(ink.right, 6 + std::ceil(box.x));
    EXPECT_LE(ink.bottom, 8 + size);
    EXPECT_LT(ink.left, 6 + 4) << "text starts at its position";
    EXPECT_GT(ink.right, 6 + box.x - 6) << "text reaches the end of its measured box";
}

TEST_F(Text, ProPlacesTheOriginOnThePositionAndTurnsAboutIt) {
    const float size = 20;
    const Vector2 box = measureText(defaultFont(), "Pip", size, 1);
    const Vector2 centre{48, 32};
    const Vector2 half{box.x / 2, box.y / 2};

    drawTextPro(defaultFont(), "Pip", centre, half, 0, size, 1, RED);
    Ink ink = inkOf(kBackground);
    EXPECT_GE(ink.left, centre.x - half.x - 1);
    EXPECT_LE(ink.right, centre.x + half.x + 1);
    EXPECT_GE(ink.top, centre.y - half.y - 1);
    EXPECT_LE(ink.bottom, centre.y + half.y + 1);
    EXPECT_GT(ink.right - ink.left, ink.bottom - ink.top) << "unturned text is wider than high";

    clearBackground(kBackground);
    drawTextPro(defaultFont(), "Pip", centre, half, 90, size, 1, RED);
    ink = inkOf(kBackground);
    EXPECT_GE(ink.left, centre.x - half.y - 1);
    EXPECT_LE(ink.right, centre.x + half.y + 1);
    EXPECT_GE(ink.top, centre.y - half.x - 1);
    EXPECT_LE(ink.bottom, centre.y + half.x + 1);
    EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left) << "a quarter turn stands the text up";
}

TEST_F(Text, GoesThroughTheCamera) {
    const float size = 10;
    const Vector2 box = measureText(defaultFont(), "Pip", size, 1);
    beginMode2D({{0, 0}, {0, 0}, 0, 3});
    drawTextEx(defaultFont(), "Pip", {2, 2}, size, 1, RED);
    endMode2D();
    const Ink ink = inkOf(kBackground);
    EXPECT_GE(ink.left, 6);
    EXPECT_GE(ink.top, 6);
    EXPECT_LE(ink.right, 6 + 3 * box.x + 1);
    EXPECT_LE(ink.bottom, 6 + 3 * size + 1);
    EXPECT_GT(ink.bottom - ink.top, 1.5 * size) << "letters are drawn three times as large";
}

// Whether the game carries its own copy of DejaVu Sans or reads the system's file, its text comes
// out the same: the default font and the system's file, drawn alike, give the same pixels.
TEST_F(Text, TheDefaultFontDrawsAsTheSystemsDejaVuSans) {
    std::ifstream file(PIPWICK_TEST_FONT_FILE, std::ios::binary);
    ASSERT_TRUE(file) << PIPWICK_TEST_FONT_FILE;
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
    const Font systems{bytes.data(), static_cast<unsigned long>(bytes.size())};

    const auto drawnWith = [this](Font font) {
        clearBackground(RAYWHITE);
        drawTextEx(font, "Start Game", {2, 2}, 14, 1, RED);
        drawTextEx(font, "Pip\nQuit", {4, 18}, 20, 2, BLACK);
        drawTextPro(font, "wick", {60, 40}, {10, 10}, 30, 24, 0, Color{40, 80, 160, 200});
        return frame();
    };
    const std::vector<Color> ours = drawnWith(defaultFont());
    EXPECT_NE(std::count(ours.begin(), ours.end(), RAYWHITE), static_cast<long>(ours.size())) << "nothing was drawn";
    EXPECT_EQ(ours, drawnWith(systems));
}

}  // namespace
}  // namespace engine
