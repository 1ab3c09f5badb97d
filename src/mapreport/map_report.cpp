// Building and printing the map checker's report of one map.
#include "mapreport/map_report.hpp"

#include "files/input_file.hpp"
#include "scenes/LevelView.hpp"
#include "tilemap/TileMap2D.hpp"
#include "tilemap/map_advice.hpp"
#include "tilemap/map_warnings.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace mapreport {
namespace {

void surveyLayers(MapReport& report, const std::vector<tiled::Layer>& layers) {
    for (const auto& layer : layers) {
        ++report.layerKinds[layer.type()];
        report.cells += layer.tileObjects().size();
        surveyLayers(report, layer.layers());
    }
}

// The images in the order the game loads them, each listed once; a set of those already listed
// keeps this linear in the number of images.
void surveyImages(MapReport& report, const std::vector<TileMap2D::Image>& images) {
    std::unordered_map<std::string, std::size_t> listedAt;
    listedAt.reserve(images.size());
    for (const auto& image : images) {
        const auto [at, added] = listedAt.try_emplace(image.name, report.images.size());
        if (added) {
            report.images.push_back({image.name, image.user});
        } else if (std::string& users = report.images[at->second].users; users != image.user) {
            users += ", " + image.user;
        }
    }
}

// Images are looked for where the game opens them, judged by the game's own rule for pictures
// (a regular file, of a format the game reads, sized within its limit, whose pixels decode
// whole), and listed without the game's "./". Gives the names of those that are not there.
std::unordered_set<std::string> judgeImages(MapReport& report) {
    std::unordered_set<std::string> missingNames;
    missingNames.reserve(report.images.size());
    for (const NamedImage& image : report.images) {
        const std::filesystem::path path = TileMap2D::imageFile(report.file.string(), image.name);
        files::InputFile in(path);
        if (!in.isOpen() && in.failure().missing()) {
            report.missing.push_back({path.lexically_normal(), image.users});
            missingNames.insert(image.name);
            continue;
        }
        const std::string refusal = in.isOpen() ? TileMap2D::pictureRefusal(path.string()) : in.failure().reason;
        if (!refusal.empty()) report.refused.push_back({path.lexically_normal(), refusal, image.users});
    }
    return missingNames;
}

// Each kind of layer, as the report names it, in the report's order.
constexpr std::pair<tiled::LayerType, const char*> kLayerKindNames[] = {{tiled::LayerType::TileLayer, "tile"},
                                                                        {tiled::LayerType::ImageLayer, "image"},
                                                                        {tiled::LayerType::Group, "group"},
                                                                        {tiled::LayerType::ObjectGroup, "object"},
                                                                        {tiled::LayerType::Undefined, "unknown"}};

std::string layerSummary(const std::map<tiled::LayerType, int>& kinds) {
    std::string text;
    for (const auto& [kind, name] : kLayerKindNames) {
        const auto found = kinds.find(kind);
        if (found != kinds.end()) {
            text += (text.empty() ? "" : ", ") + std::to_string(found->second) + " " + name;
        }
    }
    return text.empty() ? "none" : text;
}

template <typename Items, typename Show>
std::string listed(const Items& items, Show show) {
    std::string text;
    for (const auto& item : items) {
        text += (text.empty() ? "" : ", ") + show(item);
    }
    return text.empty() ? "none" : text;
}

// What the map holds: "layers: ...; tile sets: ...; cells: ...; images: ...[; missing: ...][; refused: ...]".
std::string contents(const MapReport& report) {
    std::string line = "layers: " + layerSummary(report.layerKinds) +
                       "; tile sets: " + std::to_string(report.tilesets) + "; cells: " + std::to_string(report.cells) +
                       "; images: " + listed(report.images, [](const NamedImage& image) { return image.name; });
    if (!report.missing.empty()) {
        line += "; missing: " + listed(report.missing, [](const MissingImage& image) {
                    return image.file.generic_string() + " (" + image.users + ")";
                });
    }
    if (!report.refused.empty()) {
        line += "; refused: " + listed(report.refused, [](const RefusedImage& image) {
                    return image.file.generic_string() + " (" + image.users + ": " + image.reason + ")";
                });
    }
    return line;
}

std::string quoted(const std::string& name) { return "'" + name + "'"; }

// Why the game refuses a map: its words, empty when it takes the map, and what it could not draw
// when that is the reason.
struct Refusal {
    std::string text;
    std::optional<MapRefusal::Kind> undrawn;
};

std::string withoutTrailingNewlines(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The game's refusal of the map. When the checker left layers out, the game reads the map again
// without leaving anything out, and refuses the first layer it cannot draw. `present` are the
// images that are there to be loaded: a missing one costs nothing, and need not be looked for again.
Refusal refusalOf(const MapReport& report, const std::vector<TileMap2D::Image>& present) {
    try {
        if (!report.map || !report.skipped.empty()) {
            TileMap2D::readMap(report.file.string());
        } else {
            TileMap2D::requireDrawable(*report.map);
            TileMap2D::requirePicturesFit(present);
        }
    } catch (const MapRefusal& refusal) {
        return {withoutTrailingNewlines(refusal.what()), refusal.kind()};
    } catch (const std::exception& error) {
        return {withoutTrailingNewlines(error.what()), std::nullopt};
    }
    // The game reads an image layer without an image as one whose image is the map's folder.
    if (!report.skipped.empty()) {
        return {"ERROR: image layer " + quoted(report.skipped.front().name) + " names no image", std::nullopt};
    }
    return {};
}

// Whether the map, read without the layers that the game cannot draw, is refused for those alone.
bool drawableLeavingOut(const MapReport& report) {
    if (!report.map || report.skipped.empty()) return false;
    try {
        TileMap2D::requireDrawable(*report.map);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The stable code of why the game refuses the map, from how reading it went and the refusal.
std::string errorCodeOf(const MapReport& report, std::optional<tiled::ReadFailure> readFailure,
                        const Refusal& refusal) {
    if (readFailure) {
        switch (*readFailure) {
            case tiled::ReadFailure::FileNotFound:
                return "map-not-found";
            case tiled::ReadFailure::Unreadable:
                return "map-unreadable";
            case tiled::ReadFailure::InvalidJson:
                return "invalid-map";
            case tiled::ReadFailure::MissingData:
                return "missing-data";
            case tiled::ReadFailure::DecompressionFailed:
                return "decompression-failed";
            case tiled::ReadFailure::BadContent:
                return "bad-content";
        }
    }
    if (report.error.empty()) return "";
    const auto isObjectLayer = [](const tiled::SkippedLayer& layer) {
        return layer.type == tiled::LayerType::ObjectGroup;
    };
    if (std::any_of(report.skipped.begin(), report.skipped.end(), isObjectLayer)) return "object-layer";
    if (!report.skipped.empty()) return "image-layer-without-image";
    if (refusal.undrawn == MapRefusal::Kind::UndrawableLayer) return "undrawable-layer";
    if (refusal.undrawn == MapRefusal::Kind::PicturesTooLarge) return "pictures-too-large";
    return "tile-without-image";
}

// `text` as a JSON string, quoted and escaped.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// The length of the UTF-8 sequence that starts at `at`, or 0 where the bytes there are none: a
// stray continuation byte, a cut sequence, an overlong form, a surrogate, or past U+10FFFF.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    const std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                               : lead >= 0xe0 && lead <= 0xef ? 3
                               : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                              : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
    }
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    const unsigned char second = byte(1);
    if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) || (lead == 0xf0 && second < 0x90) ||
        (lead == 0xf4 && second > 0x8f)) {
        return 0;
    }
    return length;
}

