// The map's pixels as a model: each tile and image the game draws, composited on the CPU, so that
// the map's warnings can count the pixels that each way of drawing otherwise changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/picture_pixels.hpp"
#include "engine/types.hpp"
#include "tiled/tiled.hpp"
#include "tilemap/detail/map_pictures.hpp"

namespace tilemap::detail {

// A rectangle of world pixels: [left, right) x [top, bottom).
struct PixelRect {
    long left = 0, top = 0, right = 0, bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }  ///< holds no pixel
    std::size_t area() const { return empty() ? 0 : std::size_t(right - left) * std::size_t(bottom - top); }
    PixelRect cut(const PixelRect& other) const;     ///< the part that `other` holds too
    PixelRect joined(const PixelRect& other) const;  ///< the smallest that holds both (an empty one adds nothing)
    PixelRect grown(long by) const { return {left - by, top - by, right + by, bottom + by}; }  ///< wider on each side
    bool holds(long x, long y) const { return x >= left && x < right && y >= top && y < bottom; }  ///< one pixel
};

// One draw of the map: a tile, an image layer's picture, or a repeating image layer's band.
struct Sprite {
    const engine::PicturePixels* picture = nullptr;  ///< null: pixels unknown, drawn as an opaque pattern
    const AlphaRows* runs = nullptr;                 ///< the picture's runs of pixels that show
    int sourceX = 0, sourceY = 0;                    ///< the part of the picture it draws: its top-left
    int width = 0, height = 0;                       ///< and its size
    long x = 0, y = 0;                        ///< its top-left in world pixels; for a band, where a copy starts
    bool repeatX = false, repeatY = false;    ///< a band: the picture repeats along these
    PixelRect band;                           ///< for a band, the area it fills
    std::uint32_t flips = 0;                  ///< flips applied (tiled::kFlipped...): none as the game draws
    std::uint32_t editorFlips = 0;            ///< the cell's flips, which the editor applies
    int editorDrop = 0;                       ///< how much lower the editor draws a tile, anchored at its cell's bottom
    std::uint8_t alpha = 255;                 ///< the opacity it is drawn with
    engine::Color tint{255, 255, 255, 255};   ///< the colour multiplied into it
    std::size_t layer = 0;                    ///< its layer's place in drawing order (leaf layers only)
    const tiled::Tileset* tileset = nullptr;  ///< a tile's set; null for an image layer

    PixelRect bounds() const;  ///< the pixels it may touch
};

// The pixels a count looks at: those at (originX + i * step, originY + j * step) for whole i and
// j. A step of 1 from the origin looks at every pixel; a larger one at one pixel in step x step.
struct SampleGrid {
    long originX = 0, originY = 0;  ///< a pixel the grid looks at
    long step = 1;                  ///< from one pixel looked at to the next, across and down

    // The grid's columns [left, right) and rows [top, bottom) that lie in `area`.
    PixelRect samplesOf(const PixelRect& area) const;
};

// Calls visit(strip) for strips of rows of `area`, each holding at most a few thousand of the
// grid's pixels, so that a strip's buffers stay in the cache; each strip is as small as the grid's
// pixels in it allow.
void forEachStrip(const PixelRect& area, const SampleGrid& grid, const std::function<void(const PixelRect&)>& visit);

// How many of the grid's pixels in `area` differ between `before` drawn over `beforeBackground`
// and `after` drawn over `afterBackground`.
std::size_t changedPixels(const std::vector<Sprite>& before, engine::Color beforeBackground,
                          const std::vector<Sprite>& after, engine::Color afterBackground, const PixelRect& area,
                          const SampleGrid& grid = {});

// Which of the grid's pixels the sprites draw on (alpha above 0): whether each leaf layer draws on
// any, and how many all together; of those, how many lie outside a given rectangle; and, when
// asked, where the background can show through.
struct Coverage {
    std::vector<bool> drawsAny;    ///< by leaf layer
    std::size_t drawn = 0;         ///< pixels any layer draws on
    std::size_t drawnOutside = 0;  ///< of those, outside `outside`
    PixelRect seeThrough;          ///< the smallest rectangle holding every pixel no opaque pixel covers
};
// Adds what `sprites` draw in `area` to `coverage`, whose drawsAny holds every sprite's layer.
void addCoverage(const std::vector<Sprite>& sprites, const PixelRect& area, const PixelRect& outside,
                 const SampleGrid& grid, bool findSeeThrough, Coverage& coverage);

// Whether the sprite draws on any pixel of `area`.
bool showsIn(const Sprite& sprite, const PixelRect& area);

}  // namespace tilemap::detail
