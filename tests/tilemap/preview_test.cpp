// The map checker's preview: framed as the Tiled editor's own rasterizer frames a map, with
// nearly every pixel agreeing on maps whose tiles are of the grid's size, without flips,
// opacity or parallax; and drawn at a given time of its tile animations.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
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
// within the tolerance and exactly.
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

const std::filesystem::path kOut = std::filesystem::path(PIPWICK_BINARY_DIR) / "tests" / "tilemap";

std::string fixtureMap(const std::string& name) { return "tests/tilemap/fixtures/" + name + ".tmj"; }

// A scratch picture of its own for each test and call: ctest runs the tests side by side.
std::string scratchPng(const std::string& what) {
    static int calls = 0;
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return (kOut / (test + "." + what + "." + std::to_string(++calls) + ".png")).string();
}

// The checker's preview of a fixture map, read back; `arguments` go before the map.
Surface preview(const std::string& name, const std::string& arguments = "") {
    const std::string png = scratchPng(name + ".preview");
    std::filesystem::remove(png);
    const int status = run("'" PIPWICK_MAPCHECK "' --render '" + png + "' " + arguments + " '" + fixtureMap(name) +
                           "' >/dev/null 2>&1");
    EXPECT_EQ(status, 0) << name;
    return loadRgba(png);
}

engine::Color colourAt(const SDL_Surface& s, int x, int y) {
    const std::uint8_t* p = pixel(s, x, y);
    return {p[0], p[1], p[2], p[3]};
}

TEST(MapPreview, AgreesWithTiledsRasterizer) {
    if (run("command -v tmxrasterizer >/dev/null") != 0) {
        GTEST_SKIP() << "tmxrasterizer (Debian package tiled) is missing";
    }
    for (const char* name : {"preview_ground", "preview_layers", "preview_infinite"}) {
        SCOPED_TRACE(name);
        const std::string theirs = scratchPng(std::string(name) + ".tiled");
        const Surface ours = preview(name);
        ASSERT_EQ(run("QT_QPA_PLATFORM=offscreen tmxrasterizer --ignore-visibility --no-smoothing '" +
                      fixtureMap(name) + "' '" + theirs + "' 2>/dev/null"),
                  0);
        const Surface reference = loadRgba(theirs);
        ASSERT_TRUE(ours && reference) << IMG_GetError();
        EXPECT_EQ(ours->w, reference->w) << "the same picture size";
        EXPECT_EQ(ours->h, reference->h);
        const Agreement share = agreement(*ours, *reference);
        std::printf("%s: %.4f of the pixels agree (%.4f identical)\n", name, share.withinTolerance, share.exact);
        EXPECT_GE(share.withinTolerance, kRequiredAgreement);
    }
}

