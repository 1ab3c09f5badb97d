// The global tile id table: from an id to its tile set and tile.
#include "tiled/detail/tile_lookup.hpp"

#include <algorithm>

namespace tiled {
namespace {

// Largest flat table worth building (entries); 4 Mi pointers is 32 MiB, far above real maps.
constexpr std::uint64_t kMaxTableSize = std::uint64_t(1) << 22;

// One past the highest gid that `set` can show.
std::uint64_t endOf(const Tileset& set) {
    const auto& tiles = set.tiles();
    return tiles.empty() ? set.firstGid() : std::uint64_t(set.firstGid()) + tiles.back().id() + 1;
}

}  // namespace

TileLookup::TileLookup(const std::vector<std::unique_ptr<Tileset>>& tilesets) {
    for (const auto& tileset : tilesets) {
        sets_.push_back(tileset.get());
    }
    std::sort(sets_.begin(), sets_.end(),
              [](const Tileset* a, const Tileset* b) { return a->firstGid() < b->firstGid(); });
    std::uint64_t end = 0;
    for (const Tileset* set : sets_) {
        end = std::max(end, endOf(*set));
    }
    if (end > kMaxTableSize) {
        return;
    }
    table_.assign(std::size_t(end), nullptr);
    for (std::size_t i = 0; i < sets_.size(); ++i) {
        // A set owns its gids only up to the next set's first gid.
        const std::uint64_t limit = i + 1 < sets_.size() ? sets_[i + 1]->firstGid() : end;
        for (const Tile& tile : sets_[i]->tiles()) {
            const std::uint64_t gid = std::uint64_t(sets_[i]->firstGid()) + tile.id();
            if (gid < limit) {
                table_[std::size_t(gid)] = &tile;
            }
        }
    }
    numbers_.assign(table_.size(), 0);
    for (std::size_t gid = 0; gid < table_.size(); ++gid) {
        numbers_[gid] = table_[gid] ? table_[gid]->number() : 0;
    }
    tableCoversAll_ = true;
}

const Tileset* TileLookup::setFor(std::uint32_t gid) const {
    auto after = std::upper_bound(sets_.begin(), sets_.end(), gid,
                                  [](std::uint32_t g, const Tileset* s) { return g < s->firstGid(); });
    return after == sets_.begin() ? nullptr : *(after - 1);
}

const Tile* TileLookup::search(std::uint32_t gid) const {
    const Tileset* set = setFor(gid);
    return set ? set->tile(gid - set->firstGid()) : nullptr;
}

}  // namespace tiled
