// What the map reader's fuzz targets demand of every read: a map whose cells show tiles of its own
// sets, column by column, or an error: a whole-file failure with its message, or bad content
// whose text starts with "ERROR: ". A failed demand aborts, which the fuzzer reports.
#pragma once

#include "tiled/tiled.hpp"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace fuzz_checks {

inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

inline bool ownsTileset(const tiled::Map& map, const tiled::Tileset& set) {
    for (const auto& own : map.tilesets()) {
        if (own.get() == &set) return true;
    }
    return false;
}

// What the game relies on: tiles of the map's own sets, cells column by column, each once.
inline void checkLayers(const tiled::Map& map, const std::vector<tiled::Layer>& layers) {
    for (const auto& layer : layers) {
        const std::vector<tiled::TileObject> objects(layer.tileObjects().begin(), layer.tileObjects().end());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            require(ownsTileset(map, objects[i].tile().tileset()));
            if (i > 0) {
                const auto& a = objects[i - 1];
                const auto& b = objects[i];
                require(a.column() < b.column() || (a.column() == b.column() && a.row() < b.row()));
            }
        }
        checkLayers(map, layer.layers());
    }
}

// A read as the game relies on it; `read` calls tiled::parse or tiled::parseText. Any other
// exception than the reader's own goes on, and the fuzzer reports it.
template <class Read>
void checkRead(Read&& read) {
    std::unique_ptr<tiled::Map> map;
    try {
        map = read();
    } catch (const tiled::ReadError& error) {
        const std::string message = error.what();
        require(error.isWholeFile() ? !error.reason().empty() : message.starts_with("ERROR: "));
        return;
    }
    checkLayers(*map, map->layers());
}

}  // namespace fuzz_checks
