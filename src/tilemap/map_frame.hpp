// The world rectangle that a picture of a whole map shows, framed as the Tiled editor frames it.
#pragma once

#include "engine/types.hpp"
#include "tiled/tiled.hpp"

namespace tilemap {

// What a picture of the whole map shows, in whole world pixels, and the view's middle that its
// parallax layers are drawn for.
struct MapFrame {
    long x = 0, y = 0, width = 1, height = 1;  ///< the world rectangle the picture shows
    engine::Vector2 viewMiddle;                ///< the view is centred on the map's middle
};

// The picture the editor's rasterizer makes of a map: the map's rectangle (for an infinite map,
// the 16 x 16 blocks of cells that hold tiles; one cell when none does), widened on each side by
// the farthest any layer is moved that way, parallax included as the game draws it with the view
// centred on the map. Its size may be any: whoever draws it bounds it.
MapFrame wholeMapFrame(const tiled::Map& map);

// The map's middle in world pixels, where the whole-map picture's view is centred.
engine::Vector2 mapMiddle(const tiled::Map& map);

// Whether any layer, or group, has a parallax factor other than 1.
bool usesParallax(const std::vector<tiled::Layer>& layers);

}  // namespace tilemap
