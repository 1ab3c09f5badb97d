// Counting pixels of a map's picture within a budget: every pixel of the parts that can differ
// while they are few enough, one in a grid past that, and each figure saying how it was reached.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "tiled/tiled.hpp"
#include "tilemap/detail/map_pixels.hpp"

namespace tilemap::detail {

// Pixels a count looks at, at most: past this a count looks at one pixel in a grid, so that a
// figure costs about as much on a map of any size. It is some six of the game's frames, more than
// the whole picture of the game's own level holds, which is thus counted pixel by pixel.
constexpr std::size_t kCountedPixels = std::size_t(1) << 23;

// The parts of the world that a difference can change: the blocks of the map's picture that the
// sprites it changes reach, so that a change here and one far off cost what they hold, not the
// rectangle between them.
class Footprint {
public:
    explicit Footprint(const PixelRect& area);  ///< in `area`, the whole map's picture; nothing yet
    void add(const PixelRect& part);            ///< a part that may change
    // The parts that lie in one of `a` and `b` but not in both: where a band grown from one to the
    // other draws otherwise, its pixels in both being the same.
    void addEitherNotBoth(const PixelRect& a, const PixelRect& b);
    std::vector<PixelRect> parts() const;  ///< the blocks added, as few rectangles, within the area

private:
    PixelRect area_;
    long side_ = 1;                ///< a block's side, in pixels
    long columns_ = 0, rows_ = 0;  ///< blocks across and down
    std::vector<bool> marked_;     ///< by block, row by row
};

// A figure of pixels and how it was reached.
struct PixelCount {
    enum class Method {
        Every,    ///< every pixel counted: the figures are exact
        Sampled,  ///< one pixel in step x step counted, the figures scaled up: about so many
        Partly,   ///< the sample found none, every pixel counted up to the budget: at least so many
    };
    std::size_t found = 0;         ///< the pixels counted
    std::size_t foundOutside = 0;  ///< of those, the ones outside a rectangle the count was given
    Method method = Method::Every;
    long step = 1;             ///< for Sampled, the grid's step
    std::size_t lookedAt = 0;  ///< for Partly, the pixels looked at
};

// What a count finds in one strip, among the grid's pixels there.
struct StripTally {
    std::size_t found = 0, foundOutside = 0;  ///< as in PixelCount
};
using StripCount = std::function<StripTally(const PixelRect& strip, const SampleGrid& grid)>;

// Counts over `parts` (that do not overlap) what `count` finds, strip by strip: every pixel when
// they hold at most kCountedPixels, else one in a grid whose step shares no factor with the map's
// `cell` size (so that the pixels looked at fall on every place in a cell alike); where the grid
// finds nothing, every pixel up to the budget.
PixelCount countPixels(const std::vector<PixelRect>& parts, tiled::Vec2i cell, const StripCount& count);

}  // namespace tilemap::detail
