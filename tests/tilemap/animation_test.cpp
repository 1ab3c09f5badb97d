// Tile animations on the map's clock: which frame each animated tile shows as time goes by,
// read back from what is drawn and from the tile each animated tile shows.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "frame_capture.hpp"
#include "tilemap/TileMap2D.hpp"

using namespace tilemap_test;
using std::chrono::milliseconds;

namespace {

// Tile colours of tiles16.png, as make_fixtures.py paints them.
constexpr engine::Color kRed{255, 0, 0, 255};
constexpr engine::Color kGreen{0, 255, 0, 255};
constexpr engine::Color kYellow{255, 255, 0, 255};
constexpr engine::Color kCyan{0, 255, 255, 255};
constexpr engine::Color kOrange{255, 128, 0, 255};
constexpr engine::Camera2D kScreenView{{0, 0}, {0, 0}, 0.0f, 1.0f};

// The colour drawn in the middle of grid cell (column, row).
engine::Color cellColour(const Frame& frame, int column, int row) { return frame.at(column * 16 + 8, row * 16 + 8); }

Frame drawMap(const TileMap2D& map) {
    return drawFrame([&] {
        engine::beginMode2D(kScreenView);
        map.draw(kScreenView, engine::WHITE);
        engine::endMode2D();
    });
}

class TileAnimation : public HeadlessWindowTest {};

// animated.tmj: red tile 0 at (0, 0) and (3, 2) plays yellow 100 ms, red 50 ms, cyan 150 ms;
// green (1, 0) stands still; blue tile 2 at (2, 0) starts on orange, a 0 ms frame, and stays.
TEST_F(TileAnimation, FramesFollowTheClockAsTheEditorPlaysThem) {
    struct Case {
        int atMs;
        engine::Color animated;
        const char* why;
    };
    const Case cases[] = {
        {0, kYellow, "time 0 shows the first frame, another tile than the animated one"},
        {99, kYellow, "within the first frame"},
        {100, kYellow, "a frame still shows at exactly its duration"},
        {101, kRed, "then the second"},
        {150, kRed, "end of the second frame"},
        {151, kCyan, "third frame"},
        {300, kCyan, "end of the cycle"},
        {301, kYellow, "wraps around to the first frame"},
        {401, kRed, "second cycle, second frame"},
        {3000 + 120, kRed, "ten cycles on"},
    };
    TileMap2D map(fixture("animated.tmj"));
    int now = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.atMs) + " ms: " + c.why);
        map.advanceTime(milliseconds(c.atMs - now));
        now = c.atMs;
        const Frame frame = drawMap(map);
        EXPECT_EQ(cellColour(frame, 0, 0), c.animated);
        EXPECT_EQ(cellColour(frame, 3, 2), c.animated) << "every cell of the tile is in step";
        EXPECT_EQ(cellColour(frame, 1, 0), kGreen) << "a tile without animation stands still";
        EXPECT_EQ(cellColour(frame, 2, 0), kOrange) << "a 0 ms frame is never left";
    }
}

TEST_F(TileAnimation, FrameTimesInSecondsAddUp) {
    TileMap2D map(fixture("animated.tmj"));
    // 59 frames of 1/60 s make 983.3 ms, 83.3 ms into the fourth cycle; two more make 1016.7 ms.
    for (int i = 0; i < 59; ++i) map.update(1.0f / 60.0f);
    EXPECT_EQ(cellColour(drawMap(map), 0, 0), kYellow);
    map.update(1.0f / 60.0f);
    map.update(1.0f / 60.0f);
    EXPECT_EQ(cellColour(drawMap(map), 0, 0), kRed);
}

TEST_F(TileAnimation, ShownFrameChangesExactlyAtTheEndOfAFrame) {
    TileMap2D map(fixture("animated.tmj"));
    const tiled::Tile& red = map.tiledMap().tilesets().front()->tiles().front();
    const tiled::Tile* start = &map.shownTile(red);
    map.advanceTime(milliseconds(100));
    EXPECT_EQ(&map.shownTile(red), start) << "still the first frame";
    map.advanceTime(milliseconds(1));
    const tiled::Tile* second = &map.shownTile(red);
    EXPECT_NE(second, start);
    map.advanceTime(milliseconds(49));
    EXPECT_EQ(&map.shownTile(red), second);
    map.advanceTime(milliseconds(300));
    EXPECT_EQ(&map.shownTile(red), second) << "a whole cycle on shows the same frame";
    map.advanceTime(milliseconds(1));
    EXPECT_NE(&map.shownTile(red), second);
}

TEST_F(TileAnimation, MapWithoutAnimationsShowsEachTileItself) {
    TileMap2D map(fixture("layers.tmj"));
    map.advanceTime(milliseconds(5000));
    for (const auto& tileset : map.tiledMap().tilesets()) {
        ASSERT_FALSE(tileset->tiles().empty());
        for (const tiled::Tile& tile : tileset->tiles()) EXPECT_EQ(&map.shownTile(tile), &tile);
    }
}

}  // namespace
