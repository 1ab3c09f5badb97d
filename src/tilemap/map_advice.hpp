// The map checker's words for the layers the game cannot draw, which the game adds to its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/error.hpp"
#include "tiled/tiled.hpp"

namespace tilemap {

// A layer as the checker names it: "object layer 'spawns' (id 3, in group 'outer' > 'inner')".
std::string layerNameOf(const tiled::SkippedLayer& layer);

// The layer named, and what to do about it: "...: the game draws no object layers, so move it out
// of this map, or delete it", or "...: names no image, so the game cannot draw it; choose its
// image, or delete the layer".
std::string adviceFor(const tiled::SkippedLayer& layer);

// The layers of a map read whole that the game cannot draw, as the reader's skipUndrawable lists
// them: object layers, and image layers that name no image, in the map's order.
std::vector<tiled::SkippedLayer> undrawableLayersOf(const tiled::Map& map);

// adviceFor each of undrawableLayersOf(map).
std::vector<std::string> adviceFor(const tiled::Map& map);

// The checker's words that a failure to load a map carries beside the game's own text, one line
// for each layer the game cannot draw; the error screen and the watch's banner show them.
class MapAdvice {
public:
    explicit MapAdvice(std::vector<std::string> lines) : lines_(std::move(lines)) {}  ///< the lines to add
    virtual ~MapAdvice() = default;
    MapAdvice(const MapAdvice&) = default;
    MapAdvice& operator=(const MapAdvice&) = default;
    const std::vector<std::string>& advice() const noexcept { return lines_; }  ///< empty when there are none

private:
    std::vector<std::string> lines_;
};

// An image of a map that could not be loaded (engine::EngineError's text and reason), when the
// map has layers the game cannot draw, such as an image layer that names no image.
class MapImageError : public engine::EngineError, public MapAdvice {
public:
    MapImageError(const engine::EngineError& error, std::vector<std::string> advice)  ///< the error, with the words
        : engine::EngineError(error), MapAdvice(std::move(advice)) {}
};

}  // namespace tilemap
