// Tile layer data in every format the editor writes, read into cells ordered column by column.
#include "reader_support.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using tiled_test::Cell;
using tiled_test::cellsOf;
using tiled_test::fixture;

// The fixture map's cells, column by column; flip flags on gids 5 and 8 are masked off.
const std::vector<Cell> kFixtureCells = {{0, 0, 1}, {0, 2, 6}, {1, 0, 2}, {1, 1, 4},
                                        {2, 1, 5}, {3, 0, 3}, {3, 2, 8}};

class EveryDataFormat : public testing::TestWithParam<const char*> {};

TEST_P(EveryDataFormat, GivesTheSameCellsColumnByColumn) {
    const std::string name = GetParam();
    const auto map = tiled_test::read(fixture(name), tiled::isLzmaFileName(name));
    ASSERT_TRUE(map.ok()) << map.error()->what();
    ASSERT_EQ(map->layers().size(), 1u);
    EXPECT_EQ(cellsOf(map->layers()[0]), kFixtureCells);
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryDataFormat,
                         testing::Values("data_csv.tmj", "data_base64.tmj", "data_base64_zlib.tmj",
                                         "data_base64_gzip.tmj", "data_base64_zstd.tmj", "data_csv.tmj.lzma"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(TileData, FlippedCellsShowTheUnflippedTile) {
    // Every flag bit at once, over gid 3: horizontal, vertical, diagonal and the hexagonal turn.
    const auto map = tiled_test::readText(
        tiled_test::mapText(tiled_test::groundLayer(R"("data":[4026531843,0,0,0, 0,0,0,0, 0,0,0,0])")), {});
    const auto objects = tiled_test::objectsOf(map->layers()[0]);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].tile().id(), 2u);
    EXPECT_EQ(&objects[0].tile(), map->tilesets()[0]->tile(2));
}

TEST(TileData, FullLayerIsOrderedColumnMajor) {
    // Row-major data 1..12: reading column by column gives 1, 5, 9, 2, 6, 10, ...
    const auto map =
        tiled_test::readText(tiled_test::mapText(tiled_test::groundLayer(R"("data":[1,2,3,4, 5,6,7,8, 1,2,3,4])")), {});
    std::vector<Cell> expected;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row) {
            expected.push_back({column, row, unsigned((row * 4 + column) % 8 + 1)});
        }
    }
    EXPECT_EQ(cellsOf(map->layers()[0]), expected);
}

TEST(TileData, ChunksUseMapWideNegativeCellsInColumnOrder) {
    const auto map = tiled_test::read(fixture("chunks_negative.tmj"));
    ASSERT_TRUE(map.ok()) << map.error()->what();
    EXPECT_TRUE(map->isInfinite());
    // Chunks at (-2,-2) [1 0 / 0 2], (0,-2) [3 0 / 0 4h], (-2,0) [0 5 / 6 0].
    const std::vector<Cell> expected = {{-2, -2, 1}, {-2, 1, 6}, {-1, -1, 2}, {-1, 0, 5}, {0, -2, 3}, {1, -1, 4}};
    EXPECT_EQ(cellsOf(map->layers()[0]), expected);
}

TEST(TileData, Base64ChunksOfAnInfiniteMap) {
    // Base64 of ids 0, 2 and 1, 0 in two 2 x 1 chunks, the second one left of the first.
    const std::string layer =
        R"({"name":"ground","type":"tilelayer","encoding":"base64","chunks":[)"
        R"({"x":0,"y":-5,"width":2,"height":1,"data":"AAAAAAIAAAA="},)"
        R"({"x":-2,"y":-5,"width":2,"height":1,"data":"AQAAAAAAAAA="}]})";
    const auto map = tiled_test::readText(tiled_test::mapText(layer), {});
    const std::vector<Cell> expected = {{-2, -5, 1}, {1, -5, 2}};
    EXPECT_EQ(cellsOf(map->layers()[0]), expected);
}

TEST(TileData, EmptyLayersAndEmptyCellsMakeNoObjects) {
    const auto map = tiled_test::readText(
        tiled_test::mapText(tiled_test::groundLayer(R"("data":[0,0,0,0, 0,0,0,0, 0,0,0,0])") + "," +
                            R"({"name":"none","type":"tilelayer","width":0,"height":0,"data":[]})"),
        {});
    ASSERT_EQ(map->layers().size(), 2u);
    EXPECT_TRUE(map->layers()[0].tileObjects().empty());
    EXPECT_TRUE(map->layers()[1].tileObjects().empty());
}

