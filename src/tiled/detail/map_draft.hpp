// What both formats' readers fill in, the same way from JSON or XML, and what the one finisher
// makes the map of: its own values and finished tile sets, and its layers as drafts whose cells
// are still global tile ids.
#pragma once

#include "tiled/detail/cell_layout.hpp"
#include "tiled/tiled.hpp"

#include <vector>

namespace tiled::detail {

// A layer as read, made whole once the tile sets are known and the document is gone.
struct LayerDraft {
    LayerParts parts;                ///< its own values
    std::vector<LayerDraft> layers;  ///< a group's children, in order
    std::vector<CellBlock> blocks;   ///< a tile layer's data, or its chunks in file order
};

// A map as read: all but its layers finished, its tile sets among them.
struct MapDraft {
    MapParts parts;                  ///< the map's own values, tile sets and skipped layers; no layers yet
    std::vector<LayerDraft> layers;  ///< its top-level layers, in file order
};

// A tile set being read: its own values, and its tiles as described so far.
struct TilesetDraft {
    TilesetParts parts;            ///< its own values
    std::vector<TileParts> tiles;  ///< in id order once described
};

}  // namespace tiled::detail
