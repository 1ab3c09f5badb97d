// Counting the pixels a map's warning changes within the budget: every pixel while they are few, a
// grid past that, and what the grid cannot meet looked for pixel by pixel.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "tilemap/detail/pixel_count.hpp"

namespace {

using tilemap::detail::countPixels;
using tilemap::detail::Footprint;
using tilemap::detail::PixelCount;
using tilemap::detail::PixelRect;
using tilemap::detail::SampleGrid;
using tilemap::detail::StripTally;

// A count that finds the grid's pixels in `changed`, and of those the ones outside `outside`.
tilemap::detail::StripCount pixelsOf(const PixelRect& changed, const PixelRect& outside) {
    return [=](const PixelRect& strip, const SampleGrid& grid) {
        const std::size_t found = grid.samplesOf(strip.cut(changed)).area();
        const std::size_t inside = grid.samplesOf(strip.cut(changed).cut(outside)).area();
        return StripTally{found, found - inside};
    };
}

TEST(PixelCount, EveryPixelWithinTheBudgetAGridPastItAndPixelByPixelWhatTheGridMisses) {
    struct Case {
        const char* what;
        PixelRect part;     // where the difference may lie
        PixelRect changed;  // where it does
        PixelCount::Method method;
        std::size_t found;  // the pixels changed; for a grid, within 1 %
    };
    const PixelRect huge{0, 0, 40000, 40000};
    const Case cases[] = {
        {"a part within the budget", {-50, -50, 50, 50}, {-10, 0, 0, 10}, PixelCount::Method::Every, 100},
        {"a part past it, half changed", huge, {0, 0, 40000, 20000}, PixelCount::Method::Sampled, 800000000},
        {"a part past it, a speck the grid misses at its first rows",
         huge,
         {0, 0, 3, 3},
         PixelCount::Method::Partly,
         9},
        {"a part past it, nothing changed", huge, {}, PixelCount::Method::Every, 0},
    };
    const tiled::Vec2i cell{40, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PixelRect outside{0, 0, 100, 100};
        const PixelCount count = countPixels({c.part}, cell, pixelsOf(c.changed, outside));
        EXPECT_EQ(count.method, c.method);
        if (c.method == PixelCount::Method::Sampled) {
            EXPECT_NEAR(double(count.found), double(c.found), double(c.found) / 100);
            EXPECT_NEAR(double(count.foundOutside), double(c.found - 10000), double(c.found) / 100);
            // The grid falls on every place within a cell alike, and looks at no more than the budget.
            EXPECT_EQ(std::gcd(count.step, 40L), 1);
            EXPECT_LE(c.part.area() / std::size_t(count.step * count.step), tilemap::detail::kCountedPixels);
        } else {
            EXPECT_EQ(count.found, c.found);
        }
        if (c.method == PixelCount::Method::Partly) {
            EXPECT_GE(count.lookedAt, tilemap::detail::kCountedPixels);
            EXPECT_LT(count.lookedAt, c.part.area());
        }
    }
}

// Parts changed far apart cost what they hold, not the rectangle between them; a band grown along
// its axis changes only where it was not before.
TEST(PixelCount, AFootprintHoldsWhatWasAddedAndLittleMore) {
    const PixelRect area{0, 0, 80000, 80000};
    const auto pixelsIn = [](const std::vector<PixelRect>& parts) {
        std::size_t pixels = 0;
        for (const PixelRect& part : parts) pixels += part.area();
        return pixels;
    };
    const auto covers = [](const std::vector<PixelRect>& parts, const PixelRect& r) {
        std::size_t covered = 0;
        for (const PixelRect& part : parts) covered += part.cut(r).area();
        return covered == r.area();
    };
    Footprint corners(area);
    const PixelRect topLeft{0, 0, 40, 40}, bottomRight{79960, 79960, 80040, 80040};
    corners.add(topLeft);
    corners.add(bottomRight);
    const std::vector<PixelRect> cornerParts = corners.parts();
    EXPECT_TRUE(covers(cornerParts, topLeft));
    EXPECT_TRUE(covers(cornerParts, bottomRight.cut(area)));
    EXPECT_LE(pixelsIn(cornerParts), std::size_t(2 * 512 * 512));

    Footprint band(area);
    const PixelRect gameBand{0, 1000, 1600, 1900}, editorBand{0, 1000, 80000, 1900};
    band.addEitherNotBoth(gameBand, editorBand);
    const std::vector<PixelRect> bandParts = band.parts();
    EXPECT_TRUE(covers(bandParts, {1600, 1000, 80000, 1900}));
    EXPECT_FALSE(covers(bandParts, {0, 1000, 1024, 1900})) << "blocks wholly inside the game's band stay out";
    EXPECT_LE(pixelsIn(bandParts), std::size_t(80000) * 1280);
}

}  // namespace
