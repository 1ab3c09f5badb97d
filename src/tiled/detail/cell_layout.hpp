// Blocks of decoded tile ids, as both formats' readers leave them (a layer's whole grid, or its
// chunks), and how a tile layer's blocks are laid out as its cells.
#pragma once

#include "tiled/detail/tile_data.hpp"
#include "tiled/tiled.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace tiled::detail {

// Decoded global ids of one rectangle of cells: a finite layer's data, or one chunk.
struct CellBlock {
    int column = 0, row = 0;    ///< map-wide cell of the block's top-left corner
    int width = 0, height = 0;  ///< in cells
    GidBuffer gids;             ///< width * height ids, row by row; tile numbers once numbered
    std::string where;          ///< ", chunk at (x, y)" for chunks, for error texts
};

// The cells of the tile layer `layerName` made of `blocks`, whose ids are tile numbers by now, of
// `tiles` (the map's tiles by number); `filled` of them are not empty. The columns are cut into
// bands where the same blocks lie, each crossed by a run of rows per block, which points into the
// block's own ids; only blocks that share rows in a band are copied, merged into one run. Fails
// ("chunks overlap") where two blocks fill the same cell, and when the runs of the whole map,
// counted in `runsInMap`, pass kMaxCellRunsPerMap. The blocks' ids move into the cells.
TileCells layOutCells(const std::string& layerName, std::vector<CellBlock>& blocks, const Tile* const* tiles,
                      std::size_t filled, std::size_t& runsInMap);

}  // namespace tiled::detail
