// Laying out a map's sprites as the game draws them, a part of the world at a time.
#include "tilemap/detail/map_layout.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace tilemap::detail {
namespace {

long wholePixel(double position) { return long(std::lround(position)); }

// A cell's column or row as a grid index, within what an int holds.
int cellIndex(double position) {
    return int(std::clamp(std::floor(position), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

bool holds(const PixelRect& outer, const PixelRect& inner) {
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}

}  // namespace

MapLayout::MapLayout(const tiled::Map& map, MapPictures& pictures, const Drawing& drawing)
    : map_(map), pictures_(pictures), drawing_(drawing), animations_(map) {
    bool first = true;
    for (const auto& tileset : map.tilesets()) {
        const tiled::Vec2i offset = tileset->tileOffset();
        leastOffsetX_ = first ? offset.x : std::min(leastOffsetX_, long(offset.x));
        mostOffsetX_ = first ? offset.x : std::max(mostOffsetX_, long(offset.x));
        leastOffsetY_ = first ? offset.y : std::min(leastOffsetY_, long(offset.y));
        mostOffsetY_ = first ? offset.y : std::max(mostOffsetY_, long(offset.y));
        first = false;
        for (const auto& tile : tileset->tiles()) {
            largestSide_ = std::max({largestSide_, long(tile.drawingRect().width), long(tile.drawingRect().height)});
        }
    }
    for (const auto& layer : map.layers()) add(layer, 0.0, 0.0);
}

void MapLayout::add(const tiled::Layer& layer, double parentX, double parentY) {
    // A layer moves back by (1 - its parallax factor) of the parallax origin's drift from the view's middle.
    const tiled::Vec2f origin = map_.parallaxOrigin();
    const double x = parentX + layer.offset().x + (1.0 - layer.parallax().x) * (drawing_.viewMiddle.x - origin.x);
    const double y = parentY + layer.offset().y + (1.0 - layer.parallax().y) * (drawing_.viewMiddle.y - origin.y);
    const std::size_t first = leaves_.size();
    if (layer.type() == tiled::LayerType::Group) {
        for (const auto& child : layer.layers()) add(child, x, y);
    } else if (layer.type() == tiled::LayerType::TileLayer || layer.type() == tiled::LayerType::ImageLayer) {
        leaves_.push_back(&layer);
        Leaf leaf{&layer, x, y, {}};
        if (layer.type() == tiled::LayerType::ImageLayer) leaf.image = imageSprite(layer, x, y);
        leafPlaces_.push_back(leaf);
    }
    reach_[&layer] = {first, leaves_.size()};
}

Sprite MapLayout::imageSprite(const tiled::Layer& layer, double x, double y) {
    Sprite sprite;
    const DecodedPicture* picture = pictures_.find(layer.image(), layer.transparentColor());
    if (!picture) return sprite;  // its size is not known: nothing to count it by
    sprite.picture = &picture->pixels;
    sprite.runs = &picture->runs;
    sprite.width = sprite.picture->width;
    sprite.height = sprite.picture->height;
    sprite.x = wholePixel(x);
    sprite.y = wholePixel(y);
    sprite.repeatX = layer.hasRepeatX();
    sprite.repeatY = layer.hasRepeatY();
    // A repeating layer fills a band one frame long from world 0, across its own rows or columns.
    sprite.band = {sprite.repeatX ? 0 : sprite.x, sprite.repeatY ? 0 : sprite.y,
                   sprite.repeatX ? drawing_.bandWidth : sprite.x + sprite.width,
                   sprite.repeatY ? drawing_.bandHeight : sprite.y + sprite.height};
    sprite.layer = leaves_.size() - 1;
    return sprite;
}

const MapLayout::TileLook& MapLayout::lookOf(const tiled::Tile& cellTile) {
    // By place rather than by number: a map may number a million tiles and use a few.
    if (cellTile.number() >= lookPlaces_.size()) lookPlaces_.resize(std::size_t(cellTile.number()) + 1, 0);
    std::uint32_t& place = lookPlaces_[cellTile.number()];
    if (place != 0) return looks_[place - 1];
    looks_.emplace_back();
    place = std::uint32_t(looks_.size());
    TileLook& look = looks_.back();
    const tiled::Tile& tile = animations_.shown(cellTile);
    const tiled::IntRect part = tile.drawingRect();
    const tiled::Tileset& tileset = tile.tileset();
    const std::string image = tileset.imagePath().empty() ? tile.image().string() : tileset.imagePath().string();
    const DecodedPicture* picture = pictures_.find(image, tileset.transparentColor());
    Sprite& sprite = look.sprite;
    sprite.picture = picture ? &picture->pixels : nullptr;
    sprite.runs = picture ? &picture->runs : nullptr;
    sprite.sourceX = part.x;
    sprite.sourceY = part.y;
    sprite.width = part.width;
    sprite.height = part.height;
    // In 64 bits: a tile's part may start, and be as wide, as the largest int.
    if (sprite.picture && (part.x < 0 || part.y < 0 || std::int64_t(part.x) + part.width > sprite.picture->width ||
                           std::int64_t(part.y) + part.height > sprite.picture->height)) {
        sprite.picture = nullptr;  // a cell the picture does not hold is drawn as the pattern
    }
    sprite.editorDrop = map_.tileSize().y - part.height;
    sprite.tileset = &tileset;
    look.showsAny = showsIn(sprite, sprite.bounds());
    return look;
}

Sprite MapLayout::tileSprite(std::size_t leaf, const tiled::TileObject& cell) {
    const TileLook& look = lookOf(cell.tile());
    const tiled::Vec2i grid = map_.tileSize();
    const tiled::Vec2i moved = look.sprite.tileset->tileOffset();
    const Leaf& place = leafPlaces_[leaf];
    Sprite sprite = look.sprite;
    sprite.x = wholePixel(place.x + double(cell.column()) * grid.x + moved.x);
    sprite.y = wholePixel(place.y + double(cell.row()) * grid.y + moved.y);
    sprite.editorFlips =
        cell.flips() & (tiled::kFlippedHorizontally | tiled::kFlippedVertically | tiled::kFlippedDiagonally);
    sprite.layer = leaf;
    return sprite;
}

void MapLayout::forEachCellNear(std::size_t leaf, const PixelRect& area,
                                const std::function<void(const tiled::TileObject&)>& visit) {
    const Leaf& place = leafPlaces_[leaf];
    const tiled::Vec2i grid = map_.tileSize();
    const tiled::TileCells& cells = place.layer->tileObjects();
    if (cells.empty() || area.empty()) return;
    if (grid.x <= 0 || grid.y <= 0) {  // every cell lies at the layer's corner
        for (const tiled::TileObject& cell : cells) visit(cell);
        return;
    }
    // The cells whose tile, moved by any set's offset and reaching as far as the largest tile,
    // may come within the area; a pixel more each way for rounding.
    const double side = double(largestSide_) + 1.0;
    const int firstColumn = cellIndex((double(area.left) - side - place.x - double(mostOffsetX_)) / grid.x);
    const int lastColumn = cellIndex((double(area.right) + 1.0 - place.x - double(leastOffsetX_)) / grid.x);
    const int firstRow = cellIndex((double(area.top) - side - place.y - double(mostOffsetY_)) / grid.y);
    const int lastRow = cellIndex((double(area.bottom) + 1.0 - place.y - double(leastOffsetY_)) / grid.y);
    cells.forEachIn(firstColumn, lastColumn, firstRow, lastRow, visit);
}

void MapLayout::spritesIn(const PixelRect& area, std::vector<Sprite>& out) {
    for (std::size_t leaf = 0; leaf < leafPlaces_.size(); ++leaf) {
        const Leaf& place = leafPlaces_[leaf];
        if (place.layer->type() == tiled::LayerType::ImageLayer) {
            if (place.image.width > 0) out.push_back(place.image);
            continue;
        }
        forEachCellNear(leaf, area, [&](const tiled::TileObject& cell) {
            Sprite sprite = tileSprite(leaf, cell);
            if (!sprite.bounds().cut(area).empty()) out.push_back(sprite);
        });
    }
}

void MapLayout::forEachSprite(std::size_t first, std::size_t end, const std::function<void(const Sprite&)>& visit) {
    for (std::size_t leaf = first; leaf < end && leaf < leafPlaces_.size(); ++leaf) {
        const Leaf& place = leafPlaces_[leaf];
        if (place.layer->type() == tiled::LayerType::ImageLayer) {
            if (place.image.width > 0) visit(place.image);
            continue;
        }
        for (const tiled::TileObject& cell : place.layer->tileObjects()) visit(tileSprite(leaf, cell));
    }
}

bool MapLayout::drawsIn(std::size_t leaf, const PixelRect& area) {
    const Leaf& place = leafPlaces_[leaf];
    if (place.layer->type() == tiled::LayerType::ImageLayer) return place.image.width > 0 && showsIn(place.image, area);
    bool draws = false;
    forEachCellNear(leaf, area, [&](const tiled::TileObject& cell) {
        if (draws) return;
        const Sprite sprite = tileSprite(leaf, cell);
        draws = holds(area, sprite.bounds()) ? lookOf(cell.tile()).showsAny : showsIn(sprite, area);
    });
    return draws;
}

}  // namespace tilemap::detail