// What reading a map text gives: its cells, the failure of the file as a whole, or of its content.
std::string outcomeOf(const std::string& text) {
    const auto map = tiled_test::readText(text, {});
    if (const tiled::ReadError* error = map.error()) {
        return (error->isWholeFile() ? "status: " : "throws: ") + error->reason();
    }
    std::ostringstream cells;
    for (const auto& layer : map->layers()) {
        for (const Cell& cell : cellsOf(layer)) cells << cell;
        cells << " | ";
    }
    return "cells: " + cells.str();
}

// Writes every "data" key as "d\u0061ta": the same key to the parser, but one that the reader
// does not take straight from the text, so the map is read the parser's own way. Both are
// 11 bytes, so byte offsets in error texts agree.
std::string withEscapedDataKeys(std::string text) {
    const std::string plain = "\"data\"     ";
    for (std::size_t at = text.find(plain); at != std::string::npos; at = text.find(plain, at + 1)) {
        text.replace(at, plain.size(), "\"d\\u0061ta\"");
    }
    return text;
}

TEST(TileData, CsvTakenStraightFromTheTextReadsAsTheParserReadsIt) {
    const std::string twelve = "1,2,3,4,5,6,7,8,1,2,3,4";
    const std::string chunk = R"({"x":X,"y":0,"width":2,"height":2,"data"     :D})";
    const auto chunks = [&](const std::string& first, const std::string& second) {
        std::string a = chunk, b = chunk;
        a.replace(a.find('X'), 1, "0").replace(a.find('D'), 1, first);
        b.replace(b.find('X'), 1, "1").replace(b.find('D'), 1, second);
        return tiled_test::mapText(R"({"name":"ground","type":"tilelayer","chunks":[)" + a + "," + b + "]}");
    };
    const auto layer = [](const std::string& members) { return tiled_test::mapText(tiled_test::groundLayer(members)); };
    const std::string cases[] = {
        layer(R"("data"     :[)" + twelve + "]"),
        layer(R"("data"     :[ 1, 2,)" "\n3,\r\n4,\t5 ,6,7,8,1,2,3,4 ])"),
        layer(R"("data"     :[4026531843,1073741825,0,0,0,0,0,0,0,0,0,2147483656])"),
        layer(R"("data"     :[4026531843,1073741825,0,0,0,0,0,0,0,0,0,4294967295])"),  // no such tile
        layer(R"("data"     :[1,2,-3,4,5,6,7,8,1,2,3,4])"),
        layer(R"("data"     :[1,2,3.0,4,5,6,7,8,1,2,3,4])"),
        layer(R"("data"     :[1,2,1e1,4,5,6,7,8,1,2,3,4])"),
        layer(R"("data"     :[1,2,4294967296,4,5,6,7,8,1,2,3,4])"),
        layer(R"("data"     :[1,2,12345678901,4,5,6,7,8,1,2,3,4])"),
        layer(R"("data"     :[1,2,[3],4,5,6,7,8,1,2,3,4])"),
        layer(R"("data"     :[1,2,3])"),
        layer(R"("data"     :[])"),
        layer(R"("data"     :[01,2,3,4,5,6,7,8,1,2,3,4])"),
        layer(R"("data"     :[1,2,,3,4,5,6,7,8,1,2,3,4])"),
        layer(R"("data"     :[1,2,3,4,5,6,7,8,1,2,3,4,])"),
        layer(R"("encoding":"base64","data"     :[)" + twelve + "]"),
        layer(R"("data"     :[)" + twelve + R"(], "extra":{"data"     :[5,6]})"),
        layer(R"("data"     :"1,2,3")"),
        tiled_test::mapText(tiled_test::groundLayer(R"("data"     :[)" + twelve + "]"),
                            tiled_test::kTerrainTileset.substr(0, tiled_test::kTerrainTileset.size() - 1) +
                                R"(,"properties":[{"name":"x","type":"string","value":"\"data\"     :[1]"}]})"),
        chunks("[1,0,2,0]", "[0,3,0,4]"),  // side by side
        chunks("[1,0,2,0]", "[0,3,4,0]"),  // the second chunk's left column lies on the first's right one
        chunks("[1,2,0,0]", "[0,3,0,4]"),  // two chunks fill cell (1, 0)
        layer(R"("data"     :[1,2,3,4,5,6,7,8,1,2,3,4)"),  // the text ends inside the array
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(outcomeOf(text), outcomeOf(withEscapedDataKeys(text)));
    }
    // The first case as the parser's own way reads it, so that both ways are known to read.
    EXPECT_EQ(outcomeOf(withEscapedDataKeys(cases[0])), outcomeOf(tiled_test::mapText(tiled_test::groundLayer(
                                                            R"("data":[)" + twelve + "]"))));
    EXPECT_NE(outcomeOf(cases[0]).find("cells: (0, 0: 1)(0, 1: 5)(0, 2: 1)(1, 0: 2)"), std::string::npos);
}

}  // namespace
