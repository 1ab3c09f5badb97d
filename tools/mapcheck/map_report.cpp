// Building and printing the map checker's report of one map.
#include "map_report.hpp"

#include "drawing_differences.hpp"
#include "tilemap/TileMap2D.hpp"

#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace mapcheck {
namespace {

// Adds one layer tree to the report's totals, going down into child layers. A group counts as a
// layer itself besides what it holds: a group with two tile layers adds 1 to the groups and 2 to
// the tile layers.
void surveyLayers(MapReport& report, const std::vector<tiled::Layer>& layers) {
    for (const auto& layer : layers) {
        ++report.layerKinds[layer.type()];
        report.cells += layer.tileObjects().size();
        surveyLayers(report, layer.layers());
    }
}

// The images in the order the game loads them, each listed once; a set of those already listed
// keeps this linear in the number of images.
void surveyImages(MapReport& report) {
    std::vector<TileMap2D::Image> images = TileMap2D::imagesOf(*report.map, report.file.string());
    std::unordered_set<std::string> listedAlready;
    listedAlready.reserve(images.size());
    for (auto& image : images) {
        // The set takes its own copy of the name before the report takes the string by move, so
        // the order of these two steps matters. A repeated name fails to insert and is skipped.
        if (listedAlready.insert(image.name).second) report.images.push_back(std::move(image.name));
    }
}

// Images are looked for where the game opens them, and listed without the game's "./".
void findMissingImages(MapReport& report) {
    // Reads the list that surveyImages fills, so it has to run after it.
    for (const auto& image : report.images) {
        const std::filesystem::path path = TileMap2D::imageFile(report.file.string(), image);
        std::error_code error;
        // With an error code this call returns false instead of throwing, so a path that cannot be
        // examined counts as missing, as does a directory.
        if (!std::filesystem::is_regular_file(path, error)) {
            report.missing.push_back(path.lexically_normal());
        }
    }
}

std::string layerSummary(const std::map<tiled::LayerType, int>& kinds) {
    // The table's order is the order in the text, and a kind without a row here would not be
    // printed. Two tile layers and a group give "2 tile, 1 group".
    static const std::pair<tiled::LayerType, const char*> names[] = {
        {tiled::LayerType::TileLayer, "tile"},   {tiled::LayerType::ImageLayer, "image"},
        {tiled::LayerType::Group, "group"},      {tiled::LayerType::ObjectGroup, "object"},
        {tiled::LayerType::Undefined, "unknown"}};
    std::string text;
    for (const auto& [kind, name] : names) {
        const auto found = kinds.find(kind);
        if (found != kinds.end()) {
            text += (text.empty() ? "" : ", ") + std::to_string(found->second) + " " + name;
        }
    }
    return text.empty() ? "none" : text;
}

// `show` must return a std::string, since its result is joined to a plain character literal.
template <typename Items, typename Show>
std::string listed(const Items& items, Show show) {
    std::string text;
    for (const auto& item : items) {
        text += (text.empty() ? "" : ", ") + show(item);
    }
    return text.empty() ? "none" : text;
}

}  // namespace

MapReport checkMap(const std::filesystem::path& file) {
    MapReport report;
    report.file = file;
    try {
        report.map = TileMap2D::readMap(file.string());
    } catch (const std::exception& error) {
        // A non-empty error marks a refused map; the surveys are skipped and describe prints this
        // text alone.
        report.error = error.what();
        return report;
    }
    surveyLayers(report, report.map->layers());
    report.tilesets = report.map->tilesets().size();
    surveyImages(report);
    findMissingImages(report);
    // describe does not print these; they stay in the report for the caller.
    report.warnings = drawingDifferences(*report.map);
    return report;
}

std::string describe(const MapReport& report) {
    const std::string head = report.file.generic_string() + ": ";
    if (!report.error.empty()) {
        return head + report.error;
    }
    std::string line = head + "layers: " + layerSummary(report.layerKinds) +
                       "; tile sets: " + std::to_string(report.tilesets) +
                       "; cells: " + std::to_string(report.cells) +
                       "; images: " + listed(report.images, [](const std::string& s) { return s; });
    // Tested first so that a map with all its images gets no "missing: none".
    if (!report.missing.empty()) {
        line += "; missing: " + listed(report.missing, [](const auto& p) { return p.generic_string(); });
    }
    return line;
}

}  // namespace mapcheck
