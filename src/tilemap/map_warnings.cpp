// The map's warnings: what the game shows otherwise than the editor, each with its reach.
#include "tilemap/map_warnings.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

namespace tilemap {
namespace {

std::string quoted(const std::string& name) { return "'" + name + "'"; }

// Counts a layer's own cells plus those of the layers nested below it at any depth, so a group
// holding layers of 3 and 4 cells gives 7.
std::size_t cellsUnder(const tiled::Layer& layer) {
    std::size_t cells = layer.tileObjects().size();
    for (const auto& child : layer.layers()) cells += cellsUnder(child);
    return cells;
}

std::string cellCount(std::size_t cells) { return std::to_string(cells) + (cells == 1 ? " cell" : " cells"); }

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

// A tint that changes nothing: white, fully opaque or with the alpha left out.
bool isNeutralTint(std::string tint) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char holding
    // a non-ASCII byte can have.
    for (char& c : tint) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tint.empty() || tint == "#ffffff" || tint == "#ffffffff";
}

// Uses %g to drop trailing zeros: 0.5 prints as "0.5", where std::to_string would give "0.500000".
// %g keeps at most six significant digits, so 32 bytes are ample.
std::string opacityText(float opacity) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(opacity));
    return text;
}

// Appends each layer's warnings before those of its nested layers, so a group's come ahead of its
// children's. The checks are independent: one layer can yield up to four warnings.
void layerDifferences(const std::vector<tiled::Layer>& layers, std::vector<MapWarning>& out) {
    for (const auto& layer : layers) {
        const std::string named = kindOf(layer) + quoted(layer.name());
        const std::string reached = reach(layer);
        if (!reached.empty() && !layer.isVisible()) {
            out.push_back({"hidden-layer", named + " is hidden in the editor, but the game draws it (" + reached +
                                               "); delete it, or show it in the editor to see what the game shows"});
        }
        if (!reached.empty() && layer.opacity() < 1.0f) {
            out.push_back({"layer-opacity",
                           named + " has opacity " + opacityText(layer.opacity()) + ", but the game draws it opaque (" +
                               reached + "); set its opacity to 1, or make its pictures themselves see-through"});
        }
        if (!reached.empty() && !isNeutralTint(layer.tintColor())) {
            out.push_back({"layer-tint", named + " has tint colour " + layer.tintColor() +
                                             ", which the game does not apply (" + reached +
                                             "); clear the tint, or colour the pictures themselves"});
        }
        // Needs no test of the reach, since the flipped count is itself the number of cells
        // affected.
        if (layer.flippedCells() > 0) {
            out.push_back(
                {"flipped-cells",
                 named + " has " + cellCount(layer.flippedCells()) +
                     " flipped or rotated, which the game draws unflipped; use tiles drawn the other way round"});
        }
        layerDifferences(layer.layers(), out);
    }
}

// Cells per tile set whose tile is not as tall as the grid: the editor lines up a tile's bottom
// edge with its cell's, the game its top edge.
void countMisanchored(const std::vector<tiled::Layer>& layers, int gridHeight,
                      std::map<const tiled::Tileset*, std::size_t>& counts) {
    for (const auto& layer : layers) {
        for (const auto& object : layer.tileObjects()) {
            // With a 16 px grid, a cell drawn 32 px tall counts and one 16 px tall does not. A
            // tile set gets an entry only at its first such cell, so its absence from the map
            // means there is nothing to report.
            if (object.drawingRect().height != gridHeight) ++counts[&object.tile().tileset()];
        }
        countMisanchored(layer.layers(), gridHeight, counts);
    }
}

std::size_t allCells(const std::vector<tiled::Layer>& layers) {
    std::size_t cells = 0;
    // Only the layers passed in are visited here, because cellsUnder already descends into groups;
    // recursing as well would count nested cells twice.
    for (const auto& layer : layers) cells += cellsUnder(layer);
    return cells;
}

// A rectangle of the world in whole pixels: [left, right) x [top, bottom).
struct WorldRect {
    // With right and bottom exclusive, a width is right minus left, and two rectangles that merely
    // share an edge have no pixel in common.
    long left = 0, top = 0, right = 0, bottom = 0;
};

// Joins the bounds with an en dash, which stays distinct from a minus sign when a bound is
// negative, as in -32 to 320.
std::string spanText(long from, long to) { return std::to_string(from) + "\u2013" + std::to_string(to); }

std::string rectText(const WorldRect& r) {
    return "x " + spanText(r.left, r.right) + ", y " + spanText(r.top, r.bottom);
}

