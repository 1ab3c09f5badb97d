// Every texel of a tile lands on its own pixel, whatever the image's size, margin and spacing,
// on whichever renderer the engine runs: the software one by default, or the one the
// environment names (the OpenGL run under Xvfb checks that it really got that renderer).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/video/video.hpp"

namespace engine {
namespace {

// A colour that says which texel it is: x and y in red and green, their high bits in blue.
Color texelId(int x, int y) {
    return {static_cast<std::uint8_t>(x & 0xFF), static_cast<std::uint8_t>(y & 0xFF),
            static_cast<std::uint8_t>(((x >> 8) << 4) | (y >> 8)), 255};
}

// A picture whose every texel carries its own position, written as PNG to a scratch file.
std::filesystem::path writeTexelImage(int width, int height, const std::string& name) {
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32), SDL_FreeSurface);
    EXPECT_NE(surface, nullptr);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (int x = 0; x < width; ++x) {
            const Color c = texelId(x, y);
            std::uint8_t* p = row + 4 * x;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    }
    const auto file = std::filesystem::temp_directory_path() /
                      ("pipwick-texels-" + name + "-" + std::to_string(getpid()) + ".png");
    EXPECT_EQ(IMG_SavePNG(surface.get(), file.c_str()), 0) << IMG_GetError();
    return file;
}

struct TexelCase {
    const char* name;
    int imageWidth, imageHeight;
    int tileWidth, tileHeight;
    int margin, spacing;
    bool mirrored = false;  ///< drawn with a negative source width: each tile's columns reversed
    int zoom = 1;           ///< camera zoom: each texel covers zoom x zoom pixels
    friend void PrintTo(const TexelCase& c, std::ostream* os) { *os << c.name; }
};

// One window for all cases, large enough for each: some X servers refuse a quick reconnection.
class TexelsOfEveryTile : public ::testing::TestWithParam<TexelCase> {
protected:
    static constexpr int kSide = 1000;
    static void SetUpTestSuite() { window_ = std::make_unique<Window>(kSide, kSide, "texel test"); }
    static void TearDownTestSuite() { window_.reset(); }

    static std::unique_ptr<Window> window_;
};

std::unique_ptr<Window> TexelsOfEveryTile::window_;

// Cuts the picture into its grid of tiles as a tile set does, draws each tile in its own place
// of a gapless grid, and checks every pixel of that grid against the texel it must show.
TEST_P(TexelsOfEveryTile, LandOnTheirOwnPixels) {
    const TexelCase& c = GetParam();
    const int columns = (c.imageWidth - 2 * c.margin + c.spacing) / (c.tileWidth + c.spacing);
    const int rows = (c.imageHeight - 2 * c.margin + c.spacing) / (c.tileHeight + c.spacing);
    const int width = columns * c.tileWidth * c.zoom, height = rows * c.tileHeight * c.zoom;
    ASSERT_LE(width, kSide);
    ASSERT_LE(height, kSide);
    if (const char* wanted = std::getenv("PIPWICK_EXPECT_RENDERER")) {
        SDL_RendererInfo info{};
        ASSERT_EQ(SDL_GetRendererInfo(detail::sdlRenderer(), &info), 0);
        ASSERT_EQ(std::string(info.name), wanted) << "the run must draw with the renderer it is meant to test";
    }
    const auto file = writeTexelImage(c.imageWidth, c.imageHeight, c.name);
    {
        const Texture texture(file.string());
        beginDrawing();
        clearBackground({0, 0, 0, 0});
        beginMode2D({{0, 0}, {0, 0}, 0.0f, static_cast<float>(c.zoom)});
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const Rectangle source{static_cast<float>(c.margin + column * (c.tileWidth + c.spacing)),
                                       static_cast<float>(c.margin + row * (c.tileHeight + c.spacing)),
                                       static_cast<float>(c.mirrored ? -c.tileWidth : c.tileWidth),
                                       static_cast<float>(c.tileHeight)};
                drawTextureRec(texture, source,
                               {static_cast<float>(column * c.tileWidth), static_cast<float>(row * c.tileHeight)},
                               WHITE);
            }
        }
        endMode2D();
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        ASSERT_TRUE(readPixels(0, 0, width, height, rgba.data()));
        endDrawing();
        int wrong = 0;
        for (int y = 0; y < height && wrong < 5; ++y) {
            for (int x = 0; x < width && wrong < 5; ++x) {
                const int u = x / c.zoom, v = y / c.zoom;  // the world pixel shown there
                const int column = u / c.tileWidth, row = v / c.tileHeight;
                const int inTile = c.mirrored ? c.tileWidth - 1 - u % c.tileWidth : u % c.tileWidth;
                const int sourceX = c.margin + column * (c.tileWidth + c.spacing) + inTile;
                const int sourceY = c.margin + row * (c.tileHeight + c.spacing) + v % c.tileHeight;
                const Color want = texelId(sourceX, sourceY);
                const std::uint8_t* got = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                if (got[0] != want.r || got[1] != want.g || got[2] != want.b) {
                    ++wrong;
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") should show texel (" << sourceX << ", "
                                  << sourceY << ") but shows (" << int(got[0]) << ", " << int(got[1]) << ", "
                                  << int(got[2]) << ")";
                }
            }
        }
    }
    std::filesystem::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    Images, TexelsOfEveryTile,
    testing::Values(
        TexelCase{"SingleTexels158x97", 158, 97, 1, 1, 0, 0},
        TexelCase{"Tiles16With158Wide", 158, 97, 16, 16, 0, 0},
        TexelCase{"MarginAndSpacing158x97", 158, 97, 16, 16, 1, 2},
        TexelCase{"OddTiles97x158", 97, 158, 7, 5, 2, 1},
        TexelCase{"Wide1000", 1000, 24, 8, 8, 0, 0},
        TexelCase{"Tall1000", 24, 1000, 8, 8, 0, 0},
        TexelCase{"Wide1000MarginSpacing", 1000, 40, 11, 13, 3, 1},
        TexelCase{"Mirrored158x97", 158, 97, 16, 16, 1, 2, true},
        TexelCase{"MirroredSingleTexels1000", 1000, 8, 1, 1, 0, 0, true},
        TexelCase{"Zoom2MarginAndSpacing158x97", 158, 97, 16, 16, 1, 2, false, 2},
        TexelCase{"Zoom3OddTiles97x158", 97, 158, 7, 5, 2, 1, false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
