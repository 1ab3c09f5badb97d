// The one finisher, for maps read from either format: the map's tiles listed by number, each tile
// layer's blocks of global ids turned into tile numbers and laid out as its cells (a text naming
// the first cell whose gid is in no tile set), and the layers and the map made whole.
#pragma once

#include "tiled/detail/map_draft.hpp"
#include "tiled/tiled.hpp"

#include <memory>
#include <vector>

namespace tiled::detail {

// The map of `draft` with the layers left out in `skipped`, made in `into` (a map allocated before
// the document was read: one allocated after the document's big buffers keeps the allocator from
// reusing their pages in the next read, which doubles the page faults of reading maps one after
// another). The draft's blocks move into the layers' cells.
std::unique_ptr<Map> finishMap(MapDraft& draft, std::vector<SkippedLayer> skipped, std::unique_ptr<Map> into);

}  // namespace tiled::detail