// Grows `cells` to cover the cells of these layers and their nested ones, in tile units; mapExtent
// turns the result into pixels. It stays empty if no cell is found.
void addCellBounds(const std::vector<tiled::Layer>& layers, std::optional<WorldRect>& cells) {
    for (const auto& layer : layers) {
        addCellBounds(layer.layers(), cells);
        for (const auto& object : layer.tileObjects()) {
            // The far edges are exclusive: a cell at column 5, row 7 covers 5 to 6 and 7 to 8.
            const WorldRect cell{object.column(), object.row(), long(object.column()) + 1, long(object.row()) + 1};
            // The first cell seeds the bounds. Starting from a zero rectangle instead would pull
            // the origin into a map whose cells all lie elsewhere.
            if (!cells) cells = cell;
            cells->left = std::min(cells->left, cell.left);
            cells->top = std::min(cells->top, cell.top);
            cells->right = std::max(cells->right, cell.right);
            cells->bottom = std::max(cells->bottom, cell.bottom);
        }
    }
}

// The map's own rectangle in world pixels, as the editor shows it: its grid, or for an infinite
// map the cells that hold tiles; none for an infinite map without any.
std::optional<WorldRect> mapExtent(const tiled::Map& map) {
    const long tileWidth = map.tileSize().x, tileHeight = map.tileSize().y;
    // A finite map starts at the origin whether or not its cells are filled: 30 by 20 tiles of 32
    // px give x 0 to 960, y 0 to 640.
    if (!map.isInfinite()) return WorldRect{0, 0, long(map.size().x) * tileWidth, long(map.size().y) * tileHeight};
    std::optional<WorldRect> cells;
    addCellBounds(map.layers(), cells);
    // Cells in columns -2 to 9 have tile bounds -2 and 10, which at 16 px become x -32 to 160.
    if (cells)
        *cells = {cells->left * tileWidth, cells->top * tileHeight, cells->right * tileWidth,
                  cells->bottom * tileHeight};
    return cells;
}

// Rounds outwards, so a pixel covered only in part still counts: x 0.5 with width 10 becomes 0 to
// 11.
WorldRect wholePixels(const engine::Rectangle& r) {
    return {long(std::floor(r.x)), long(std::floor(r.y)), long(std::ceil(r.x + r.width)),
            long(std::ceil(r.y + r.height))};
}

