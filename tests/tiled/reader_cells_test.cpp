// A tile layer's cells seen three ways, walked in order, looked up one by one and visited within a
// window, agree with the blocks they were read from, however the blocks lie: one grid wide or tall,
// chunks on a grid, staggered, far apart, or sharing rows where one of them is empty.
#include "reader_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using tiled_test::Cell;

// A rectangle of cells as a map writes it, its gids row by row.
struct Block {
    int x, y, width, height;
    std::vector<unsigned> gids;
};

// A block whose cells show the terrain set's eight tiles in a pattern, every third cell empty.
Block patterned(int x, int y, int width, int height) {
    Block block{x, y, width, height, {}};
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const long long mix = (long long)(x + column) * 7 + (long long)(y + row) * 3;
            block.gids.push_back(
                (static_cast<long long>(x) + column + y + row) % 3 == 0 ? 0u : unsigned(((mix % 8) + 8) % 8 + 1));
        }
    }
    return block;
}

// A block of one gid; 0 leaves it empty.
Block filled(int x, int y, int width, int height, unsigned gid) {
    return {x, y, width, height, std::vector<unsigned>(std::size_t(width) * std::size_t(height), gid)};
}

struct LayoutCase {
    const char* name;
    std::vector<Block> blocks;  ///< one is written as a finite layer's data, more as chunks
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

std::string csv(const std::vector<unsigned>& gids) {
    std::string text;
    for (const unsigned gid : gids) text += (text.empty() ? "" : ",") + std::to_string(gid);
    return "[" + text + "]";
}

std::string layerText(const std::vector<Block>& blocks) {
    if (blocks.size() == 1 && blocks[0].x == 0 && blocks[0].y == 0) {
        return R"({"name":"ground","type":"tilelayer","width":)" + std::to_string(blocks[0].width) + R"(,"height":)" +
               std::to_string(blocks[0].height) + R"(,"data":)" + csv(blocks[0].gids) + "}";
    }
    std::string chunks;
    for (const Block& b : blocks) {
        chunks += std::string(chunks.empty() ? "" : ",") + R"({"x":)" + std::to_string(b.x) + R"(,"y":)" +
                  std::to_string(b.y) + R"(,"width":)" + std::to_string(b.width) + R"(,"height":)" +
                  std::to_string(b.height) + R"(,"data":)" + csv(b.gids) + "}";
    }
    return R"({"name":"ground","type":"tilelayer","chunks":[)" + chunks + "]}";
}

// Every non-empty cell of the blocks, by (column, row); where blocks overlap, the empty cells give way.
std::map<std::pair<int, int>, unsigned> expectedCells(const std::vector<Block>& blocks) {
    std::map<std::pair<int, int>, unsigned> cells;
    for (const Block& b : blocks) {
        for (int row = 0; row < b.height; ++row) {
            for (int column = 0; column < b.width; ++column) {
                const unsigned gid = b.gids[std::size_t(row) * std::size_t(b.width) + std::size_t(column)];
                if (gid != 0) cells[{b.x + column, b.y + row}] = gid;
            }
        }
    }
    return cells;
}

unsigned gidOf(const tiled::Tile& tile) { return tile.tileset().firstGid() + tile.id(); }

class CellLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(CellLayout, WalkLookUpAndWindowAgreeWithTheBlocks) {
    const auto map = tiled_test::readText(tiled_test::mapText(layerText(GetParam().blocks)), {});
    ASSERT_TRUE(map.ok()) << map.error()->what();
    const tiled::TileCells& cells = map->layers().at(0).tileObjects();
    const auto expected = expectedCells(GetParam().blocks);
    std::vector<Cell> inOrder;  // std::map orders by column, then row: column-major
    for (const auto& [place, gid] : expected) inOrder.push_back({place.first, place.second, gid});
    EXPECT_EQ(tiled_test::cellsOf(map->layers()[0]), inOrder);
    EXPECT_EQ(cells.size(), inOrder.size());