// The frame the editor gives each map: the map's rectangle, or for an infinite one the 16 x 16
// blocks of cells holding tiles, widened by how far layer offsets (and parallax, with the view
// centred on the map) push a layer past any side.
TEST(MapPreview, FramesTheMapAsTheEditorDoes) {
    struct Case {
        const char* map;
        int width, height;
        int redX, redY;  ///< where the picture shows the map's red tile (gid 1), top-left; -1: none
    };
    const Case cases[] = {
        // Blocks from column -32 (the chunk at -20 lies in it) to 32 and row -16 to 32; the
        // "moved" layer pushes 6 to the left and 5 down. Cell (-20, -3) is world (-320, -48).
        {"preview_infinite", 64 * 16 + 6, 48 * 16 + 5, -320 + 32 * 16 + 6, -48 + 16 * 16},
        // 30 x 25 cells, parallax origin (0, 0), the view centred on (240, 200): factor 0 moves a
        // layer by all of that, 0.5 by half, so red (cell (10, 6), factor 0.5) lands at (280, 196).
        {"layers", 30 * 16 + 240, 25 * 16 + 200, 160 + 120, 96 + 100},
        // 24 x 14 cells; the backdrop image layer's offset reaches farthest: 30 right, 20 down.
        {"preview_layers", 24 * 16 + 30, 14 * 16 + 20, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        const Surface picture = preview(c.map);
        ASSERT_TRUE(picture) << IMG_GetError();
        EXPECT_EQ(picture->w, c.width);
        EXPECT_EQ(picture->h, c.height);
        if (c.redX >= 0 && c.redY >= 0) {
            EXPECT_EQ(colourAt(*picture, c.redX, c.redY), (engine::Color{255, 0, 0, 255}));
            EXPECT_NE(colourAt(*picture, c.redX - 1, c.redY), (engine::Color{255, 0, 0, 255}));
        }
    }
}

// animated.tmj: its tile 0 shows yellow for 100 ms, then red for 50, then cyan.
TEST(MapPreview, DrawsTheAnimationsAtTheTimeAsked) {
    struct Case {
        const char* arguments;
        engine::Color colour;
    };
    const Case cases[] = {
        {"", {255, 255, 0, 255}},         {"--time 0", {255, 255, 0, 255}},   {"--time 100", {255, 255, 0, 255}},
        {"--time 101", {255, 0, 0, 255}}, {"--time 151", {0, 255, 255, 255}}, {"--time 301", {255, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Surface picture = preview("animated", c.arguments);
        ASSERT_TRUE(picture) << IMG_GetError();
        EXPECT_EQ(colourAt(*picture, 8, 8), c.colour);
    }
}

// The editor's rasterizer can advance the animations too; both pictures must agree at the
// frame edges, after a wrap-around, and long after a 0 ms frame was reached.
TEST(MapPreview, AnimationsAgreeWithTiledsRasterizerAtEachTime) {
    if (run("command -v tmxrasterizer >/dev/null") != 0) {
        GTEST_SKIP() << "tmxrasterizer (Debian package tiled) is missing";
    }
    for (const int ms : {0, 100, 101, 151, 301, 5000}) {
        SCOPED_TRACE(std::to_string(ms) + " ms");
        const std::string time = std::to_string(ms);
        const Surface ours = preview("animated", "--time " + time);
        const std::string theirs = scratchPng("animated.tiled");
        ASSERT_EQ(
            run("QT_QPA_PLATFORM=offscreen tmxrasterizer --ignore-visibility --no-smoothing --advance-animations " +
                time + " '" + fixtureMap("animated") + "' '" + theirs + "' 2>/dev/null"),
            0);
        const Surface reference = loadRgba(theirs);
        ASSERT_TRUE(ours && reference) << IMG_GetError();
        EXPECT_EQ(agreement(*ours, *reference).exact, 1.0);
    }
}

// A repeating image layer in a map larger than the game's frame: the preview repeats it only over
// the band that the game fills (one frame long from world 0), and the checker's warning counts the
// pixels beyond the band that the editor would show it in.
TEST(MapPreview, RepeatsImageLayersOverTheGamesBandAsTheWarningSays) {
    struct Case {
        const char* what;
        const char* layer;             // the image layer's fields after its image
        int width, height;             // the preview: the map's 2400 x 1200, widened by the layer's offset
        int left, top, right, bottom;  // where the game draws the blue picture in it
        int beyond;                    // the pixels beyond the band that the editor fills
    };
    const Case cases[] = {
        {"along x", R"("repeatx":true,"offsety":100)", 2400, 1300, 0, 100, 1600, 132, 800 * 32},
        {"along y", R"("repeaty":true,"offsetx":100)", 2500, 1200, 100, 0, 132, 900, 300 * 32},
    };
    const std::string picture = std::filesystem::absolute("tests/tilemap/fixtures/blue32.png").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string map = scratchPng("band") + ".tmj", png = scratchPng("band");
        std::FILE* file = std::fopen(map.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fprintf(file,
                     R"({"width":60,"height":30,"tilewidth":40,"tileheight":40,"layers":[)"
                     R"({"name":"band","type":"imagelayer","image":"%s",%s}],"tilesets":[]})",
                     picture.c_str(), c.layer);
        std::fclose(file);
        std::string report;
        if (FILE* pipe =
                popen(("'" PIPWICK_MAPCHECK "' --render '" + png + "' '" + map + "' 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) report.append(buffer, n);
            pclose(pipe);
        }
        const Surface shown = loadRgba(png);
        ASSERT_TRUE(shown) << IMG_GetError();
        ASSERT_EQ(shown->w, c.width);
        ASSERT_EQ(shown->h, c.height);
        long blue = 0;
        for (int y = 0; y < shown->h; ++y) {
            for (int x = 0; x < shown->w; ++x) {
                const bool inBand = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                const bool isBlue = colourAt(*shown, x, y) == engine::Color{0, 0, 255, 255};
                EXPECT_EQ(isBlue, inBand) << x << ", " << y;
                if (isBlue != inBand) return;
                blue += isBlue;
            }
        }
        EXPECT_EQ(blue, long(c.right - c.left) * (c.bottom - c.top));
        EXPECT_NE(report.find("beyond the band the game shows no 'band' (" + std::to_string(c.beyond) + " pixels)"),
                  std::string::npos)
            << report;
    }
}

TEST(MapPreview, TimeMustBeWholeMillisecondsWithRender) {
    for (const char* arguments :
         {"--render x.png --time -5", "--render x.png --time 1.5", "--render x.png --time", "--time 10"}) {
        SCOPED_TRACE(arguments);
        const int status = run("'" PIPWICK_MAPCHECK "' " + std::string(arguments) + " '" + fixtureMap("animated") +
                               "' >/dev/null 2>&1");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    }
}

}  // namespace
