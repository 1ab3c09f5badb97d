// Headless drawing for the tile-map tests: a window, one frame drawn and read back as pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.hpp"

namespace tilemap_test {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 900;

// Where the fixtures live, as seen from the repository root (the tests' working directory).
inline std::string fixture(const std::string& name) { return "tests/tilemap/fixtures/" + name; }

// The pixels of one drawn frame, RGBA row by row.
struct Frame {
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(std::size_t{kScreenWidth} * kScreenHeight * 4);

    engine::Color at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * kScreenWidth + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    // The smallest rectangle holding every pixel of exactly `colour`; empty when there is none.
    engine::Rectangle boundsOf(engine::Color colour) const {
        int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (at(x, y) == colour) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        if (right < 0) return {};
        return {float(left), float(top), float(right - left + 1), float(bottom - top + 1)};
    }

    // How many pixels are exactly `colour`.
    int count(engine::Color colour) const {
        int n = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) n += at(x, y) == colour ? 1 : 0;
        return n;
    }

    // How many pixels differ from `other`; the first difference goes into `where`.
    int differences(const Frame& other, std::string& where) const {
        int count = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (!(at(x, y) == other.at(x, y)) && count++ == 0)
                    where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return count;
    }
};

// Clears to the scenes' background, runs `draw` and reads the frame back before presenting.
template <typename Draw>
Frame drawFrame(Draw&& draw) {
    Frame frame;
    engine::beginDrawing();
    engine::clearBackground(engine::RAYWHITE);
    std::forward<Draw>(draw)();
    EXPECT_TRUE(engine::readPixels(0, 0, kScreenWidth, kScreenHeight, frame.rgba.data()));
    engine::endDrawing();
    return frame;
}

// Every test draws into a fresh 1600x900 headless window.
class HeadlessWindowTest : public ::testing::Test {
protected:
    engine::Window window{kScreenWidth, kScreenHeight, "tile-map test"};
};

}  // namespace tilemap_test