// `text` with each byte that is not part of a UTF-8 sequence replaced by U+FFFD, counted in `replaced`.
std::string asUtf8(std::string_view text, std::size_t& replaced) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = utf8SequenceAt(text, at)) {
            out.append(text, at, length);
            at += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++replaced;
            ++at;
        }
    }
    return out;
}

// A JSON array of the items, each written by `write`.
template <typename Items, typename Write>
std::string jsonArray(const Items& items, Write write) {
    std::string out = "[";
    for (const auto& item : items) out += (out.size() > 1 ? "," : "") + write(item);
    return out + "]";
}

std::string jsonLayerKinds(const std::map<tiled::LayerType, int>& kinds) {
    std::string out = "{";
    for (const auto& [kind, name] : kLayerKindNames) {
        if (const auto found = kinds.find(kind); found != kinds.end()) {
            out += (out.size() > 1 ? "," : "") + jsonString(name) + ":" + std::to_string(found->second);
        }
    }
    return out + "}";
}

std::string jsonSkipped(const tiled::SkippedLayer& layer) {
    const bool objects = layer.type == tiled::LayerType::ObjectGroup;
    return std::string("{\"code\":") + (objects ? "\"object-layer\"" : "\"image-layer-without-image\"") +
           ",\"kind\":" + (objects ? "\"object\"" : "\"image\"") + ",\"name\":" + jsonString(layer.name) +
           ",\"id\":" + std::to_string(layer.id) + ",\"groups\":" + jsonArray(layer.groups, jsonString) +
           ",\"message\":" + jsonString(tilemap::adviceFor(layer)) + "}";
}

