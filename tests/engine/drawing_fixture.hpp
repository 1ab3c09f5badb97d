// A headless window to draw into and read back, for the drawing and text tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "support/frame.hpp"

namespace engine::drawing_test {

// The fixture pictures: 4 x 3 cells, each with its own colour (see texelColour); in grid4x3.png
// a cell is one texel, in grid4x3_blocks8.png a block of 8 x 8 texels.
inline const std::string kGridTexture = std::string(PIPWICK_TEST_DATA) + "/grid4x3.png";
inline const std::string kBlockTexture = std::string(PIPWICK_TEST_DATA) + "/grid4x3_blocks8.png";
inline constexpr int kGridWidth = 4;
inline constexpr int kGridHeight = 3;
inline constexpr int kBlockSize = 8;

// The colour grid4x3.png holds at column c, row r.
inline Color texelColour(int column, int row) {
    return {static_cast<std::uint8_t>(40 + 60 * column), static_cast<std::uint8_t>(40 + 80 * row), 200, 255};
}

// Opens a small window on the dummy driver for each test and reads what was drawn.
class DrawingTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;
    static constexpr Color kBackground{0, 0, 0, 255};

    void SetUp() override {
        window_ = std::make_unique<Window>(kWidth, kHeight, "drawing test");
        clearBackground(kBackground);
    }
    void TearDown() override { window_.reset(); }

    // The pixel at (x, y) of what has been drawn so far.
    Color pixel(int x, int y) { return testing_support::readFrame().at(x, y); }

    // The whole window, row by row.
    std::vector<Color> frame() { return testing_support::readFrame().colours(); }

private:
    std::unique_ptr<Window> window_;
};

}  // namespace engine::drawing_test

namespace engine {
inline void PrintTo(const Color& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace engine
