// Helpers shared by the map reader's tests: where the fixtures are, a compact view of a layer's
// cells, a rectangle check, a small map text built around one layer, text in UTF-16 or UTF-32,
// and a read's map or failure as one value.
#pragma once

#include <gtest/gtest.h>

#include "tiled/tiled.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tiled_test {

// A fixture of tests/tiled/fixtures.
inline std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(PIPWICK_TEST_DATA) / "fixtures" / name;
}

// What a read gave, for tests that look at either outcome: the map, or the error it threw.
class Read {
public:
    explicit Read(std::unique_ptr<tiled::Map> map) : map_(std::move(map)) {}  ///< a map read
    explicit Read(tiled::ReadError error) : error_(std::move(error)) {}       ///< a failed read

    bool ok() const { return map_ != nullptr; }                                    ///< whether there is a map
    const tiled::ReadError* error() const { return error_ ? &*error_ : nullptr; }  ///< why not; null when ok()
    const tiled::Map& operator*() const { return *map_; }                          ///< the map; only when ok()
    const tiled::Map* operator->() const { return map_.get(); }                    ///< the map; only when ok()

private:
    std::unique_ptr<tiled::Map> map_;
    std::optional<tiled::ReadError> error_;
};

// What `reading` (a call of tiled::parse or tiled::parseText) gives, its ReadError caught.
template <class Reading>
Read readOrFailure(Reading&& reading) {
    try {
        return Read(reading());
    } catch (const tiled::ReadError& error) {
        return Read(error);
    }
}

// tiled::parse, its failure caught.
inline Read read(const std::filesystem::path& file, const tiled::ReadOptions& options) {
    return readOrFailure([&] { return tiled::parse(file, options); });
}
inline Read read(const std::filesystem::path& file, bool lzma = false) { return read(file, {lzma, false}); }
// tiled::parseText, its failure caught.
inline Read readText(const std::string& text, const std::filesystem::path& baseDir,
                     const tiled::ReadOptions& options = {}) {
    return readOrFailure([&] { return tiled::parseText(text, baseDir, options); });
}

// The kind of a read's failure, or nothing when it gave a map.
inline std::optional<tiled::ReadFailure> failureOf(const Read& read) {
    return read.error() ? std::optional(read.error()->kind()) : std::nullopt;
}

// The text of a read's failure, without the game's words around a whole-file one; empty when it gave a map.
inline std::string failureText(const Read& read) { return read.error() ? read.error()->reason() : ""; }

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
