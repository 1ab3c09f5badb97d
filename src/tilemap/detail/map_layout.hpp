// The map laid out as the sprites the game draws, found by where they lie: only the sprites that
// reach a part of the world are made, so that a huge map costs what the part looked at holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "engine/types.hpp"
#include "tiled/tiled.hpp"
#include "tilemap/TileAnimations.hpp"
#include "tilemap/detail/map_pictures.hpp"
#include "tilemap/detail/map_pixels.hpp"

namespace tilemap::detail {

// How the map is drawn: where the view's middle is (for parallax), and the band a repeating image
// layer fills (from world 0, one frame long).
struct Drawing {
    engine::Vector2 viewMiddle;         ///< in world pixels
    int bandWidth = 0, bandHeight = 0;  ///< the frame's size
};

// Every tile and image the game draws of a map with one drawing, at the map's time 0, layer by
// layer in drawing order; a tile layer's sprites are made from its cells when they are asked for.
class MapLayout {
public:
    /// `map` drawn with `drawing`, its pictures read through `pictures`; both outlive the layout
    MapLayout(const tiled::Map& map, MapPictures& pictures, const Drawing& drawing);

    const std::vector<const tiled::Layer*>& leaves() const { return leaves_; }  ///< tile and image layers, in order
    // The leaves under a layer or group (all its own when it is one): [first, end) in leaves().
    std::pair<std::size_t, std::size_t> leavesUnder(const tiled::Layer& layer) const { return reach_.at(&layer); }
    // The longest side of any tile: how far a tile drawn the other way round across its diagonal
    // may reach past where the game draws it.
    long largestTileSide() const { return largestSide_; }

    // Appends the sprites that may draw in `area`, in drawing order (and every image layer's).
    void spritesIn(const PixelRect& area, std::vector<Sprite>& out);
    // Calls visit(sprite) for each sprite of the leaves [first, end), in drawing order.
    void forEachSprite(std::size_t first, std::size_t end, const std::function<void(const Sprite&)>& visit);
    // Whether leaf `leaf` draws on any pixel of `area`.
    bool drawsIn(std::size_t leaf, const PixelRect& area);

private:
    struct Leaf {
        const tiled::Layer* layer = nullptr;
        double x = 0.0, y = 0.0;  ///< where the layer is moved to, offsets and parallax
        Sprite image;             ///< an image layer's sprite; without a size when there is none
    };
    // A tile as each of its cells draws it: the sprite of a cell at the world's corner.
    struct TileLook {
        Sprite sprite;          ///< its picture, part, anchoring and set
        bool showsAny = false;  ///< some pixel of it shows
    };

    void add(const tiled::Layer& layer, double parentX, double parentY);
    Sprite imageSprite(const tiled::Layer& layer, double x, double y);
    const TileLook& lookOf(const tiled::Tile& tile);
    Sprite tileSprite(std::size_t leaf, const tiled::TileObject& cell);
    // Calls visit(cell) for each cell of a tile leaf whose sprite may draw in `area`.
    void forEachCellNear(std::size_t leaf, const PixelRect& area,
                         const std::function<void(const tiled::TileObject&)>& visit);

    const tiled::Map& map_;
    MapPictures& pictures_;
    Drawing drawing_;
    TileAnimations animations_;
    std::vector<Leaf> leafPlaces_;
    std::vector<const tiled::Layer*> leaves_;
    std::map<const tiled::Layer*, std::pair<std::size_t, std::size_t>> reach_;
    std::vector<std::uint32_t> lookPlaces_;  ///< by the cell's tile number: 1 + its look's place, 0 for none yet
    std::vector<TileLook> looks_;            ///< of the tiles that cells hold
    long largestSide_ = 0;                   ///< the widest or tallest tile of any set
    long leastOffsetX_ = 0, mostOffsetX_ = 0, leastOffsetY_ = 0, mostOffsetY_ = 0;  ///< of the sets' tile offsets
};

}  // namespace tilemap::detail
