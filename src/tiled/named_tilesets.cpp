// The tile set files a map names, read from the map alone: what a copy of the map needs beside it
// before it can be read whole.
#include "tiled/tiled.hpp"

#include "tiled/detail/map_text.hpp"

#include <simdjson.h>
#include <pugixml.hpp>

namespace tiled {
namespace {

std::vector<std::filesystem::path> namedInXml(const simdjson::padded_string& text) {
    std::vector<std::filesystem::path> sources;
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size())) return sources;
    for (const pugi::xml_node tileset : document.document_element().children("tileset")) {
        if (const std::string_view source = tileset.attribute("source").as_string(); !source.empty()) {
            sources.emplace_back(source);
        }
    }
    return sources;
}

std::vector<std::filesystem::path> namedInJson(const simdjson::padded_string& text) {
    std::vector<std::filesystem::path> sources;
    simdjson::dom::parser parser;
    simdjson::dom::array tilesets;
    if (parser.parse(text)["tilesets"].get_array().get(tilesets) != simdjson::SUCCESS) return sources;
    for (const simdjson::dom::element tileset : tilesets) {
        std::string_view source;
        if (tileset["source"].get_string().get(source) == simdjson::SUCCESS && !source.empty()) {
            sources.emplace_back(source);
        }
    }
    return sources;
}

}  // namespace

std::vector<std::filesystem::path> namedTilesetFiles(const std::filesystem::path& mapFile, bool lzma) {
    const detail::FileText read = lzma ? detail::readLzmaFile(mapFile) : detail::readTextFile(mapFile);
    if (!read.text) return {};
    const simdjson::padded_string& text = *read.text;
    const bool xml = detail::looksLikeXml(text) && detail::xmlRootName(text) == "map";
    std::vector<std::filesystem::path> files = xml ? namedInXml(text) : namedInJson(text);
    // Resolved as the reader resolves them: from the map's own folder.
    for (std::filesystem::path& file : files) file = mapFile.parent_path() / file;
    return files;
}

}  // namespace tiled
