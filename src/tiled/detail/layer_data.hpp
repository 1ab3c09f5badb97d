// Steps of a tile layer's data that both formats share: how it is written, whether a chunk stays
// within the cell numbers, and whether its ids fill its cells. `owner` names the layer, or the
// chunk, in error texts.
#pragma once

#include "tiled/detail/cell_layout.hpp"
#include "tiled/detail/tile_data.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace tiled::detail {

// How a tile layer's data is written: CSV (a JSON array, or text in XML) or base64 text, maybe compressed.
struct DataFormat {
    bool base64 = false;                          ///< "encoding": "base64"; else CSV
    Compression compression = Compression::None;  ///< under the base64 text
    bool xmlTiles = false;                        ///< TMX data as <tile gid="..."> elements
};

// The compression named under tile data, which only base64 text may have.
Compression dataCompression(std::string_view compression, bool base64, const std::string& owner);
// Fails unless a chunk's cells all have cell numbers.
void checkChunkReach(const CellBlock& chunk, const std::string& owner);
// Fails unless `found` ids fill the block's cells; a decoder that stops one past them
// (`stopsPastCells`) cannot tell how many more there are.
void checkIdCount(const std::string& owner, const CellBlock& block, std::size_t found, bool stopsPastCells);

}  // namespace tiled::detail
