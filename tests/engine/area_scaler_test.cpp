// Area-average scaling: the mean of what each output pixel covers, and a part rescaled as the whole would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/frame/area_scaler.hpp"

namespace {

using engine::detail::AreaScaler;

// A picture of 32-bit pixels, row after row.
struct Picture {
    SDL_Point size;
    std::vector<std::uint32_t> pixels;

    explicit Picture(SDL_Point s) : size(s), pixels(static_cast<std::size_t>(s.x * s.y)) {}
    int pitch() const { return size.x * 4; }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * size.x + x)]; }
    unsigned channel(int x, int y, int c) const {
        return (pixels[static_cast<std::size_t>(y * size.x + x)] >> (8 * c)) & 0xFF;
    }
};

Picture noise(SDL_Point size, unsigned seed) {
    Picture picture(size);
    std::mt19937 random(seed);
    for (std::uint32_t& pixel : picture.pixels) pixel = static_cast<std::uint32_t>(random());
    return picture;
}

Picture scaled(const Picture& source, SDL_Point size) {
    Picture output(size);
    AreaScaler scaler(source.size, size);
    scaler.scale(source.pixels.data(), source.pitch(), output.pixels.data(), output.pitch(), {0, 0, size.x, size.y});
    return output;
}

// The area average worked out in floating point: the exact mean over each output pixel's footprint.
double exactMean(const Picture& source, SDL_Point size, int x, int y, int c) {
    const double sx = static_cast<double>(source.size.x) / size.x;
    const double sy = static_cast<double>(source.size.y) / size.y;
    double sum = 0.0;
    for (int j = static_cast<int>(std::floor(y * sy));
         j < std::min(source.size.y, static_cast<int>(std::ceil((y + 1) * sy))); ++j) {
        const double h = std::min(j + 1.0, (y + 1) * sy) - std::max(double(j), y * sy);
        for (int i = static_cast<int>(std::floor(x * sx));
             i < std::min(source.size.x, static_cast<int>(std::ceil((x + 1) * sx))); ++i) {
            const double w = std::min(i + 1.0, (x + 1) * sx) - std::max(double(i), x * sx);
            sum += w * h * source.channel(i, j, c);
        }
    }
    return sum / (sx * sy);
}

std::string sizes(SDL_Point from, SDL_Point to) {
    return std::to_string(from.x) + " x " + std::to_string(from.y) + " to " + std::to_string(to.x) + " x " +
           std::to_string(to.y);
}

// Weights in 256ths and a rounding after each axis keep every value within this of the exact mean.
constexpr double kTolerance = 1.5;

struct ScaleCase {
    SDL_Point from;
    SDL_Point to;
};
// Down as the game's 1600 x 900 frame into 1321 x 743 (a tenth of it), by whole factors, up by a whole
// factor and by a fraction, one to one, and to a single pixel.
const ScaleCase kScales[] = {
    {{160, 90}, {132, 74}}, {{160, 90}, {80, 45}}, {{160, 90}, {20, 15}}, {{40, 30}, {120, 90}},
    {{40, 30}, {48, 36}},   {{40, 30}, {40, 30}},  {{17, 9}, {1, 1}},
};

TEST(AreaScaler, EachPixelIsTheMeanOfWhatItCovers) {
    for (const ScaleCase& c : kScales) {
        SCOPED_TRACE(sizes(c.from, c.to));
        const Picture source = noise(c.from, 7);
        const Picture output = scaled(source, c.to);
        double worst = 0.0;
        for (int y = 0; y < c.to.y; ++y) {
            for (int x = 0; x < c.to.x; ++x) {
                for (int channel = 0; channel < 4; ++channel) {
                    worst = std::max(worst,
                                     std::fabs(output.channel(x, y, channel) - exactMean(source, c.to, x, y, channel)));
                }
            }
        }
        EXPECT_LE(worst, kTolerance);
    }
}

TEST(AreaScaler, WholeFactorsUpAreSharpAndOneToOneIsACopy) {
    const Picture source = noise({40, 30}, 3);
    const Picture tripled = scaled(source, {120, 90});
    for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 120; ++x) ASSERT_EQ(tripled.pixels[y * 120 + x], source.pixels[(y / 3) * 40 + x / 3]);
    }
    EXPECT_EQ(scaled(source, {40, 30}).pixels, source.pixels);
}

// A change rescaled only where it reaches leaves exactly what rescaling the whole picture would.
TEST(AreaScaler, APartRescaledWhereItChangedEqualsTheWholeRescaled) {
    const SDL_Rect changes[] = {{0, 0, 1, 1}, {37, 21, 9, 14}, {150, 80, 10, 10}, {63, 0, 1, 90}, {0, 44, 160, 2}};
    for (const SDL_Point to : {SDL_Point{132, 74}, SDL_Point{61, 37}, SDL_Point{200, 113}}) {
        AreaScaler scaler({160, 90}, to);
        for (const SDL_Rect& change : changes) {
            SCOPED_TRACE(sizes({160, 90}, to) + ", change at " + std::to_string(change.x) + ", " +
                         std::to_string(change.y) + " size " + std::to_string(change.w) + " x " +
                         std::to_string(change.h));
            Picture source = noise({160, 90}, 11);
            Picture output = scaled(source, to);
            std::mt19937 random(5);
            for (int y = change.y; y < change.y + change.h; ++y) {
                for (int x = change.x; x < change.x + change.w; ++x)
                    source.at(x, y) = static_cast<std::uint32_t>(random());
            }
            const SDL_Rect reach = scaler.outputReach(change);
            std::uint32_t* first = output.pixels.data() + reach.y * to.x + reach.x;
            scaler.scale(source.pixels.data(), source.pitch(), first, output.pitch(), reach);
            EXPECT_EQ(output.pixels, scaled(source, to).pixels);
            // Only the filter's reach: the change's own scaled size and a pixel either side.
            EXPECT_LE(reach.w, change.w * to.x / 160 + 2);
            EXPECT_LE(reach.h, change.h * to.y / 90 + 2);
        }
    }
}

TEST(AreaScaler, NoChangeReachesNothing) {
    const AreaScaler scaler({160, 90}, {132, 74});
    const SDL_Rect reach = scaler.outputReach({10, 10, 0, 0});
    EXPECT_TRUE(reach.w == 0 || reach.h == 0);
}

}  // namespace