// The report as a JSON object, its names and texts with the bytes they hold, UTF-8 or not.
std::string jsonWithRawNames(const MapReport& report) {
    const std::string error = report.error.empty() ? "null"
                                                   : "{\"code\":" + jsonString(report.errorCode) +
                                                         ",\"message\":" + jsonString(report.error) + "}";
    return "{\"file\":" + jsonString(report.file.generic_string()) + ",\"ok\":" + (report.ok() ? "true" : "false") +
           ",\"read\":" + (report.map ? "true" : "false") + ",\"error\":" + error +
           ",\"undrawableLayers\":" + jsonArray(report.skipped, jsonSkipped) +
           ",\"layers\":" + jsonLayerKinds(report.layerKinds) + ",\"tileSets\":" + std::to_string(report.tilesets) +
           ",\"cells\":" + std::to_string(report.cells) + ",\"images\":" +
           jsonArray(report.images,
                     [](const NamedImage& image) {
                         return "{\"name\":" + jsonString(image.name) + ",\"users\":" + jsonString(image.users) + "}";
                     }) +
           ",\"missing\":" +
           jsonArray(report.missing,
                     [](const MissingImage& image) {
                         return "{\"code\":\"missing-image\",\"file\":" + jsonString(image.file.generic_string()) +
                                ",\"users\":" + jsonString(image.users) + "}";
                     }) +
           ",\"refused\":" +
           jsonArray(report.refused,
                     [](const RefusedImage& image) {
                         return "{\"code\":\"refused-image\",\"file\":" + jsonString(image.file.generic_string()) +
                                ",\"users\":" + jsonString(image.users) + ",\"reason\":" + jsonString(image.reason) +
                                "}";
                     }) +
           ",\"warnings\":" +
           jsonArray(report.warnings,
                     [](const tilemap::MapWarning& warning) {
                         return "{\"code\":" + jsonString(warning.code) + ",\"message\":" + jsonString(warning.text) +
                                "}";
                     }) +
           "}";
}

}  // namespace

std::string describeJson(const MapReport& report) {
    std::size_t replaced = 0;
    std::string object = asUtf8(jsonWithRawNames(report), replaced);
    if (replaced > 0) {
        object.insert(object.size() - 1,
                      ",\"notUtf8\":{\"code\":\"not-utf8\",\"bytes\":" + std::to_string(replaced) + ",\"message\":" +
                          jsonString(std::to_string(replaced) + (replaced == 1 ? " byte" : " bytes") +
                                     " of this report that are not UTF-8, in the map's file name or in names it holds, "
                                     "are written as U+FFFD") +
                          "}");
    }
    return object;
}

std::string jsonDocument(const std::vector<std::string>& reportsInJson) {
    return "{\"maps\":" + jsonArray(reportsInJson, [](const std::string& report) { return report; }) + "}\n";
}

tilemap::GameView gameView() { return levelGameView(kGameFrameWidth, kGameFrameHeight); }

MapReport checkMap(const std::filesystem::path& file) {
    MapReport report;
    report.file = file;
    std::optional<tiled::ReadFailure> readFailure;
    try {
        report.map = tiled::parse(file, {.lzma = tiled::isLzmaFileName(file), .skipUndrawable = true});
        report.skipped = report.map->skippedLayers();
    } catch (const tiled::ReadError& error) {
        readFailure = error.kind();
    }
    // The images are judged first, so that the game's refusal need not look for missing ones again.
    std::vector<TileMap2D::Image> present;
    if (report.map) {
        surveyLayers(report, report.map->layers());
        report.tilesets = report.map->tilesets().size();
        present = TileMap2D::imagesOf(*report.map, report.file.string());
        surveyImages(report, present);
        const std::unordered_set<std::string> missing = judgeImages(report);
        std::erase_if(present, [&](const TileMap2D::Image& image) { return missing.contains(image.name); });
    }
    const Refusal refusal = refusalOf(report, present);
    report.error = refusal.text;
    report.errorCode = errorCodeOf(report, readFailure, refusal);
    if (!report.map) return report;
    report.warnings = tilemap::mapWarnings(*report.map, gameView(), report.file.string());
    report.drawableLeavingOut = drawableLeavingOut(report);
    return report;
}

std::string describe(const MapReport& report) {
    const std::string head = report.file.generic_string() + ": ";
    if (!report.error.empty()) {
        if (!report.map) return head + report.error;
        std::string text = head + report.error;
        for (const auto& layer : report.skipped) text += "\n  " + tilemap::adviceFor(layer);
        return text + "\n  " + contents(report);
    }
    return head + contents(report);
}

std::string leftOut(const MapReport& report) {
    std::string text;
    for (const auto& layer : report.skipped) text += (text.empty() ? "" : ", ") + tilemap::layerNameOf(layer);
    return text;
}

std::string textReport(const MapReport& report) {
    std::string text = describe(report) + '\n';
    for (const auto& warning : report.warnings) text += "  warning: " + warning.text + '\n';
    return text;
}

}  // namespace mapreport
