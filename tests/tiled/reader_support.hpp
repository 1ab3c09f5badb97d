// Helpers shared by the map reader's tests: where the fixtures are, a compact view of a layer's
// cells, a rectangle check, a small map text built around one layer, and text in UTF-16 or UTF-32.
#pragma once

#include <gtest/gtest.h>

#include "tiled/tiled.hpp"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tiled_test {

// A fixture of tests/tiled/fixtures.
inline std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(PIPWICK_TEST_DATA) / "fixtures" / name;
}

// The kind of a read's failure, or nothing when it gave a map.
inline std::optional<tiled::ReadFailure> failureOf(const tiled::ReadResult& read) {
    return read.error() ? std::optional(read.error()->kind()) : std::nullopt;
}

// The text of a read's failure; empty when it gave a map.
inline std::string failureText(const tiled::ReadResult& read) { return read.error() ? read.error()->what() : ""; }

// One non-empty cell as the reader reports it; gid is the tile's global id without flags.
struct Cell {
    int column, row;
    unsigned gid;
    bool operator==(const Cell&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Cell& c) {
    return out << "(" << c.column << ", " << c.row << ": " << c.gid << ")";
}

// The cells of a tile layer, in the reader's order.
inline std::vector<Cell> cellsOf(const tiled::Layer& layer) {
    std::vector<Cell> cells;
    for (const auto& object : layer.tileObjects()) {
        cells.push_back({object.column(), object.row(), object.tile().tileset().firstGid() + object.tile().id()});
    }
    return cells;
}

// Checks each side of `rect` on its own, so that a failure names the one that is off.
inline void expectRect(const tiled::IntRect& rect, const tiled::IntRect& expected) {
    EXPECT_EQ(rect.x, expected.x);
    EXPECT_EQ(rect.y, expected.y);
    EXPECT_EQ(rect.width, expected.width);
    EXPECT_EQ(rect.height, expected.height);
}

// The non-empty cells of a tile layer, in the reader's order, for reading by index.
inline std::vector<tiled::TileObject> objectsOf(const tiled::Layer& layer) {
    return {layer.tileObjects().begin(), layer.tileObjects().end()};
}

// `text` (plain ASCII) written in 16 or 32 bits a character, in either byte order, after a byte
// order mark (U+FEFF) if `mark`.
inline std::string widened(const std::string& text, int bytes, bool littleEndian, bool mark) {
    std::string wide;
    const auto put = [&](unsigned code) {
        for (int i = 0; i < bytes; ++i) wide += char((code >> (8 * (littleEndian ? i : bytes - 1 - i))) & 0xFFu);
    };
    if (mark) put(0xFEFFu);
    for (const char c : text) put(static_cast<unsigned char>(c));
    return wide;
}

// The 16 x 16 grid tile set of the fixtures: 73 x 37 image, margin 1, spacing 2, 8 tiles.
inline const std::string kTerrainTileset =
    R"({"firstgid":1,"name":"terrain","image":"terrain.png","imagewidth":73,"imageheight":37,)"
    R"("margin":1,"spacing":2,"columns":4,"tilecount":8,"tilewidth":16,"tileheight":16})";

// A 4 x 3 map with the given layer objects and tile sets.
inline std::string mapText(const std::string& layers, const std::string& tilesets = kTerrainTileset) {
    return R"({"width":4,"height":3,"tilewidth":16,"tileheight":16,"infinite":false,"layers":[)" + layers +
           R"(],"tilesets":[)" + tilesets + "]}";
}

// A tile layer called "ground" of the 4 x 3 map with the given data members.
inline std::string groundLayer(const std::string& dataMembers) {
    return R"({"name":"ground","type":"tilelayer","width":4,"height":3,)" + dataMembers + "}";
}

}  // namespace tiled_test
