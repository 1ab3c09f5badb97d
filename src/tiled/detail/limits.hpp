// The map reader's limits: far above what any real level needs, they keep a small hostile file
// from costing gigabytes of memory or a stack deeper than the program has.
#pragma once

#include <cstddef>

namespace tiled::detail {

// How deep a document's elements (XML) or objects and arrays (JSON) may nest. Reading a map, and
// every walk through its groups of layers, goes down one call per level, so the nesting must be
// bounded before any of it runs. JSON's parser stops at the same depth.
constexpr int kMaxNesting = 1024;

}  // namespace tiled::detail
