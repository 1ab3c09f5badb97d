// Headless drawing for the tile-map tests: a window, one frame drawn and read back as pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/engine.hpp"
#include "support/frame.hpp"

namespace tilemap_test {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 900;

// Where the fixtures live, as seen from the repository root (the tests' working directory).
inline std::string fixture(const std::string& name) { return "tests/tilemap/fixtures/" + name; }

using testing_support::Frame;

// Clears to the scenes' background, runs `draw` and reads the frame back before presenting.
template <typename Draw>
Frame drawFrame(Draw&& draw) {
    return testing_support::captureFrame([&] {
        engine::clearBackground(engine::RAYWHITE);
        std::forward<Draw>(draw)();
    });
}

// Every test draws into a fresh 1600x900 headless window.
class HeadlessWindowTest : public ::testing::Test {
protected:
    engine::Window window{kScreenWidth, kScreenHeight, "tile-map test"};
};

}  // namespace tilemap_test
