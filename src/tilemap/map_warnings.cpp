// The map's warnings: what the game shows otherwise than the editor, each with its reach and the
// pixels it changes.
#include "tilemap/map_warnings.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

#include "tilemap/detail/map_layout.hpp"
#include "tilemap/detail/map_pixels.hpp"
#include "tilemap/detail/pixel_count.hpp"
#include "tilemap/map_frame.hpp"

namespace tilemap {
namespace {

using detail::PixelRect;
using detail::Sprite;

// The game's own background, which it clears every frame to (RAYWHITE).
constexpr engine::Color kGameBackground{245, 245, 245, 255};

std::string quoted(const std::string& name) { return "'" + name + "'"; }

// Counts a layer's own cells plus those of the layers nested below it at any depth, so a group
// holding layers of 3 and 4 cells gives 7.
std::size_t cellsUnder(const tiled::Layer& layer) {
    std::size_t cells = layer.tileObjects().size();
    for (const auto& child : layer.layers()) cells += cellsUnder(child);
    return cells;
}

std::string cellCount(std::size_t cells) { return std::to_string(cells) + (cells == 1 ? " cell" : " cells"); }

std::string pixelCount(std::size_t pixels) { return std::to_string(pixels) + (pixels == 1 ? " pixel" : " pixels"); }

// A figure of a count as it was reached: "about" one scaled up from a grid of samples (to two
// figures: the grid's rows and columns may miss an edge of what it counts by up to a step), "at
// least" one that looked at only part.
std::string amount(std::size_t pixels, const detail::PixelCount& count) {
    switch (count.method) {
        case detail::PixelCount::Method::Sampled: {
            std::size_t unit = 1;
            while (pixels / unit >= 100) unit *= 10;
            return "about " + std::to_string((pixels + unit / 2) / unit * unit);
        }
        case detail::PixelCount::Method::Partly:
            return "at least " + std::to_string(pixels);
        default:
            return std::to_string(pixels);
    }
}

// How the count was made, when it did not count every pixel.
std::string howCounted(const detail::PixelCount& count) {
    switch (count.method) {
        case detail::PixelCount::Method::Sampled:
            return ", counted at 1 pixel in " + std::to_string(count.step) + " x " + std::to_string(count.step);
        case detail::PixelCount::Method::Partly:
            return ", in the first " + std::to_string(count.lookedAt) + " pixels counted";
        default:
            return "";
    }
}

std::string pixelCount(const detail::PixelCount& count) {
    return amount(count.found, count) + (count.found == 1 ? " pixel" : " pixels") + howCounted(count);
}

// An image layer counts as one picture by itself; other kinds add only what their nested layers
// hold.
std::size_t imagesUnder(const tiled::Layer& layer) {
    std::size_t images = layer.type() == tiled::LayerType::ImageLayer ? 1 : 0;
    for (const auto& child : layer.layers()) images += imagesUnder(child);
    return images;
}

// What a layer-wide difference reaches: the layer's cells, or an image layer's picture, or a
// group's; empty when it reaches nothing the game draws.
std::string reach(const tiled::Layer& layer) {
    if (layer.type() == tiled::LayerType::ImageLayer) return "its image";
    const std::size_t cells = cellsUnder(layer), images = imagesUnder(layer);
    // The empty text is a signal: layerDifferences leaves out its hidden, opacity and tint
    // warnings when it gets one, so an empty layer or group causes no noise.
    if (images == 0) return cells == 0 ? "" : cellCount(cells);
    const std::string pictures = images == 1 ? "1 image" : std::to_string(images) + " images";
    // With 3 cells and 2 images this reads "3 cells and 2 images"; with no cells, just "2 images".
    return cells == 0 ? pictures : cellCount(cells) + " and " + pictures;
}

// Each text ends in a space because the caller appends the quoted name directly.
std::string kindOf(const tiled::Layer& layer) {
    switch (layer.type()) {
        case tiled::LayerType::ImageLayer:
            return "image layer ";
        case tiled::LayerType::Group:
            return "group ";
        default:
            return "layer ";
    }
}

std::string lowered(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A colour as the editor writes it, "#rrggbb" or "#aarrggbb"; none when it is neither.
std::optional<engine::Color> colourOf(const std::string& text) {
    const auto hex = [&](std::size_t at) { return std::uint8_t(std::stoul(text.substr(at, 2), nullptr, 16)); };
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#' ||
        !std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
        return std::nullopt;
    }
    const std::size_t rgb = text.size() == 9 ? 3 : 1;
    return engine::Color{hex(rgb), hex(rgb + 2), hex(rgb + 4), text.size() == 9 ? hex(1) : std::uint8_t(255)};
}

// Uses %g to drop trailing zeros: 0.5 prints as "0.5", where std::to_string would give "0.500000".
// %g keeps at most six significant digits, so 32 bytes are ample.
std::string opacityText(float opacity) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(opacity));
    return text;
}

