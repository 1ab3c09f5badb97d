// The map reader's own limits, beside the public ones of tiled.hpp: far above what any real level
// needs, they keep a small hostile file from costing gigabytes of memory.
#pragma once

#include <cstddef>

namespace tiled::detail {

// Runs of rows that a map's tile layers may be cut into (24 bytes each). A layer's grid is one
// run, and so is each chunk where chunks keep to a grid as the editor writes them; only chunks
// staggered across each other's columns make more.
constexpr std::size_t kMaxCellRunsPerMap = std::size_t(1) << 21;

// Bytes that the list of layers left out of a map (ReadOptions::skipUndrawable) may take: each
// names the groups it sits in, so that a deep nest of groups around many left-out layers would
// otherwise cost their names' length times the layers.
constexpr std::size_t kMaxSkippedLayerBytes = std::size_t(16) << 20;

}  // namespace tiled::detail
