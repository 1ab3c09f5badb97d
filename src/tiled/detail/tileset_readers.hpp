// The front ends of tile sets, one per format, both filling a TilesetDraft for the shared steps
// (tileset_steps.hpp): a JSON tile set, in a JSON map or in its own file, and an XML one, in a TMX
// map or in its own (TSX) file; and the file a map names, read as whichever it holds.
#pragma once

#include "tiled/detail/json_fields.hpp"
#include "tiled/detail/map_draft.hpp"
#include "tiled/detail/read_context.hpp"
#include "tiled/detail/xml_place.hpp"

#include <simdjson.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace pugi {
class xml_node;
}

namespace tiled::detail {

// The tile set file `source` (as the map names it), JSON or XML by its content, whatever its name;
// its text is held to what the map's tile set files may take together.
std::unique_ptr<Tileset> readTilesetFile(ReadContext& context, const std::filesystem::path& source,
                                         std::uint32_t firstGid);

// A JSON tile set's members `fields` into `draft`, which holds its first gid and name; its images
// lie in `imageDir` (empty for a set in the map).
std::unique_ptr<Tileset> readJsonTileset(ReadContext& context, const json::Fields& fields, TilesetDraft& draft,
                                         const std::filesystem::path& imageDir);
// A tile set file's JSON text.
std::unique_ptr<Tileset> readJsonTilesetFile(ReadContext& context, const simdjson::padded_string& text,
                                             const std::filesystem::path& source, std::uint32_t firstGid);

// The tile set of a <tileset> node: a TSX file's root (`source`), or one embedded in a TMX map.
std::unique_ptr<Tileset> readXmlTileset(ReadContext& context, const pugi::xml_node& root, const XmlPlace& place,
                                        std::uint32_t firstGid, const std::filesystem::path& source,
                                        const std::filesystem::path& imageDir);
// A tile set file's XML (TSX) text.
std::unique_ptr<Tileset> readTsxFile(ReadContext& context, std::string_view text, const std::filesystem::path& source,
                                     std::uint32_t firstGid);

}  // namespace tiled::detail
