// The map checker's preview against the Tiled editor's own rasterizer: on maps whose tiles
// are of the grid's size, without flips, opacity or parallax, nearly every pixel agrees.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/types.hpp"

namespace {

// Channels closer than this count as the same colour: blending half-transparent pixels may
// round the other way.
constexpr int kChannelTolerance = 2;
constexpr double kRequiredAgreement = 0.995;
constexpr int kBytesPerPixel = 4;

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// A PNG as RGBA bytes, or an empty surface when it cannot be read.
Surface loadRgba(const std::string& file) {
    Surface loaded(IMG_Load(file.c_str()), SDL_FreeSurface);
    if (!loaded) return {nullptr, SDL_FreeSurface};
    return {SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface};
}

const std::uint8_t* pixel(const SDL_Surface& s, int x, int y) {
    return static_cast<const std::uint8_t*>(s.pixels) + y * s.pitch + x * kBytesPerPixel;
}

// One channel of `over` laid over the opaque background channel `under`.
int composite(int over, int alpha, int under) { return (over * alpha + under * (255 - alpha) + 127) / 255; }

// How many of the preview's pixels match the reference laid over the game's background,
// within the tolerance and exactly. The rasterizer widens its image by the layers' offsets to
// the right and below, so the preview's rectangle is compared from the common top-left corner.
struct Agreement {
    double withinTolerance = 0;
    double exact = 0;
};

Agreement agreement(const SDL_Surface& preview, const SDL_Surface& reference) {
    const engine::Color bg = engine::RAYWHITE;
    long agreeing = 0;
    long identical = 0;
    for (int y = 0; y < preview.h; ++y)
        for (int x = 0; x < preview.w; ++x) {
            const std::uint8_t* p = pixel(preview, x, y);
            bool same = x < reference.w && y < reference.h;
            bool exact = same;
            if (same) {
                const std::uint8_t* r = pixel(reference, x, y);
                const int expected[] = {composite(r[0], r[3], bg.r), composite(r[1], r[3], bg.g),
                                        composite(r[2], r[3], bg.b)};
                for (int c = 0; c < 3; ++c) {
                    same = same && std::abs(p[c] - expected[c]) <= kChannelTolerance;
                    exact = exact && p[c] == expected[c];
                }
            }
            agreeing += same ? 1 : 0;
            identical += exact ? 1 : 0;
        }
    const double pixels = double(preview.w) * preview.h;
    return {double(agreeing) / pixels, double(identical) / pixels};
}

int run(const std::string& command) { return std::system(command.c_str()); }

TEST(MapPreview, AgreesWithTiledsRasterizer) {
    if (run("command -v tmxrasterizer >/dev/null") != 0) GTEST_SKIP() << "tmxrasterizer (Debian package tiled) is missing";
    const std::filesystem::path out = std::filesystem::path(PIPWICK_BINARY_DIR) / "tests" / "tilemap";
    for (const char* name : {"preview_ground", "preview_layers"}) {
        SCOPED_TRACE(name);
        const std::string map = std::string("tests/tilemap/fixtures/") + name + ".tmj";
        const std::string ours = (out / (std::string(name) + ".preview.png")).string();
        const std::string theirs = (out / (std::string(name) + ".tiled.png")).string();
        ASSERT_EQ(run("'" PIPWICK_MAPCHECK "' --render '" + ours + "' '" + map + "' >/dev/null 2>&1"), 0);
        ASSERT_EQ(run("QT_QPA_PLATFORM=offscreen tmxrasterizer --ignore-visibility --no-smoothing '" + map + "' '" +
                      theirs + "' 2>/dev/null"),
                  0);
        const Surface preview = loadRgba(ours);
        const Surface reference = loadRgba(theirs);
        ASSERT_TRUE(preview && reference) << IMG_GetError();
        EXPECT_EQ(preview->w, 24 * 16);
        EXPECT_EQ(preview->h, 14 * 16);
        const Agreement share = agreement(*preview, *reference);
        std::printf("%s: %.4f of the pixels agree (%.4f identical)\n", name, share.withinTolerance, share.exact);
        EXPECT_GE(share.withinTolerance, kRequiredAgreement);
    }
}

}  // namespace