// Joins the bounds with an en dash, which stays distinct from a minus sign when a bound is
// negative, as in -32 to 320.
std::string spanText(long from, long to) { return std::to_string(from) + "\u2013" + std::to_string(to); }

std::string rectText(const PixelRect& r) {
    return "x " + spanText(r.left, r.right) + ", y " + spanText(r.top, r.bottom);
}

void addCellBounds(const std::vector<tiled::Layer>& layers, std::optional<PixelRect>& cells) {
    for (const auto& layer : layers) {
        addCellBounds(layer.layers(), cells);
        for (const auto& object : layer.tileObjects()) {
            const PixelRect cell{object.column(), object.row(), long(object.column()) + 1, long(object.row()) + 1};
            cells = cells ? cells->joined(cell) : cell;
        }
    }
}

// The map's own rectangle in world pixels, as the editor shows it: its grid, or for an infinite
// map the cells that hold tiles; none for an infinite map without any.
std::optional<PixelRect> mapExtent(const tiled::Map& map) {
    const long tileWidth = map.tileSize().x, tileHeight = map.tileSize().y;
    if (!map.isInfinite()) return PixelRect{0, 0, long(map.size().x) * tileWidth, long(map.size().y) * tileHeight};
    std::optional<PixelRect> cells;
    addCellBounds(map.layers(), cells);
    if (cells) {
        *cells = {cells->left * tileWidth, cells->top * tileHeight, cells->right * tileWidth,
                  cells->bottom * tileHeight};
    }
    return cells;
}

PixelRect wholePixels(const engine::Rectangle& r) {
    return {long(std::floor(r.x)), long(std::floor(r.y)), long(std::ceil(r.x + r.width)),
            long(std::ceil(r.y + r.height))};
}

bool holds(const PixelRect& outer, const PixelRect& inner) {
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}

