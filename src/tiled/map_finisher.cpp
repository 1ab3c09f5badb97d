// The map reader's last step, for both formats: blocks of global tile ids become each tile layer's
// cells, numbered in the map's tile list, with a text that names the first bad cell, laid out by
// cell_layout.cpp; then the layers and the map are made whole.
#include "tiled/detail/map_finisher.hpp"

#include "tiled/detail/reader_text.hpp"
#include "tiled/detail/tile_lookup.hpp"

#include <algorithm>

namespace tiled::detail {
namespace {

// Strips of columns, read row by row, is the order in which a bad cell is looked for: the first
// one met in it is the one reported.
constexpr std::size_t kReportingStripColumns = 128;

// How many cells of a block show a tile, and how many of those carry flip flags.
struct CellCounts {
    std::size_t filled = 0;   ///< cells that are not empty
    std::size_t flipped = 0;  ///< of those, cells whose gid has flip flags
};

class Finisher {
public:
    // Finishing the layers of a map whose tiles are listed by number in `tiles` and found by gid in `lookup`.
    Finisher(const TileLookup& lookup, const Tile* const* tiles) : lookup_(lookup), tiles_(tiles) {}

    // The layers made whole, in order, their tile layers' cells placed.
    std::vector<Layer> layers(std::vector<LayerDraft>& drafts) {
        std::vector<Layer> layers;
        layers.reserve(drafts.size());
        for (LayerDraft& draft : drafts) layers.push_back(layer(draft));
        return layers;
    }

private:
    Layer layer(LayerDraft& draft) {
        std::vector<Layer> children = layers(draft.layers);
        CellCounts counts;
        TileCells cells;
        if (draft.parts.type == LayerType::TileLayer) {
            for (CellBlock& block : draft.blocks) {
                const CellCounts numbered = numberTiles(draft.parts, block);
                counts.filled += numbered.filled;
                counts.flipped += numbered.flipped;
            }
            cells = layOutCells(draft.parts.name, draft.blocks, tiles_, counts.filled, runsPlaced_);
            draft.blocks.clear();
        }
        return Layer(std::move(draft.parts), std::move(children), std::move(cells), counts.flipped);
    }

    // Turns a block's gids into tile numbers where they lie, each with its gid's flip flags above it.
    CellCounts numberTiles(const LayerParts& layer, CellBlock& block) const {
        std::uint32_t* ids = block.gids.ids.get();
        CellCounts counts;
        for (std::size_t i = 0; i < block.gids.count; ++i) {
            const std::uint32_t gid = ids[i] & ~kCellFlags;
            const std::uint32_t number = gid == 0 ? 0 : lookup_.numberFor(gid);
            if (gid != 0 && number == 0) {
                failOnFirstBadCell(layer, block, i);
            }
            counts.filled += number != 0;
            counts.flipped += number != 0 && (ids[i] & kCellFlags) != 0;
            ids[i] = number == 0 ? 0 : number | (ids[i] & kCellFlags);  // tile numbers stay below the flags
        }
        return counts;
    }

    // The first gid of no tile set, in the reporting order; cells before `numbered` hold tile
    // numbers already, all good.
    [[noreturn]] void failOnFirstBadCell(const LayerParts& layer, const CellBlock& block, std::size_t numbered) const {
        const std::uint32_t* ids = block.gids.ids.get();
        const auto width = std::size_t(block.width);
        const auto height = std::size_t(block.height);
        for (std::size_t first = 0; first < width; first += kReportingStripColumns) {
            const std::size_t last = std::min(width, first + kReportingStripColumns);
            for (std::size_t row = 0; row < height; ++row) {
                for (std::size_t column = first; column < last; ++column) {
                    const std::size_t index = row * width + column;
                    const std::uint32_t gid = ids[index] & ~kCellFlags;
                    if (index >= numbered && gid != 0 && lookup_.numberFor(gid) == 0) {
                        failOnCell(layer, block, int(column), int(row), gid);
                    }
                }
            }
        }
        fail("Layer " + inQuotes(layer.name) + block.where + " holds a tile id that belongs to no tile set");
    }

    [[noreturn]] void failOnCell(const LayerParts& layer, const CellBlock& block, int column, int row,
                                 std::uint32_t gid) const {
        std::string text = "Layer " + inQuotes(layer.name) + block.where + ": cell " +
                           cellText(std::int64_t(block.column) + column, std::int64_t(block.row) + row) +
                           " holds tile id " + std::to_string(gid) + ", which belongs to no tile set";
        if (const Tileset* near = lookup_.setFor(gid)) {
            text += " (tile set " + inQuotes(near->name()) + " starts at " + std::to_string(near->firstGid()) +
                    " and has " + std::to_string(near->tiles().size()) + " tiles)";
        }
        fail(text);
    }

    const TileLookup& lookup_;
    const Tile* const* tiles_;
    std::size_t runsPlaced_ = 0;  ///< runs of cells of all layers so far, against the map's cap
};

// Every tile of the map by its number in the map's tile list; 0 is the empty cell.
std::vector<const Tile*> tilesByNumber(const std::vector<std::unique_ptr<Tileset>>& tilesets) {
    std::vector<const Tile*> tiles(1, nullptr);
    for (const auto& tileset : tilesets) {
        for (const Tile& tile : tileset->tiles()) tiles.push_back(&tile);
    }
    return tiles;
}

}  // namespace

std::unique_ptr<Map> finishMap(MapDraft& draft, std::vector<SkippedLayer> skipped, std::unique_ptr<Map> into) {
    MapParts& map = draft.parts;
    map.tilesByNumber = tilesByNumber(map.tilesets);
    map.skippedLayers = std::move(skipped);
    const TileLookup lookup(map.tilesets);
    map.layers = Finisher(lookup, map.tilesByNumber.data()).layers(draft.layers);
    draft.layers.clear();
    // The cells point into the tile list, whose storage moves into the map with it.
    *into = Map(std::move(map));
    return into;
}

}  // namespace tiled::detail
