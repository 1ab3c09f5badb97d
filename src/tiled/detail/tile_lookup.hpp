// Finds the tile that a global tile id shows: the tile set with the highest first gid at or
// below the id, then the tile with the id's offset from there. Real maps number their tile sets
// from 1 without big gaps, so all their ids usually fit one flat table, one load per cell.
#pragma once

#include "tiled/tiled.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace tiled {

class TileLookup {
public:
    explicit TileLookup(const std::vector<std::unique_ptr<Tileset>>& tilesets);

    // The tile shown for `gid` (flip flags already masked off), or null when no tile set has it.
    const Tile* find(std::uint32_t gid) const {
        return gid < table_.size() ? table_[gid] : (tableCoversAll_ ? nullptr : search(gid));
    }

    // The number of the tile shown for `gid` (flip flags masked off) in the map's tile list, or 0
    // when no tile set has it. Tiles must be numbered before the lookup is made.
    std::uint32_t numberFor(std::uint32_t gid) const {
        if (gid < numbers_.size()) return numbers_[gid];
        const Tile* tile = tableCoversAll_ ? nullptr : search(gid);
        return tile ? tile->number() : 0;
    }

    // The tile set whose range `gid` falls in, if any (it may still lack that tile).
    const Tileset* setFor(std::uint32_t gid) const;

private:
    const Tile* search(std::uint32_t gid) const;

    std::vector<const Tileset*> sets_;  ///< by first gid, ascending
    std::vector<const Tile*> table_;    ///< tile of every gid below its size, when the ids fit
    std::vector<std::uint32_t> numbers_;  ///< the same tiles' numbers, 0 where table_ has none
    bool tableCoversAll_ = false;       ///< no tile has a gid at or beyond the table's size
};

}  // namespace tiled
