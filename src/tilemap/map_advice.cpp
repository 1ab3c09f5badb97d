// Naming the layers the game cannot draw, and saying what to do about each, in the checker's words.
#include "tilemap/map_advice.hpp"

namespace tilemap {
namespace {

std::string quoted(const std::string& name) { return "'" + name + "'"; }

// Walks depth first, so `out` keeps the map's order. `groups` is one path shared by the whole
// recursion, outermost name first, and is back to its entry state on return.
void addUndrawable(const std::vector<tiled::Layer>& layers, std::vector<std::string>& groups,
                   std::vector<tiled::SkippedLayer>& out) {
    for (const auto& layer : layers) {
        const bool objects = layer.type() == tiled::LayerType::ObjectGroup;
        // Only an image layer is asked for its image; tile layers and groups are never listed
        // themselves.
        const bool imageless = layer.type() == tiled::LayerType::ImageLayer && layer.image().empty();
        if (objects || imageless) out.push_back({layer.type(), layer.name(), layer.id(), groups});
        if (layer.type() != tiled::LayerType::Group) continue;
        groups.push_back(layer.name());
        addUndrawable(layer.layers(), groups, out);
        // Without this, later siblings would be named as lying inside this group.
        groups.pop_back();
    }
}

}  // namespace

std::string layerNameOf(const tiled::SkippedLayer& layer) {
    // Every type but ObjectGroup reads as an image layer, which fits the two kinds that
    // addUndrawable lists.
    std::string text = layer.type == tiled::LayerType::ObjectGroup ? "object layer " : "image layer ";
    text += quoted(layer.name) + " (id " + std::to_string(layer.id);
    // The first name brings ", in group " and later ones " > "; a top-level layer adds nothing,
    // ending as "(id 3)".
    for (std::size_t i = 0; i < layer.groups.size(); ++i) text += (i ? " > " : ", in group ") + quoted(layer.groups[i]);
    return text + ")";
}

std::string adviceFor(const tiled::SkippedLayer& layer) {
    if (layer.type == tiled::LayerType::ObjectGroup) {
        return layerNameOf(layer) + ": the game draws no object layers, so move it out of this map, or delete it";
    }
    return layerNameOf(layer) + ": names no image, so the game cannot draw it; choose its image, or delete the layer";
}

std::vector<tiled::SkippedLayer> undrawableLayersOf(const tiled::Map& map) {
    std::vector<tiled::SkippedLayer> layers;
    std::vector<std::string> groups;
    addUndrawable(map.layers(), groups, layers);
    return layers;
}

std::vector<std::string> adviceFor(const tiled::Map& map) {
    std::vector<std::string> lines;
    // Calls the overload for one layer, not itself; a map with nothing to list gives no lines.
    for (const tiled::SkippedLayer& layer : undrawableLayersOf(map)) lines.push_back(adviceFor(layer));
    return lines;
}

}  // namespace tilemap
