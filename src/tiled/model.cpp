// The model classes made whole from their finished parts.
#include "tiled/tiled.hpp"

#include <algorithm>

namespace tiled {

// Builds a tile set's tiles, each pointing back at the set, then finds one by local id, by
// position first and by binary search otherwise, which needs the tiles in id order.
Tileset::Tileset(detail::TilesetParts parts, std::vector<detail::TileParts> tiles, std::uint32_t firstNumber)
    : parts_(std::move(parts)) {
    tiles_.reserve(tiles.size());
    for (detail::TileParts& tile : tiles) {
        tiles_.emplace_back(std::move(tile), *this, firstNumber + std::uint32_t(tiles_.size()));
    }
}

const Tile* Tileset::tile(std::uint32_t id) const {
    // Hits when no id is skipped; with ids 0, 1, 5, id 5 goes to the search.
    if (id < tiles_.size() && tiles_[id].id() == id) {
        return &tiles_[id];
    }
    auto found = std::lower_bound(tiles_.begin(), tiles_.end(), id,
                                  [](const Tile& t, std::uint32_t wanted) { return t.id() < wanted; });
    return found != tiles_.end() && found->id() == id ? &*found : nullptr;
}

}  // namespace tiled