// The comparisons are strict because the far edges are exclusive: a map ending at y 640 does not
// overlap a view starting there.
bool overlap(const WorldRect& a, const WorldRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Shared edges are allowed, so equal rectangles hold each other; viewDifferences relies on this to
// recognise an exact fit.
bool holds(const WorldRect& outer, const WorldRect& inner) {
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}

// The editor shows the whole map; the game only its fixed view of the world.
void viewDifferences(const WorldRect& map, const GameView& view, std::vector<MapWarning>& out) {
    const WorldRect seen = wholePixels(view.world);
    const std::string where = "the game's view shows " + rectText(seen) + " (world pixels), the map lies at " +
                              rectText(map) + ", and Pipwick stands on the line y " + std::to_string(view.groundLevel);
    // Must come before the test for a partial view, since separate rectangles fail that one too
    // and would get the wrong text.
    if (!overlap(map, seen)) {
        out.push_back({"view-shows-nothing", "nothing of the map is in the game's view: " + where +
                                                 "; the game shows only its background there. Make the map at least " +
                                                 std::to_string(seen.bottom) +
                                                 " px tall, with its ground at that line"});
    } else if (!holds(map, seen) || !holds(seen, map)) {
        // Reached unless map and view coincide exactly. With a view of x 0 to 1600 and equal
        // heights, a map 3200 px wide gets the text without the background clause, while one 640
        // px wide gets it, because the view reaches past the map.
        out.push_back({"view-shows-part",
                       "only part of the map is in the game's view: " + where +
                           "; the game never shows what lies outside the view" +
                           (holds(map, seen) ? "" : ", and shows its background where the view reaches past the map") +
                           ". Keep what the player should see inside the view"});
    }
}

// The game clears the frame to its own colour, whatever the map asks for.
void backgroundDifference(const tiled::Map& map, std::vector<MapWarning>& out) {
    // Works on a lower-case copy for comparing; the warning quotes the colour as the map gives it.
    std::string colour = map.backgroundColor();
    for (char& c : colour) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Nine characters mean alpha comes first, as in "#00ff0000", which is fully transparent. The
    // length test keeps "#0000ff", an opaque blue, from being taken as clear, and stops compare
    // from throwing on an empty string.
    const bool clear = colour.size() == 9 && colour.compare(1, 2, "00") == 0;
    const bool gamesOwn = colour == "#f5f5f5" || colour == "#fff5f5f5";
    if (colour.empty() || clear || gamesOwn) return;
    out.push_back(
        {"background-colour",
         "the map's background colour " + map.backgroundColor() +
             " is not drawn: the game shows its own light grey (#f5f5f5) wherever no layer covers the frame; "
             "cover the background with an image layer of that colour, or clear the map's background colour"});
}

// `rect` widened on each side by as far as any tile layer's offsets (a group's included) move its
// tiles that way: where the map's tiles may stand, with the editor's repeating layers behind them.
WorldRect widenedByOffsets(WorldRect rect, const std::vector<tiled::Layer>& layers, double parentX, double parentY) {
    for (const auto& layer : layers) {
        // Offsets add up on the way down: a tile layer offset by 8 inside a group offset by 16 is
        // moved by 24.
        const double x = parentX + layer.offset().x, y = parentY + layer.offset().y;
        if (layer.type() == tiled::LayerType::Group) {
            rect = widenedByOffsets(rect, layer.layers(), x, y);
            continue;
        }
        // Image layers do not widen the rectangle; a group acts only through the tile layers
        // inside it.
        if (layer.type() != tiled::LayerType::TileLayer) continue;
        rect.left = std::min(rect.left, rect.left + long(std::floor(x)));
        rect.top = std::min(rect.top, rect.top + long(std::floor(y)));
        rect.right = std::max(rect.right, rect.right + long(std::ceil(x)));
        rect.bottom = std::max(rect.bottom, rect.bottom + long(std::ceil(y)));
    }
    return rect;
}

// A repeating image layer fills, in the game, only a band one frame long from world 0; the
// editor repeats it without end.
void repeatDifferences(const std::vector<tiled::Layer>& layers, const WorldRect& map, const GameView& view,
                       std::vector<MapWarning>& out) {
    for (const auto& layer : layers) {
        repeatDifferences(layer.layers(), map, view, out);
        if (layer.type() != tiled::LayerType::ImageLayer) continue;
        const auto band = [&](const char* axis, long from, long to, long length) {
            // Silent while the map fits the band: with a 1600 px frame, a map over 0 to 1600
            // passes, but one reaching 1920 or starting at -32 is reported.
            if (from >= 0 && to <= length) return;
            out.push_back({"repeat-band", "image layer " + quoted(layer.name()) + " repeats along " + axis +
                                              ", but the game repeats it only over " + axis + " " +
                                              spanText(0, length) + " (one frame long), and the map reaches " + axis +
                                              " " + spanText(from, to) + ": beyond the band the game shows no " +
                                              quoted(layer.name()) + ". Keep the map within " + axis + " " +
                                              spanText(0, length) + ", or draw that part with tiles"});
        };
        // Each axis is judged separately, so a layer repeating both ways can give two warnings.
        if (layer.hasRepeatX()) band("x", map.left, map.right, view.frameWidth);
        if (layer.hasRepeatY()) band("y", map.top, map.bottom, view.frameHeight);
    }
}

}  // namespace

// Collects the warnings in a fixed order: view, background, repeats, orientation, layers, then
// tile sets. An infinite map without tiles has no extent, so the view and repeat checks are
// skipped for it while the others still run.
std::vector<MapWarning> mapWarnings(const tiled::Map& map, const GameView& view) {
    std::vector<MapWarning> out;
    const std::optional<WorldRect> extent = mapExtent(map);
    if (extent) viewDifferences(*extent, view, out);
    backgroundDifference(map, out);
    // Repeats are judged against the extent widened by tile layer offsets, whereas the view check
    // above uses the plain extent.
    if (extent) repeatDifferences(map.layers(), widenedByOffsets(*extent, map.layers(), 0.0, 0.0), view, out);
    // A map without cells gets no orientation warning, as no tile would be placed differently.
    if (const std::size_t cells = allCells(map.layers()); map.orientation() != "orthogonal" && cells > 0) {
        out.push_back({"not-orthogonal", "the map is " + map.orientation() + ", but the game draws it as orthogonal (" +
                                             cellCount(cells) + "); make it an orthogonal map"});
    }
    layerDifferences(map.layers(), out);
    std::map<const tiled::Tileset*, std::size_t> misanchored;
    countMisanchored(map.layers(), map.tileSize().y, misanchored);
    // Walks the map's own tile set list rather than the counts, which are ordered by address, so
    // the warnings follow the map's order on every run. The lookup matches by object identity, not
    // by name, so two sets sharing a name stay separate.
    for (const auto& tileset : map.tilesets()) {
        const auto found = misanchored.find(tileset.get());
        if (found == misanchored.end()) continue;
        out.push_back({"tile-anchor",
                       "tile set " + quoted(tileset->name()) + " has tiles of another height than the " +
                           std::to_string(map.tileSize().y) + " px grid in " + cellCount(found->second) +
                           ": the game lines them up with the top of their cell, the editor with the bottom; use tiles "
                           "as tall as the grid, or give the tile set a tile offset"});
    }
    return out;
}

}  // namespace tilemap
