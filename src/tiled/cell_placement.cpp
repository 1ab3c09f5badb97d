// The map reader's last step, for both formats: blocks of global tile ids become each tile layer's
// cells, numbered in the map's tile list, with a text that names the first bad cell.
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

Reader::PlacedCells Reader::placeBlock(const detail::LayerParts& layer, CellBlock& block, const TileLookup& lookup,
                                       const Tile* const* tiles) {
    // The block's own ids, numbered where they lie, become the cells: its columns are runs whose
    // rows lie one block width apart.
    const CellCounts counts = numberTiles(layer, block, lookup);
    std::vector<detail::CellRun> runs;
    runs.reserve(std::size_t(block.height > 0 ? block.width : 0));
    for (int column = 0; column < block.width && block.height > 0; ++column) {
        runs.push_back({block.column + column, block.row, std::uint32_t(block.height), std::uint32_t(block.width),
                        std::size_t(column)});
    }
    return {TileCells(std::move(runs), std::move(block.gids.ids), tiles, counts.filled), counts.flipped};
}

Reader::PlacedCells Reader::placeChunks(const detail::LayerParts& layer, std::vector<CellBlock>& blocks,
                                        const TileLookup& lookup, const Tile* const* tiles) {
    std::size_t flipped = 0;
    for (CellBlock& block : blocks) {
        flipped += numberTiles(layer, block, lookup).flipped;
    }
    // One piece per column of each chunk, in column-major order; pieces of a column that share
    // rows are merged into one run, and a cell filled by two chunks is an error.
    struct Piece {
        int column, row, height;
        const std::uint32_t* ids;  ///< the piece's top cell
        std::size_t stride;        ///< from one row to the next
    };
    std::vector<Piece> pieces;
    for (const CellBlock& block : blocks) {
        for (int column = 0; column < block.width && block.height > 0; ++column) {
            pieces.push_back({block.column + column, block.row, block.height, block.gids.ids.get() + column,
                              std::size_t(block.width)});
        }
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.column != b.column ? a.column < b.column : a.row < b.row;
    });
    // The runs first, then their cells in one buffer.
    std::vector<detail::CellRun> runs;
    std::vector<std::pair<std::size_t, std::size_t>> merged;  // the pieces [first, last) of each run
    std::size_t total = 0;
    for (std::size_t first = 0; first < pieces.size();) {
        std::int64_t bottom = std::int64_t(pieces[first].row) + pieces[first].height;  // one past the run's last row
        std::size_t last = first + 1;
        for (; last < pieces.size() && pieces[last].column == pieces[first].column && pieces[last].row < bottom;
             ++last) {
            bottom = std::max(bottom, std::int64_t(pieces[last].row) + pieces[last].height);
        }
        const auto length = std::size_t(bottom - pieces[first].row);
        runs.push_back({pieces[first].column, pieces[first].row, std::uint32_t(length), 1, total});
        merged.emplace_back(first, last);
        total += length;
        first = last;
    }
    auto cells = std::make_unique<std::uint32_t[]>(total);
    std::size_t filled = 0;
    for (std::size_t r = 0; r < merged.size(); ++r) {
        const detail::CellRun& run = runs[r];
        std::uint32_t* out = cells.get() + run.first;
        std::int64_t clash = std::int64_t(run.row) + run.length;  // first row that two chunks fill
        for (std::size_t i = merged[r].first; i < merged[r].second; ++i) {
            const Piece& piece = pieces[i];
            for (int row = 0; row < piece.height; ++row) {
                const std::uint32_t number = piece.ids[std::size_t(row) * piece.stride];
                std::uint32_t& cell = out[std::size_t(piece.row - run.row + row)];
                if (number == 0) continue;
                if (cell != 0) clash = std::min(clash, std::int64_t(piece.row) + row);
                cell = number;
                ++filled;
            }
        }
        if (clash != std::int64_t(run.row) + run.length) {
            fail("Layer " + inQuotes(layer.name) + ": chunks overlap at cell " + cellText(run.column, clash));
        }
    }
    return {TileCells(std::move(runs), std::move(cells), tiles, filled), flipped};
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
        placed = draft.blocks.size() == 1 ? placeBlock(draft.parts, draft.blocks.front(), lookup, tiles)
                                          : placeChunks(draft.parts, draft.blocks, lookup, tiles);
        draft.blocks.clear();
    }
    return Layer(std::move(draft.parts), std::move(children), std::move(placed.cells), placed.flipped);
}

}  // namespace tiled
