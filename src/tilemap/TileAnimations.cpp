// Tile animations: the shared clock and the frame it selects.
#include "tilemap/TileAnimations.hpp"

namespace {

// The tile a frame shows; a frame naming a tile its set lacks leaves the animated tile itself.
const tiled::Tile& frameTile(const tiled::Tile& tile, std::size_t frame) {
    const tiled::Tile* shown = tile.tileset().tile(tile.animation()[frame].tileId);
    return shown != nullptr ? *shown : tile;
}

std::chrono::microseconds durationOf(const tiled::AnimationFrame& frame) {
    return std::chrono::milliseconds(frame.durationMs);
}

}  // namespace

std::size_t animationFrameAt(const std::vector<tiled::AnimationFrame>& frames, std::chrono::microseconds elapsed) {
    if (frames.empty() || elapsed.count() <= 0) return 0;
    std::chrono::microseconds cycle{0};
    bool holds = false;  // a 0 ms frame, once reached, stays
    for (const auto& frame : frames) {
        if (frame.durationMs <= 0) {
            holds = true;
            break;
        }
        cycle += durationOf(frame);
    }
    // Whole cycles return to the first frame; what is left lies in (0, cycle], as the walk below needs.
    std::chrono::microseconds left = elapsed;
    if (!holds && left > cycle) left = (left - std::chrono::microseconds(1)) % cycle + std::chrono::microseconds(1);
    std::size_t index = 0;
    while (frames[index].durationMs > 0 && left > durationOf(frames[index])) {
        left -= durationOf(frames[index]);
        index = (index + 1) % frames.size();
    }
    return index;
}

TileAnimations::TileAnimations(const tiled::Map& map) {
    for (const auto& tileset : map.tilesets()) {
        for (const auto& tile : tileset->tiles()) {
            if (!tile.animation().empty()) shown_[&tile] = &frameTile(tile, 0);
        }
    }
}

void TileAnimations::advance(std::chrono::microseconds step) {
    if (step.count() <= 0) return;
    elapsed_ += step;
    bool changed = false;
    for (auto& [tile, shown] : shown_) {
        const tiled::Tile* now = &frameTile(*tile, animationFrameAt(tile->animation(), elapsed_));
        changed |= now != shown;
        shown = now;
    }
    if (changed) ++stamp_;
}

const tiled::Tile& TileAnimations::shown(const tiled::Tile& tile) const {
    if (tile.animation().empty()) return tile;
    const auto found = shown_.find(&tile);
    return found != shown_.end() ? *found->second : tile;
}