    // Every cell of each block, and the ring of cells around it, looked up one by one.
    for (const Block& b : GetParam().blocks) {
        for (long long column = (long long)b.x - 1; column <= (long long)b.x + b.width; ++column) {
            for (long long row = (long long)b.y - 1; row <= (long long)b.y + b.height; ++row) {
                if (column < INT_MIN || column > INT_MAX || row < INT_MIN || row > INT_MAX) continue;
                const auto found = expected.find({int(column), int(row)});
                const tiled::Tile* tile = cells.at(int(column), int(row));
                ASSERT_EQ(tile ? gidOf(*tile) : 0u, found == expected.end() ? 0u : found->second)
                    << "at (" << column << ", " << row << ")";
            }
        }
    }

    // Windows over the middle of the cells, a single column and row, and everything.
    const auto [left, right] = std::minmax_element(inOrder.begin(), inOrder.end(),
                                                   [](const Cell& a, const Cell& b) { return a.column < b.column; });
    const auto [top, bottom] =
        std::minmax_element(inOrder.begin(), inOrder.end(), [](const Cell& a, const Cell& b) { return a.row < b.row; });
    const int midColumn = int((left->column + (long long)right->column) / 2);
    const int midRow = int((top->row + (long long)bottom->row) / 2);
    const int windows[][4] = {{INT_MIN, INT_MAX, INT_MIN, INT_MAX},
                              {midColumn - 2, midColumn + 3, midRow - 1, midRow + 2},
                              {midColumn, midColumn, INT_MIN, INT_MAX},
                              {INT_MIN, INT_MAX, midRow, midRow}};
    for (const auto& window : windows) {
        SCOPED_TRACE(testing::Message() << "window " << window[0] << ".." << window[1] << " x " << window[2] << ".."
                                        << window[3]);
        std::vector<Cell> within;
        for (const Cell& c : inOrder) {
            if (c.column >= window[0] && c.column <= window[1] && c.row >= window[2] && c.row <= window[3]) {
                within.push_back(c);
            }
        }
        std::vector<Cell> visited;
        cells.forEachIn(window[0], window[1], window[2], window[3], [&](const tiled::TileObject& object) {
            visited.push_back({object.column(), object.row(), gidOf(object.tile())});
        });
        EXPECT_EQ(visited, within);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CellLayout,
    testing::Values(
        LayoutCase{"WideGrid", {patterned(0, 0, 97, 2)}}, LayoutCase{"TallGrid", {patterned(0, 0, 2, 97)}},
        LayoutCase{"ChunksOnAGrid",
                   {patterned(0, 0, 4, 4), patterned(4, 0, 4, 4), patterned(0, 4, 4, 4), patterned(8, 4, 4, 4),
                    patterned(-4, -4, 4, 4)}},
        LayoutCase{"StaggeredChunks",
                   {patterned(0, 0, 5, 2), patterned(2, 2, 5, 3), patterned(4, -3, 2, 2), patterned(-1, 5, 9, 1)}},
        LayoutCase{"ChunksFarApart", {patterned(-1000000, 5, 3, 2), patterned(1000000, -7, 2, 3)}},
        LayoutCase{"ChunksAtTheEdgesOfTheCellNumbers",
                   {patterned(INT_MIN, INT_MIN, 2, 2), patterned(INT_MAX - 2, INT_MAX - 2, 2, 2)}},
        // Where two chunks share rows, one of them is empty there: each cell is filled once.
        LayoutCase{"ChunksSharingRowsWhereOneIsEmpty",
                   {filled(0, 0, 4, 4, 3), filled(2, 2, 4, 4, 0), filled(4, 4, 2, 2, 5), filled(0, 4, 4, 1, 7)}},
        LayoutCase{"EmptyChunksBetweenFullOnes",
                   {patterned(0, 0, 3, 3), filled(0, 3, 3, 3, 0), patterned(0, 6, 3, 3)}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
