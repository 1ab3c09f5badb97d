// The checker's warnings: the map's own fields that the game does not act on, each with its reach.
#include "drawing_differences.hpp"

#include <cctype>
#include <cstdio>
#include <map>

namespace mapcheck {
namespace {

std::string quoted(const std::string& name) { return "'" + name + "'"; }

std::size_t cellsUnder(const tiled::Layer& layer) {
    std::size_t cells = layer.tileObjects().size();
    for (const auto& child : layer.layers()) cells += cellsUnder(child);
    return cells;
}

std::string cellCount(std::size_t cells) { return std::to_string(cells) + (cells == 1 ? " cell" : " cells"); }

// What a layer-wide difference reaches: the layer's cells, or an image layer's picture.
std::string reach(const tiled::Layer& layer) {
    if (layer.type() == tiled::LayerType::ImageLayer) return "its image";
    return cellCount(cellsUnder(layer));
}

std::string kindOf(const tiled::Layer& layer) {
    switch (layer.type()) {
    case tiled::LayerType::ImageLayer: return "image layer ";
    case tiled::LayerType::Group: return "group ";
    default: return "layer ";
    }
}

// A tint that changes nothing: white, fully opaque or with the alpha left out.
bool isNeutralTint(std::string tint) {
    for (char& c : tint) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tint.empty() || tint == "#ffffff" || tint == "#ffffffff";
}

std::string opacityText(float opacity) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(opacity));
    return text;
}

void layerDifferences(const std::vector<tiled::Layer>& layers, std::vector<std::string>& out) {
    for (const auto& layer : layers) {
        const std::string named = kindOf(layer) + quoted(layer.name());
        if (!layer.isVisible()) {
            out.push_back(named + " is hidden in the editor, but the game draws it (" + reach(layer) + ")");
        }
        if (layer.opacity() < 1.0f) {
            out.push_back(named + " has opacity " + opacityText(layer.opacity()) +
                          ", but the game draws it opaque (" + reach(layer) + ")");
        }
        if (!isNeutralTint(layer.tintColor())) {
            out.push_back(named + " has tint colour " + layer.tintColor() + ", which the game does not apply (" +
                          reach(layer) + ")");
        }
        if (layer.flippedCells() > 0) {
            out.push_back(named + " has " + cellCount(layer.flippedCells()) +
                          " flipped or rotated, which the game draws unflipped");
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
            if (object.drawingRect().height != gridHeight) ++counts[&object.tile().tileset()];
        }
        countMisanchored(layer.layers(), gridHeight, counts);
    }
}

std::size_t allCells(const std::vector<tiled::Layer>& layers) {
    std::size_t cells = 0;
    for (const auto& layer : layers) cells += cellsUnder(layer);
    return cells;
}

}  // namespace

std::vector<std::string> drawingDifferences(const tiled::Map& map) {
    std::vector<std::string> out;
    if (map.orientation() != "orthogonal") {
        out.push_back("the map is " + map.orientation() + ", but the game draws it as orthogonal (" +
                      cellCount(allCells(map.layers())) + ")");
    }
    layerDifferences(map.layers(), out);
    std::map<const tiled::Tileset*, std::size_t> misanchored;
    countMisanchored(map.layers(), map.tileSize().y, misanchored);
    for (const auto& tileset : map.tilesets()) {
        const auto found = misanchored.find(tileset.get());
        if (found == misanchored.end()) continue;
        out.push_back("tile set " + quoted(tileset->name()) + " has tiles of another height than the " +
                      std::to_string(map.tileSize().y) + " px grid in " + cellCount(found->second) +
                      ": the game lines them up with the top of their cell, the editor with the bottom");
    }
    return out;
}

}  // namespace mapcheck
