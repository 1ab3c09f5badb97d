// What the tile map loads a picture as: the key it keeps it by, and the colour drawn clear in it
// as the engine takes it; the textures and the warnings' pictures are keyed alike.
#pragma once

#include <optional>
#include <string>

#include "engine/engine.hpp"
#include "engine/types.hpp"
#include "tiled/tiled.hpp"

namespace tilemap::detail {

// The key of a picture: its path as written, and the colour drawn clear in it, if any; the same
// picture may be keyed in one tile set and plain in another.
inline std::string textureKey(const std::string& image, std::optional<tiled::Rgb> transparent) {
    if (!transparent) return image;
    // A NUL never occurs in a path, and error texts that print the key stop at it.
    return image + '\0' + engine::textFormat("#%02x%02x%02x", transparent->r, transparent->g, transparent->b);
}

// The colour drawn clear in a picture, as the engine's decoders take it.
inline std::optional<engine::Color> engineColour(std::optional<tiled::Rgb> colour) {
    if (!colour) return std::nullopt;
    return engine::Color{colour->r, colour->g, colour->b, 255};
}

}  // namespace tilemap::detail
