// The map reader's last step, for both formats: blocks of global tile ids become each tile layer's
// cells, numbered in the map's tile list, with a text that names the first bad cell, and laid out
// by cell_layout.cpp.
#include "tiled/detail/reader.hpp"

#include "tiled/detail/reader_text.hpp"
#include "tiled/detail/tile_lookup.hpp"

#include <algorithm>

namespace tiled {
namespace {

using detail::cellText;
using detail::fail;
using detail::inQuotes;

}  // namespace

void Reader::failOnCell(const detail::LayerParts& layer, const CellBlock& block, const TileLookup& lookup, int column,
                        int row, std::uint32_t gid) {
    std::string text = "Layer " + inQuotes(layer.name) + block.where + ": cell " +
                       cellText(std::int64_t(block.column) + column, std::int64_t(block.row) + row) +
                       " holds tile id " + std::to_string(gid) + ", which belongs to no tile set";
    if (const Tileset* near = lookup.setFor(gid)) {
        text += " (tile set " + inQuotes(near->name()) + " starts at " + std::to_string(near->firstGid()) +
                " and has " + std::to_string(near->tiles().size()) + " tiles)";
    }
    fail(text);
}

// Strips of columns, read row by row, is the order in which a bad cell is looked for: the first
// one met in it is the one reported. Cells before `numbered` hold tile numbers already, all good.
constexpr std::size_t kReportingStripColumns = 128;

void Reader::failOnFirstBadCell(const detail::LayerParts& layer, const CellBlock& block, const TileLookup& lookup,
                                std::size_t numbered) {
    const std::uint32_t* ids = block.gids.ids.get();
    const auto width = std::size_t(block.width);
    const auto height = std::size_t(block.height);
    for (std::size_t first = 0; first < width; first += kReportingStripColumns) {
        const std::size_t last = std::min(width, first + kReportingStripColumns);
        for (std::size_t row = 0; row < height; ++row) {
            for (std::size_t column = first; column < last; ++column) {
                const std::size_t index = row * width + column;
                const std::uint32_t gid = ids[index] & ~kFlipFlags;
                if (index >= numbered && gid != 0 && lookup.numberFor(gid) == 0) {
                    failOnCell(layer, block, lookup, int(column), int(row), gid);
                }
            }
        }
    }
    fail("Layer " + inQuotes(layer.name) + block.where + " holds a tile id that belongs to no tile set");
}

Reader::CellCounts Reader::numberTiles(const detail::LayerParts& layer, CellBlock& block, const TileLookup& lookup) {
    std::uint32_t* ids = block.gids.ids.get();
    CellCounts counts;
    for (std::size_t i = 0; i < block.gids.count; ++i) {
        const std::uint32_t gid = ids[i] & ~kFlipFlags;
        const std::uint32_t number = gid == 0 ? 0 : lookup.numberFor(gid);
        if (gid != 0 && number == 0) {
            failOnFirstBadCell(layer, block, lookup, i);
        }
        counts.filled += number != 0;
        counts.flipped += number != 0 && (ids[i] & kFlipFlags) != 0;
        ids[i] = number == 0 ? 0 : number | (ids[i] & kFlipFlags);  // tile numbers stay below the flags
    }
    return counts;
}

Reader::PlacedCells Reader::placeBlocks(const detail::LayerParts& layer, std::vector<CellBlock>& blocks,
                                        const TileLookup& lookup, const Tile* const* tiles) {
    CellCounts counts;
    for (CellBlock& block : blocks) {
        const CellCounts numbered = numberTiles(layer, block, lookup);
        counts.filled += numbered.filled;
        counts.flipped += numbered.flipped;
    }
    return {detail::layOutCells(layer.name, blocks, tiles, counts.filled, runsPlaced_), counts.flipped};
}

void Reader::numberMapTiles(detail::MapParts& map) {
    map.tilesByNumber.assign(1, nullptr);
    for (const auto& tileset : map.tilesets) {
        for (const Tile& tile : tileset->tiles()) {
            map.tilesByNumber.push_back(&tile);
        }
    }
}

std::unique_ptr<Map> Reader::finishedMap() {
    numberMapTiles(map_);
    const TileLookup lookup(map_.tilesets);
    map_.layers = finishedLayers(layers_, lookup, map_.tilesByNumber.data());
    layers_.clear();
    // The cells point into the tile list, whose storage moves into the map with it.
    *result_ = Map(std::move(map_));
    return std::move(result_);
}

std::vector<Layer> Reader::finishedLayers(std::vector<LayerDraft>& drafts, const TileLookup& lookup,
                                          const Tile* const* tiles) {
    std::vector<Layer> layers;
    layers.reserve(drafts.size());
    for (LayerDraft& draft : drafts) {
        layers.push_back(finished(draft, lookup, tiles));
    }
    return layers;
}

Layer Reader::finished(LayerDraft& draft, const TileLookup& lookup, const Tile* const* tiles) {
    std::vector<Layer> children = finishedLayers(draft.layers, lookup, tiles);
    PlacedCells placed;
    if (draft.parts.type == LayerType::TileLayer) {
        placed = placeBlocks(draft.parts, draft.blocks, lookup, tiles);
        draft.blocks.clear();
    }
    return Layer(std::move(draft.parts), std::move(children), std::move(placed.cells), placed.flipped);
}

}  // namespace tiled
