// The animation clock of a loaded map: which frame each animated tile shows, played as the Tiled
// editor plays them.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "tiled/tiled.hpp"

// Every animated tile of a map on one clock, so that all cells of a tile stay in step. The clock
// starts at 0, where each animation shows its first frame.
class TileAnimations {
public:
    TileAnimations() = default;
    explicit TileAnimations(const tiled::Map& map);  ///< every animated tile of every set, at time 0

    void advance(std::chrono::microseconds step);              ///< moves the clock on
    std::chrono::microseconds elapsed() const { return elapsed_; }  ///< time since the clock started
    const tiled::Tile& shown(const tiled::Tile& tile) const;   ///< the frame's tile now; `tile` when still

private:
    // The frames shown now for one tile set with animations, by the tile's place in its tiles():
    // drawing looks each cell up, so this is an index, not a search.
    struct SetFrames {
        const tiled::Tileset* tileset = nullptr;
        std::vector<const tiled::Tile*> shown;  ///< per tile of the set; the tile itself when still
        std::vector<std::size_t> animated;      ///< places of the animated tiles
    };

    std::vector<SetFrames> sets_;  ///< only the sets that have animated tiles
    std::chrono::microseconds elapsed_{0};
};

// Which of `frames` is shown `elapsed` after the start. A frame is left once the time spent on it
// exceeds its duration, so at exactly its duration it still shows; a frame of 0 ms is never left.
std::size_t animationFrameAt(const std::vector<tiled::AnimationFrame>& frames, std::chrono::microseconds elapsed);
