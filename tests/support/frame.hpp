// One drawn frame read back from the headless renderer, for tests that check pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.hpp"

namespace testing_support {

// The pixels of a frame, RGBA row by row, as large as the window was.
struct Frame {
    int width = engine::screenWidth();
    int height = engine::screenHeight();
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4);

    engine::Color at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }

    // Every pixel as a colour, row by row.
    std::vector<engine::Color> colours() const {
        std::vector<engine::Color> all;
        all.reserve(rgba.size() / 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            all.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
        }
        return all;
    }

    // The smallest rectangle holding every pixel of exactly `colour`; empty when there is none.
    engine::Rectangle boundsOf(engine::Color colour) const {
        int left = width, top = height, right = -1, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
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
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += at(x, y) == colour ? 1 : 0;
        return n;
    }

    // How many pixels differ from `other`; the first difference goes into `where`.
    int differences(const Frame& other, std::string& where) const {
        int count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!(at(x, y) == other.at(x, y)) && count++ == 0)
                    where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        return count;
    }
};

// What has been drawn so far, the whole window, read back before it is presented.
inline Frame readFrame() {
    Frame frame;
    EXPECT_TRUE(engine::readPixels(0, 0, frame.width, frame.height, frame.rgba.data()));
    return frame;
}

// Runs `draw` as one frame and reads what it drew before the frame is presented.
template <typename Draw>
Frame captureFrame(Draw&& draw) {
    engine::beginDrawing();
    std::forward<Draw>(draw)();
    Frame frame = readFrame();
    engine::endDrawing();
    return frame;
}

}  // namespace testing_support
