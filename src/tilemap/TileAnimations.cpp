// Tile animations: the shared clock and the frame it selects.
#include "tilemap/TileAnimations.hpp"

#include <utility>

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
        const auto& tiles = tileset->tiles();
        SetFrames frames{tileset.get(), {}, {}};
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            frames.shown.push_back(&tiles[i]);
            if (tiles[i].animation().empty()) continue;
            frames.animated.push_back(i);
            frames.shown[i] = &frameTile(tiles[i], 0);
        }
        if (!frames.animated.empty()) sets_.push_back(std::move(frames));
    }
}

void TileAnimations::advance(std::chrono::microseconds step) {
    if (step.count() <= 0) return;
    elapsed_ += step;
    for (SetFrames& set : sets_) {
        for (const std::size_t i : set.animated) {
            const tiled::Tile& tile = set.tileset->tiles()[i];
            set.shown[i] = &frameTile(tile, animationFrameAt(tile.animation(), elapsed_));
        }
    }
}

const tiled::Tile& TileAnimations::shown(const tiled::Tile& tile) const {
    if (tile.animation().empty()) return tile;
    for (const SetFrames& set : sets_) {
        if (set.tileset == &tile.tileset())
            return *set.shown[static_cast<std::size_t>(&tile - set.tileset->tiles().data())];
    }
    return tile;
}
