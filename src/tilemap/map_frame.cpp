// Framing a whole map as the editor's rasterizer frames it, parallax drawn as the game draws it.
#include "tilemap/map_frame.hpp"

#include <algorithm>
#include <cmath>

namespace tilemap {
namespace {

// How far layers are pushed past each side of the map, in whole pixels.
struct OffsetMargins {
    long left = 0, top = 0, right = 0, bottom = 0;
};

// What moves a layer in the picture: its offsets, and the parallax shift the game gives it when
// the view's middle is `viewMiddle` (the game's rule: each layer, groups included, moves by
// (1 - its factor) times the way from the parallax origin to the view's middle).
struct LayerShift {
    tiled::Vec2f parallaxOrigin;
    engine::Vector2 viewMiddle;
};

// How many whole pixels a move of `shift` reaches past an edge. A parallax factor such as 0.2
// is not exact in a float, so a layer that parallax brings back to the edge lands a hair beyond
// it, which is no pixel.
long wholePixelsBeyond(double shift) {
    constexpr double kHair = 1e-3;
    return long(std::ceil(shift - kHair));
}

void widenByLayers(const std::vector<tiled::Layer>& layers, double parentX, double parentY, const LayerShift& shift,
                   OffsetMargins& margins) {
    for (const auto& layer : layers) {
        const double x = parentX + layer.offset().x +
                         (1.0 - layer.parallax().x) * (double(shift.viewMiddle.x) - shift.parallaxOrigin.x);
        const double y = parentY + layer.offset().y +
                         (1.0 - layer.parallax().y) * (double(shift.viewMiddle.y) - shift.parallaxOrigin.y);
        if (layer.type() == tiled::LayerType::Group) {
            widenByLayers(layer.layers(), x, y, shift, margins);
            continue;
        }
        margins.left = std::max(margins.left, wholePixelsBeyond(-x));
        margins.top = std::max(margins.top, wholePixelsBeyond(-y));
        margins.right = std::max(margins.right, wholePixelsBeyond(x));
        margins.bottom = std::max(margins.bottom, wholePixelsBeyond(y));
    }
}

// Cells of an infinite map are held in 16 x 16 blocks, and the editor frames every block that
// holds a tile, in any tile layer: lowest and highest block corner, in cells.
constexpr int kBlockCells = 16;

struct CellBounds {
    long left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
};

void addBlocks(const std::vector<tiled::Layer>& layers, CellBounds& bounds) {
    const auto blockStart = [](int cell) { return long(std::floor(double(cell) / kBlockCells)) * kBlockCells; };
    for (const auto& layer : layers) {
        addBlocks(layer.layers(), bounds);
        for (const auto& object : layer.tileObjects()) {
            const long column = blockStart(object.column()), row = blockStart(object.row());
            if (bounds.empty) bounds = {column, row, column + kBlockCells, row + kBlockCells, false};
            bounds.left = std::min(bounds.left, column);
            bounds.top = std::min(bounds.top, row);
            bounds.right = std::max(bounds.right, column + kBlockCells);
            bounds.bottom = std::max(bounds.bottom, row + kBlockCells);
        }
    }
}

}  // namespace

bool usesParallax(const std::vector<tiled::Layer>& layers) {
    return std::any_of(layers.begin(), layers.end(), [](const tiled::Layer& layer) {
        return layer.parallax().x != 1.0f || layer.parallax().y != 1.0f || usesParallax(layer.layers());
    });
}

engine::Vector2 mapMiddle(const tiled::Map& map) {
    return {float(long(map.size().x) * map.tileSize().x / 2), float(long(map.size().y) * map.tileSize().y / 2)};
}

MapFrame wholeMapFrame(const tiled::Map& map) {
    const long tileWidth = map.tileSize().x, tileHeight = map.tileSize().y;
    MapFrame frame{0, 0, long(map.size().x) * tileWidth, long(map.size().y) * tileHeight, mapMiddle(map)};
    if (map.isInfinite()) {
        CellBounds cells;
        addBlocks(map.layers(), cells);
        if (cells.empty) cells = {0, 0, 1, 1, false};
        frame.x = cells.left * tileWidth;
        frame.y = cells.top * tileHeight;
        frame.width = (cells.right - cells.left) * tileWidth;
        frame.height = (cells.bottom - cells.top) * tileHeight;
    }
    OffsetMargins margins;
    widenByLayers(map.layers(), 0.0, 0.0, {map.parallaxOrigin(), frame.viewMiddle}, margins);
    frame.x -= margins.left;
    frame.y -= margins.top;
    frame.width += margins.left + margins.right;
    frame.height += margins.top + margins.bottom;
    return frame;
}

}  // namespace tilemap
