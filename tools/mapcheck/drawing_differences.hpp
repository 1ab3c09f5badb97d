// What the game draws differently from the editor in a map it accepts, under its own rules: it
// draws hidden layers, ignores opacity and tint, draws flipped cells unflipped, anchors tiles at
// the top-left of their cell where the editor anchors them at the bottom-left, and draws every
// map as orthogonal.
#pragma once

#include "tiled/tiled.hpp"

#include <string>
#include <vector>

namespace mapcheck {

// One text per difference, naming the layer or tile set and the number of cells it touches.
std::vector<std::string> drawingDifferences(const tiled::Map& map);

}  // namespace mapcheck
