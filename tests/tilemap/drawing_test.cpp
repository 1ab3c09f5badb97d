// Drawing a map, read back from the headless renderer: where parallax and group offsets put
// each layer, how image layers repeat, the drawing order of overlapping tiles, the errors,
// and that drawing only the tiles near the view changes nothing on the screen.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/engine.hpp"
#include "frame_capture.hpp"
#include "support/errors.hpp"
#include "tiled/tiled.hpp"
#include "tilemap/TileMap2D.hpp"

using namespace tilemap_test;

namespace {

// Tile colours of tiles16.png, as make_fixtures.py paints them.
constexpr engine::Color kRed{255, 0, 0, 255};
constexpr engine::Color kGreen{0, 255, 0, 255};
constexpr engine::Color kBlue{0, 0, 255, 255};
constexpr engine::Color kYellow{255, 255, 0, 255};
constexpr engine::Color kMagenta{255, 0, 255, 255};
// quad8.png: an 8x8 picture with one colour per 4x4 quadrant (top left, top right, bottom left, bottom right).
constexpr int kQuadSize = 8;
constexpr engine::Color kQuadrants[] = {
    {200, 30, 30, 255}, {30, 200, 30, 255}, {30, 30, 200, 255}, {220, 220, 40, 255}};

// The view of a scene with no camera of its own: world and screen coincide.
constexpr engine::Camera2D kScreenView{{0, 0}, {0, 0}, 0.0f, 1.0f};
// The level's kind of camera, looking 200 pixels right of and below the screen's middle.
constexpr engine::Camera2D kDisplaced{{800, 450}, {1000, 650}, 0.0f, 1.0f};
constexpr engine::Camera2D kDisplacedZoom2{{800, 450}, {1000, 650}, 0.0f, 2.0f};

// Draws the map through `camera` the way a scene does, inside the camera's 2D mode.
Frame drawMap(const TileMap2D& map, const engine::Camera2D& camera) {
    return drawFrame([&] {
        engine::beginMode2D(camera);
        map.draw(camera, engine::WHITE);
        engine::endMode2D();
    });
}

std::string describe(const engine::Rectangle& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + ")";
}

class TileMapDrawing : public HeadlessWindowTest {};

// layers.tmj holds one coloured 16x16 tile per layer: green (factor 0) at grid (64, 64), red
// (factor 0.5) at (160, 96), blue (factor 1) at (400, 304), yellow at (320, 384) in a layer
// offset 5 inside a group offset 10, magenta at (32, 32) with factor 0.5 inside a group of 0.5.
TEST_F(TileMapDrawing, LayersLandWhereOffsetsAndParallaxPutThem) {
    struct Case {
        const char* why;
        engine::Camera2D camera;
        engine::Color colour;
        engine::Rectangle onScreen;
    };
    const Case cases[] = {
        {"factor 0.5 is shifted by (500, 325)", kDisplaced, kRed, {460, 221, 16, 16}},
        {"factor 0 is shifted by (1000, 650): it keeps its screen place", kDisplaced, kGreen, {864, 514, 16, 16}},
        {"factor 1 is not shifted", kDisplaced, kBlue, {200, 104, 16, 16}},
        {"group offset 10 and layer offset 5 make 15", kDisplaced, kYellow, {135, 184, 16, 16}},
        {"group 0.5 holding 0.5 follows the whole displacement", kDisplaced, kMagenta, {832, 482, 16, 16}},
        {"zoom 2 shifts factor 0.5 by (1000, 650)", kDisplacedZoom2, kRed, {1120, 642, 32, 32}},
        {"screen view, factor 0.5: half the way from the screen's middle", kScreenView, kRed, {560, 321, 16, 16}},
        {"screen view, factor 1 at its grid place", kScreenView, kBlue, {400, 304, 16, 16}},
        {"screen view, nested offsets", kScreenView, kYellow, {335, 384, 16, 16}},
    };
    TileMap2D map(fixture("layers.tmj"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Frame frame = drawMap(map, c.camera);
        const engine::Rectangle found = frame.boundsOf(c.colour);
        EXPECT_EQ(found, c.onScreen) << "drawn at " << describe(found);
    }
}

// quad8.png drawn once or repeated: every pixel of the frame is either the picture, started at
// `phase` and wrapping every 8 pixels, inside one of the areas, or the background outside them.
TEST_F(TileMapDrawing, ImageLayersCoverTheirAreaOnceOrRepeated) {
    struct Area {
        engine::Rectangle rect;
        engine::Vector2 phase;
    };
    struct Case {
        const char* file;
        std::vector<Area> areas;
    };
    const Case cases[] = {
        {"image_once.tmj", {{{100, 50, 8, 8}, {100, 50}}}},
        {"image_repeatx.tmj", {{{0, 200, kScreenWidth, 8}, {3, 200}}}},
        {"image_repeaty.tmj", {{{300, 0, 8, kScreenHeight}, {300, 2}}}},
        {"image_repeatboth.tmj", {{{0, 0, kScreenWidth, kScreenHeight}, {5, 7}}}},
        {"group_image.tmj", {{{21, 31, 8, 8}, {21, 31}}, {{200, 0, 8, 8}, {200, 0}}}},
    };
    const auto wrap = [](int v) { return ((v % kQuadSize) + kQuadSize) % kQuadSize; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TileMap2D map(fixture(c.file));
        const Frame frame = drawMap(map, kScreenView);
        int wrong = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                engine::Color expected = engine::RAYWHITE;
                for (const Area& a : c.areas)
                    if (x >= a.rect.x && x < a.rect.x + a.rect.width && y >= a.rect.y && y < a.rect.y + a.rect.height) {
                        const int u = wrap(x - int(a.phase.x)), v = wrap(y - int(a.phase.y));
                        expected = kQuadrants[(v / 4) * 2 + u / 4];
                    }
                if (!(frame.at(x, y) == expected) && wrong++ == 0)
                    ADD_FAILURE() << "first wrong pixel at (" << x << ", " << y << ")";
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Squares twice the grid size: the later tile in column-major order ends on top.
TEST_F(TileMapDrawing, OverlappingTilesAreDrawnColumnByColumn) {
    TileMap2D map(fixture("overlap.tmj"));
    const Frame frame = drawMap(map, kScreenView);
    EXPECT_EQ(frame.at(24, 8), kRed) << "same row: the higher column on top";
    EXPECT_EQ(frame.at(60, 24), kRed) << "same column: the lower row on top";
    EXPECT_EQ(frame.at(104, 24), kBlue) << "the higher column on top although its row is above";
}

// keyed.tmj: keyed16.png is orange on its left half and magenta, the colour key, on its right.
// The tile set keys it and moves its tile by (3, -2); of two image layers, one keys it.
TEST_F(TileMapDrawing, TransparentColourIsClearAndTileOffsetMovesTheTile) {
    constexpr engine::Color kOrange{255, 128, 0, 255};
    TileMap2D map(fixture("keyed.tmj"));
    const Frame frame = drawMap(map, kScreenView);
    // How many pixels of a 16 x 16 area are orange, magenta, background and anything else.
    const auto areaOf = [&](int left, int top) {
        std::vector<int> counts(4, 0);
        for (int y = top; y < top + 16; ++y)
            for (int x = left; x < left + 16; ++x) {
                const engine::Color c = frame.at(x, y);
                ++counts[c == kOrange ? 0 : c == kMagenta ? 1 : c == engine::RAYWHITE ? 2 : 3];
            }
        return counts;
    };
    EXPECT_EQ(frame.boundsOf(kOrange).x, 19.0f) << "the tile of cell (1, 1) moved 3 right";
    EXPECT_EQ(frame.boundsOf(kOrange).y, 14.0f) << "and 2 up";
    EXPECT_EQ(areaOf(19, 14), (std::vector<int>{128, 0, 128, 0})) << "the keyed half shows the background";
    EXPECT_EQ(areaOf(100, 100), (std::vector<int>{128, 0, 128, 0})) << "keyed image layer";
    EXPECT_EQ(areaOf(200, 100), (std::vector<int>{128, 128, 0, 0})) << "the same picture unkeyed";
    EXPECT_EQ(frame.count(kMagenta), 128) << "magenta shows only where the layer does not key it";
}

TEST_F(TileMapDrawing, MapWithoutLayersDrawsNothing) {
    TileMap2D map(fixture("no_layers.tmj"));
    const Frame frame = drawMap(map, kDisplaced);
    EXPECT_EQ(frame.boundsOf(engine::RAYWHITE), (engine::Rectangle{0, 0, kScreenWidth, kScreenHeight}));
}

// Reference picture: every tile object of every layer drawn, near the view or not. The
// culling maps use factor 1 everywhere, so a layer's place is its own offset.
Frame drawEveryTile(const std::string& path, const engine::Camera2D& camera) {
    const auto map = tiled::parse(path);
    std::unordered_map<std::string, std::unique_ptr<engine::Texture>> textures;
    const auto textureOf = [&](const tiled::Tile& tile) -> const engine::Texture& {
        const auto& setImage = tile.tileset().imagePath();
        const std::string key = (setImage.empty() ? tile.image() : setImage).string();
        auto& slot = textures[key];
        if (!slot) slot = std::make_unique<engine::Texture>(fixture(key));
        return *slot;
    };
    return drawFrame([&] {
        engine::beginMode2D(camera);
        for (const auto& layer : map->layers())
            for (const auto& object : layer.tileObjects()) {
                const tiled::IntRect r = object.drawingRect();
                const engine::Vector2 at{layer.offset().x + float(object.column() * map->tileSize().x),
                                         layer.offset().y + float(object.row() * map->tileSize().y)};
                engine::drawTextureRec(textureOf(object.tile()),
                                       {float(r.x), float(r.y), float(r.width), float(r.height)}, at, engine::WHITE);
            }
        engine::endMode2D();
    });
}

TEST_F(TileMapDrawing, DrawingOnlyTilesNearTheViewLooksTheSameAsDrawingAll) {
    struct Case {
        const char* file;
        engine::Camera2D camera;
        const char* why;
    };
    const Case cases[] = {
        {"big.tmj", {{800, 450}, {1200, 720}, 0, 1}, "inside a map larger than the screen"},
        {"big.tmj", {{800, 450}, {300, 200}, 0, 1}, "the map's top-left corner, nothing left of it"},
        {"big.tmj", {{800, 450}, {2330, 1380}, 0, 1}, "the bottom-right corner"},
        {"big.tmj", {{800, 450}, {1000, 700}, 0, 2.5f}, "zoomed in"},
        {"big.tmj", {{800, 450}, {1200, 720}, 0, 0.37f}, "zoomed out to nearly the whole map"},
        {"big.tmj", {{800, 450}, {1203.5f, 719.25f}, 30, 1.3f}, "turned and between pixels"},
        {"infinite.tmj", {{800, 450}, {-100, -60}, 0, 1}, "chunks with negative columns and rows"},
        {"infinite.tmj", {{800, 450}, {-300, 100}, 0, 1.7f}, "negative columns, zoomed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.why);
        TileMap2D map(fixture(c.file));
        const Frame culled = drawMap(map, c.camera);
        const Frame everything = drawEveryTile(fixture(c.file), c.camera);
        std::string firstDifference;
        EXPECT_EQ(culled.differences(everything, firstDifference), 0) << "first at " << firstDifference;
        EXPECT_LT(culled.count(engine::RAYWHITE), kScreenWidth * kScreenHeight) << "no tile in view";
    }
}

}  // namespace
