// The map checker's report of one map, as pipwick-mapcheck and the browser page give it: its layers
// by kind, tile sets, filled cells and the images it names, with those that are not on disk; or the
// reason the map does not load. It reads files and writes nothing, neither to stdout nor to disk.
#pragma once

#include "tiled/tiled.hpp"
#include "tilemap/map_warnings.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mapreport {

// An image the map names, listed once however often it is named.
struct NamedImage {
    std::string name;   ///< as the map writes it
    std::string users;  ///< what uses it, comma-separated: "image layer 'sky', tile set 'props'"
};

// An image the game would refuse to load, though it is there.
struct RefusedImage {
    std::filesystem::path file;  ///< resolved as the game opens it
    std::string reason;          ///< the game's reason: not a regular file, not a picture it reads, too large
    std::string users;           ///< what uses it: "image layer 'sky', tile set 'props'"
};

// An image the map names that is not there.
struct MissingImage {
    std::filesystem::path file;  ///< resolved as the game opens it
    std::string users;           ///< what uses it: "image layer 'sky', tile set 'props'"
};

// One map's findings. `map` stays loaded so that further checks or outputs can use it.
struct MapReport {
    std::filesystem::path file;                 ///< the map file as given
    std::string error;                          ///< why the game refuses the map; empty when it takes it
    // A stable code for `error`: "map-not-found", "map-unreadable", "invalid-map", "missing-data",
    // "decompression-failed", "bad-content", "object-layer", "image-layer-without-image",
    // "undrawable-layer", "tile-without-image", "pictures-too-large"; empty when the game takes the map.
    std::string errorCode;
    // The map as read, without the layers the game cannot draw (`skipped`); null when it could
    // not be read at all. Set for some refused maps too, whose report then goes on past `error`.
    std::unique_ptr<tiled::Map> map;
    std::vector<tiled::SkippedLayer> skipped;   ///< object layers, and image layers naming no image
    std::map<tiled::LayerType, int> layerKinds; ///< layers at any depth, counted by kind
    std::size_t tilesets = 0;                   ///< tile sets of the map
    std::size_t cells = 0;                      ///< non-empty cells over all tile layers
    std::vector<NamedImage> images;             ///< every image named, first mention first
    std::vector<MissingImage> missing;          ///< named images that are not there
    std::vector<RefusedImage> refused;           ///< named images that are there, but that the game refuses
    std::vector<tilemap::MapWarning> warnings;   ///< where the game will draw the map otherwise than the editor
    /// refused only for the layers in `skipped`: the map as read, without them, is one the game
    /// draws, so the checker's pictures show it without them
    bool drawableLeavingOut = false;

    bool ok() const { return error.empty() && missing.empty() && refused.empty(); }  ///< loaded, every image good
    bool drawable() const { return error.empty() && map; }        ///< the game takes the map as read
    bool picturable() const { return drawable() || drawableLeavingOut; }  ///< `map` can be drawn
};

// The game's frame, as its window opens (app/GameWindow.hpp, which the checker may not use).
constexpr int kGameFrameWidth = 1600;
constexpr int kGameFrameHeight = 900;

// What the game shows of a level: its frame and its view at the start.
tilemap::GameView gameView();

// Reads `file` with the game's own loading (".lzma" names are decompressed first), so that it
// fails with the game's text wherever the game would refuse the map, and checks it. A map refused
// only for layers the game cannot draw, or for a cell without an image, is still checked whole,
// with those layers left out.
MapReport checkMap(const std::filesystem::path& file);

// The report as one line: "<file>: layers: 2 tile, 1 image; tile sets: 1; cells: 40; images: ...";
// for a refused map, "<file>: <why>", then for a map read all the same a line for each layer left
// out, saying what to do about it, and an indented line with the rest of the report.
std::string describe(const MapReport& report);

// What a picture of a map refused for its layers leaves out: "object layer 'things' (id 3, in
// group 'props'), image layer 'clouds' (id 5)"; empty when it leaves out nothing.
std::string leftOut(const MapReport& report);

// The report as pipwick-mapcheck prints it: describe's lines, then "  warning: <text>" for each
// warning, each line ending in a newline.
std::string textReport(const MapReport& report);

// The report as one JSON object: "file", "ok", "read", "error" (null, or its "code" and
// "message"), "undrawableLayers", "layers" (counts by kind), "tileSets", "cells", "images",
// "missing", "refused" and "warnings", each finding with a stable "code"; see the manual page.
std::string describeJson(const MapReport& report);

// The JSON document that `pipwick-mapcheck --json` prints for the maps whose reports these are, each
// as describeJson writes it: {"maps":[...]}, then a newline.
std::string jsonDocument(const std::vector<std::string>& reportsInJson);

}  // namespace mapreport