// The whole map's picture, as --render frames it.
PixelRect pictureArea(const MapFrame& frame) {
    return {frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
}

bool sameColour(engine::Color x, engine::Color y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

// Whether two sprites draw the same pixels wherever both reach: all but their bands alike.
bool sameButBands(const Sprite& a, const Sprite& b) {
    return a.repeatX == b.repeatX && a.repeatY == b.repeatY && a.x == b.x && a.y == b.y && a.flips == b.flips &&
           a.alpha == b.alpha && sameColour(a.tint, b.tint);
}

// Whether two sprites draw the same pixels within the whole map's picture.
bool sameDrawing(const Sprite& a, const Sprite& b) {
    const PixelRect first = a.bounds(), second = b.bounds();
    return first.left == second.left && first.top == second.top && first.right == second.right &&
           first.bottom == second.bottom && sameButBands(a, b);
}

// The map drawn twice, as the game draws it: whole, as the map checker's --render draws it, and
// at the level's start, through the game's view. Each count looks only at the part of the world
// that what it counts can reach, and only at the sprites there.
class MapPicture {
public:
    MapPicture(const tiled::Map& map, const GameView& view, const std::string& mapPath,
               const detail::DecodedPictures* previous)
        : map_(map),
          pictures_(mapPath, previous),
          frame_(wholeMapFrame(map)),
          area_(pictureArea(frame_)),
          whole_(map, pictures_, {frame_.viewMiddle, view.frameWidth, view.frameHeight}),
          viewArea_(wholePixels(view.world)),
          start_(map, pictures_,
                 {{view.world.x + view.world.width / 2, view.world.y + view.world.height / 2},
                  view.frameWidth,
                  view.frameHeight}),
          inView_(coverageOfView()) {
        for (std::size_t leaf = 0; leaf < whole_.leaves().size(); ++leaf) {
            drawsInMap_.push_back(whole_.drawsIn(leaf, area_));
        }
    }

    const tiled::Map& map() const { return map_; }
    const PixelRect& area() const { return area_; }          ///< the whole map's picture
    const PixelRect& viewArea() const { return viewArea_; }  ///< the level's first frame
    detail::MapLayout& whole() { return whole_; }
    detail::MapLayout& start() { return start_; }
    const detail::Coverage& inView() const { return inView_; }  ///< what the first frame shows of each layer
    const std::vector<bool>& drawsInMap() const { return drawsInMap_; }  ///< by leaf: whether it shows in the picture
    const detail::DecodedPictures& pictures() const { return pictures_.pictures(); }  ///< as read for these

    // The pixels that any layer draws on in the whole picture, and how many of them lie outside the
    // view: counted where the sprites lie, so that a map of a few tiles far apart costs what they hold.
    detail::PixelCount drawnInMap() {
        detail::Footprint footprint(area_);
        whole_.forEachSprite(0, whole_.leaves().size(), [&](const Sprite& sprite) { footprint.add(sprite.bounds()); });
        std::vector<Sprite> sprites;
        const auto count = [&](const PixelRect& strip, const detail::SampleGrid& grid) {
            sprites.clear();
            whole_.spritesIn(strip, sprites);
            detail::Coverage coverage;
            coverage.drawsAny.assign(whole_.leaves().size(), false);
            detail::addCoverage(sprites, strip, viewArea_, grid, false, coverage);
            return detail::StripTally{coverage.drawn, coverage.drawnOutside};
        };
        return detail::countPixels(footprint.parts(), map_.tileSize(), count);
    }

    // How many pixels of the whole picture change when `change` is made to the sprites of `layer`
    // (and of every layer under it), moving none of their pixels farther than `moves`: the sprites
    // it returns false for are left out.
    detail::PixelCount pixelsChangedBy(const tiled::Layer& layer, const std::function<bool(Sprite&)>& change,
                                       long moves = 0) {
        const std::pair<std::size_t, std::size_t> leaves = whole_.leavesUnder(layer);
        return pixelsChangedWhere(
            leaves, [&](const Sprite& sprite) { return sprite.layer >= leaves.first && sprite.layer < leaves.second; },
            change, moves);
    }

    // The same for the sprites of the leaves [first, end) that `chosen` picks, wherever they are.
    detail::PixelCount pixelsChangedWhere(std::pair<std::size_t, std::size_t> leaves,
                                          const std::function<bool(const Sprite&)>& chosen,
                                          const std::function<bool(Sprite&)>& change, long moves) {
        detail::Footprint footprint(area_);
        whole_.forEachSprite(leaves.first, leaves.second, [&](const Sprite& sprite) {
            if (!chosen(sprite)) return;
            Sprite other = sprite;
            const bool kept = change(other);
            if (kept && sameDrawing(sprite, other)) return;
            if (kept && sameButBands(sprite, other)) return footprint.addEitherNotBoth(sprite.bounds(), other.bounds());
            footprint.add(sprite.bounds());
            if (kept) footprint.add(other.bounds());
        });
        std::vector<Sprite> before, after;
        const auto count = [&](const PixelRect& strip, const detail::SampleGrid& grid) {
            before.clear();
            after.clear();
            // A changed sprite may reach the strip from as far as the change moves it.
            whole_.spritesIn(strip.grown(moves), before);
            for (const Sprite& sprite : before) {
                Sprite other = sprite;
                if (!chosen(sprite) || change(other)) after.push_back(other);
            }
            return detail::StripTally{
                detail::changedPixels(before, kGameBackground, after, kGameBackground, strip, grid), 0};
        };
        return detail::countPixels(footprint.parts(), map_.tileSize(), count);
    }

private:
    detail::Coverage coverageOfView() {
        detail::Coverage coverage;
        coverage.drawsAny.assign(start_.leaves().size(), false);
        std::vector<Sprite> sprites;
        const detail::SampleGrid every;
        detail::forEachStrip(viewArea_, every, [&](const PixelRect& strip) {
            sprites.clear();
            start_.spritesIn(strip, sprites);
            detail::addCoverage(sprites, strip, viewArea_, every, true, coverage);
        });
        return coverage;
    }

    const tiled::Map& map_;
    detail::MapPictures pictures_;
    MapFrame frame_;  ///< framed once: for an infinite map that walks every cell
    PixelRect area_;
    detail::MapLayout whole_;
    PixelRect viewArea_;
    detail::MapLayout start_;
    detail::Coverage inView_;
    std::vector<bool> drawsInMap_;
};

std::string layerNames(const std::vector<const tiled::Layer*>& layers) {
    std::string text;
    for (const tiled::Layer* layer : layers)
        text += (text.empty() ? "" : ", ") + kindOf(*layer) + quoted(layer->name());
    return text;
}

// The editor shows the whole map; the game only its fixed view of the world, from the level's start.
void viewDifferences(MapPicture& picture, const GameView& view, std::vector<MapWarning>& out) {
    const std::optional<PixelRect> extent = mapExtent(picture.map());
    const std::vector<const tiled::Layer*>& leaves = picture.whole().leaves();
    const detail::Coverage& inView = picture.inView();
    const std::vector<bool>& drawsInMap = picture.drawsInMap();
    if (!extent || std::find(drawsInMap.begin(), drawsInMap.end(), true) == drawsInMap.end()) return;
    std::vector<const tiled::Layer*> outside;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        if (drawsInMap[i] && !inView.drawsAny[i]) outside.push_back(leaves[i]);
    }
    const PixelRect& seen = picture.viewArea();
    const std::string where = "the game's view shows " + rectText(seen) + " (world pixels), the map lies at " +
                              rectText(*extent) + ", and Pipwick stands on the line y " +
                              std::to_string(view.groundLevel);
    const detail::PixelCount inMap = picture.drawnInMap();
    const std::string drawn = amount(inMap.found, inMap) + " drawn pixels" + howCounted(inMap);
    if (inView.drawn == 0) {
        out.push_back({"view-shows-nothing", "nothing of the map is in the game's view: " + where +
                                                 "; the game shows only its background there, none of the map's " +
                                                 drawn + " (wholly outside the view: " + layerNames(outside) +
                                                 "). Make the map at least " + std::to_string(seen.bottom) +
                                                 " px tall, with its ground at that line"});
        return;
    }
    if (inMap.foundOutside == 0 && outside.empty()) return;
    const std::string named = outside.empty() ? "" : "; wholly outside it: " + layerNames(outside);
    const std::size_t background = seen.area() - inView.drawn;
    const std::string pastTheMap =
        holds(*extent, seen) || background == 0
            ? ""
            : ", and shows its background where the view reaches past the map (" + pixelCount(background) + ")";
    out.push_back({"view-shows-part", "only part of the map is in the game's view: " + where +
                                          "; the game never shows what lies outside the view (" +
                                          amount(inMap.foundOutside, inMap) + " of the map's " + drawn + named + ")" +
                                          pastTheMap + ". Keep what the player should see inside the view"});
}

// The game clears the frame to its own colour, whatever the map asks for: that shows wherever no
// layer covers the level's first frame.
void backgroundDifference(MapPicture& picture, std::vector<MapWarning>& out) {
    const std::string colour = lowered(picture.map().backgroundColor());
    const std::optional<engine::Color> asked = colourOf(colour);
    const bool gamesOwn = colour == "#f5f5f5" || colour == "#fff5f5f5";
    if (!asked || asked->a == 0 || gamesOwn) return;
    // Only where no opaque pixel covers the frame can the background make a difference.
    const PixelRect& open = picture.inView().seeThrough;
    std::vector<Sprite> sprites;
    std::size_t pixels = 0;
    detail::forEachStrip(open, {}, [&](const PixelRect& strip) {
        sprites.clear();
        picture.start().spritesIn(strip, sprites);
        pixels += detail::changedPixels(sprites, kGameBackground, sprites, {asked->r, asked->g, asked->b, 255}, strip);
    });
    if (pixels == 0) return;
    out.push_back({"background-colour",
                   "the map's background colour " + picture.map().backgroundColor() +
                       " is not drawn: the game shows its own light grey (#f5f5f5) in " + pixelCount(pixels) +
                       " of the level's first frame, where no layer covers it; cover the background with an image "
                       "layer of that colour, or clear the map's background colour"});
}

// A repeating image layer fills, in the game, only a band one frame long from world 0; the
// editor repeats it without end, over the whole map's picture.
void repeatDifferences(MapPicture& picture, const GameView& view, std::vector<MapWarning>& out) {
    const PixelRect& area = picture.area();
    for (const tiled::Layer* layer : picture.whole().leaves()) {
        if (layer->type() != tiled::LayerType::ImageLayer || !(layer->hasRepeatX() || layer->hasRepeatY())) continue;
        const auto band = [&](const char* axis, long from, long to, long length, bool alongX) {
            const detail::PixelCount pixels = picture.pixelsChangedBy(*layer, [&](Sprite& sprite) {
                if (alongX) sprite.band.left = area.left, sprite.band.right = area.right;
                if (!alongX) sprite.band.top = area.top, sprite.band.bottom = area.bottom;
                return true;
            });
            if (pixels.found == 0) return;
            out.push_back({"repeat-band", "image layer " + quoted(layer->name()) + " repeats along " + axis +
                                              ", but the game repeats it only over " + axis + " " +
                                              spanText(0, length) + " (one frame long), and the map reaches " + axis +
                                              " " + spanText(from, to) + ": beyond the band the game shows no " +
                                              quoted(layer->name()) + " (" + pixelCount(pixels) +
                                              "). Keep the map within " + axis + " " + spanText(0, length) +
                                              ", or draw that part with tiles"});
        };
        if (layer->hasRepeatX()) band("x", area.left, area.right, view.frameWidth, true);
        if (layer->hasRepeatY()) band("y", area.top, area.bottom, view.frameHeight, false);
    }
}

void layerDifferences(MapPicture& picture, const std::vector<tiled::Layer>& layers, std::vector<MapWarning>& out) {
    for (const auto& layer : layers) {
        const std::string named = kindOf(layer) + quoted(layer.name());
        const std::string reached = reach(layer);
        const auto changes = [&](const std::function<bool(Sprite&)>& change, long moves = 0) {
            return reached.empty() ? detail::PixelCount{} : picture.pixelsChangedBy(layer, change, moves);
        };
        if (!layer.isVisible()) {
            if (const detail::PixelCount pixels = changes([](Sprite&) { return false; }); pixels.found > 0) {
                out.push_back(
                    {"hidden-layer", named + " is hidden in the editor, but the game draws it (" + reached + ", " +
                                         pixelCount(pixels) +
                                         "); delete it, or show it in the editor to see what the game shows"});
            }
        }
        if (layer.opacity() < 1.0f) {
            const auto alpha = std::uint8_t(std::lround(std::clamp(layer.opacity(), 0.0f, 1.0f) * 255.0f));
            if (const detail::PixelCount pixels = changes([&](Sprite& sprite) {
                    sprite.alpha = std::uint8_t((sprite.alpha * alpha + 127) / 255);
                    return true;
                });
                pixels.found > 0) {
                out.push_back({"layer-opacity", named + " has opacity " + opacityText(layer.opacity()) +
                                                    ", but the game draws it opaque (" + reached + ", " +
                                                    pixelCount(pixels) +
                                                    "); set its opacity to 1, or make its pictures themselves "
                                                    "see-through"});
            }
        }
        if (const std::optional<engine::Color> tint = colourOf(layer.tintColor())) {
            if (const detail::PixelCount pixels = changes([&](Sprite& sprite) {
                    const auto times = [](std::uint8_t a, std::uint8_t b) { return std::uint8_t((a * b + 127) / 255); };
                    sprite.tint = {times(sprite.tint.r, tint->r), times(sprite.tint.g, tint->g),
                                   times(sprite.tint.b, tint->b), times(sprite.tint.a, tint->a)};
                    return true;
                });
                pixels.found > 0) {
                out.push_back({"layer-tint", named + " has tint colour " + layer.tintColor() +
                                                 ", which the game does not apply (" + reached + ", " +
                                                 pixelCount(pixels) +
                                                 "); clear the tint, or colour the pictures themselves"});
            }
        }
        if (layer.flippedCells() > 0) {
            if (const detail::PixelCount pixels = changes(
                    [](Sprite& sprite) {
                        sprite.flips = sprite.editorFlips;
                        return true;
                    },
                    picture.whole().largestTileSide());
                pixels.found > 0) {
                out.push_back({"flipped-cells", named + " has " + cellCount(layer.flippedCells()) +
                                                    " flipped or rotated, which the game draws unflipped (" +
                                                    pixelCount(pixels) + "); use tiles drawn the other way round"});
            }
        }
        layerDifferences(picture, layer.layers(), out);
    }
}

// Cells per tile set whose tile is not as tall as the grid: the editor lines up a tile's bottom
// edge with its cell's, the game its top edge.
void anchorDifferences(MapPicture& picture, std::vector<MapWarning>& out) {
    const std::pair<std::size_t, std::size_t> allLeaves{0, picture.whole().leaves().size()};
    std::map<const tiled::Tileset*, std::size_t> cells;
    long farthest = 0;  // the largest drop, up or down
    picture.whole().forEachSprite(allLeaves.first, allLeaves.second, [&](const Sprite& sprite) {
        if (!sprite.tileset || sprite.editorDrop == 0) return;
        ++cells[sprite.tileset];
        farthest = std::max(farthest, long(std::abs(sprite.editorDrop)));
    });
    const int grid = picture.map().tileSize().y;
    for (const auto& tileset : picture.map().tilesets()) {
        const auto found = cells.find(tileset.get());
        if (found == cells.end()) continue;
        const detail::PixelCount pixels = picture.pixelsChangedWhere(
            allLeaves, [&](const Sprite& sprite) { return sprite.tileset == tileset.get() && sprite.editorDrop != 0; },
            [](Sprite& sprite) {
                sprite.y += sprite.editorDrop;
                return true;
            },
            farthest);
        if (pixels.found == 0) continue;
        out.push_back({"tile-anchor", "tile set " + quoted(tileset->name()) + " has tiles of another height than the " +
                                          std::to_string(grid) + " px grid in " + cellCount(found->second) + " (" +
                                          pixelCount(pixels) +
                                          "): the game lines them up with the top of their cell, the editor with the "
                                          "bottom; use tiles as tall as the grid, or give the tile set a tile offset"});
    }
}

std::size_t allCells(const std::vector<tiled::Layer>& layers) {
    std::size_t cells = 0;
    // Only the layers passed in are visited here, because cellsUnder already descends into groups;
    // recursing as well would count nested cells twice.
    for (const auto& layer : layers) cells += cellsUnder(layer);
    return cells;
}

}  // namespace

struct WarningPictures::Kept {
    detail::DecodedPictures pictures;
};

WarningPictures::WarningPictures() : kept_(std::make_unique<Kept>()) {}

WarningPictures::~WarningPictures() = default;

std::vector<MapWarning> mapWarnings(const tiled::Map& map, const GameView& view, const std::string& mapPath,
                                    WarningPictures* keep) {
    std::vector<MapWarning> out;
    MapPicture picture(map, view, mapPath, keep ? &keep->kept_->pictures : nullptr);
    viewDifferences(picture, view, out);
    backgroundDifference(picture, out);
    repeatDifferences(picture, view, out);
    if (const std::size_t cells = allCells(map.layers()); map.orientation() != "orthogonal" && cells > 0) {
        out.push_back({"not-orthogonal", "the map is " + map.orientation() + ", but the game draws it as orthogonal (" +
                                             cellCount(cells) + "); make it an orthogonal map"});
    }
    layerDifferences(picture, map.layers(), out);
    anchorDifferences(picture, out);
    if (keep) keep->kept_->pictures = picture.pictures();
    return out;
}

}  // namespace tilemap
