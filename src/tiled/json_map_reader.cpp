// The JSON front end: a map's text parsed (its CSV arrays lifted out first), its own members and
// its tile sets; its layers are read in json_layer_reader.cpp.
#include "tiled/detail/json_map_reader.hpp"

#include "tiled/detail/map_text.hpp"
#include "tiled/detail/reader_text.hpp"
#include "tiled/detail/tileset_readers.hpp"
#include "tiled/detail/tileset_steps.hpp"

namespace tiled::detail {
namespace {

static_assert(simdjson::DEFAULT_MAX_DEPTH == kMaxNesting, "JSON and XML documents nest equally deep");

using namespace json;  // the members of JSON objects, and the parsed values they hold

// Whether a JSON document is a tile set as the editor saves one in its own file.
bool isTileset(element root) {
    std::string_view type;
    return root.at_key("type").get(type) == simdjson::SUCCESS && type == "tileset";
}

bool hasMapData(object root) {
    for (const char* key : {"width", "height", "tilewidth", "tileheight"}) {
        element value;
        if (root.at_key(key).get(value) != simdjson::SUCCESS || !value.is_number()) {
            return false;
        }
    }
    return true;
}

}  // namespace

MapDraft JsonMapReader::read(simdjson::padded_string text) {
    MapDraft map;
    {
        lifted_.emplace(text);
        simdjson::dom::parser parser;
        element root;
        bool parsed = lifted_->liftedAny() && parser.parse(lifted_->skeleton()).get(root) == simdjson::SUCCESS;
        if (!parsed) {
            // Nothing lifted, or a text the parser refuses: the whole text is parsed as it is, so
            // that a fault is named and placed exactly as written.
            lifted_.reset();
            if (const auto error = parser.parse(text).get(root)) {
                context_.failWholeFile(ReadFailure::InvalidJson, "Invalid JSON: " + describeJsonError(text, error));
            }
        }
        if (lifted_) {
            lifted_->dropSkeleton();
            text = simdjson::padded_string();
        }
        object members;
        if (root.get_object().get(members) != simdjson::SUCCESS || !hasMapData(members)) {
            context_.failWholeFile(ReadFailure::MissingData, isTileset(root)
                                                                 ? "Missing map data... The file is a tile set "
                                                                   "(\"type\": \"tileset\"); " +
                                                                       std::string(kTilesetGivenAsMap)
                                                                 : "Missing map data...");
        }
        readMap(Fields(members, "Map"), map);
    }
    // The parsed JSON and the text are gone; the decoded ids are all that is left of them.
    text = simdjson::padded_string();
    lifted_.reset();
    return map;
}

void JsonMapReader::readMap(const Fields& fields, MapDraft& draft) {
    MapParts& map = draft.parts;
    map.size = {requireNonNegative(fields, "width", 0), requireNonNegative(fields, "height", 0)};
    map.tileSize = {requireNonNegative(fields, "tilewidth", 0), requireNonNegative(fields, "tileheight", 0)};
    map.infinite = fields.booleanOr("infinite", false);
    map.orientation = fields.textOr("orientation", "orthogonal");
    map.backgroundColor = fields.textOr("backgroundcolor", "");
    map.parallaxOrigin = {float(fields.numberOr("parallaxoriginx", 0.0)),
                          float(fields.numberOr("parallaxoriginy", 0.0))};
    readTilesets(fields, map);
    readLayers(fields, draft.layers);
}

void JsonMapReader::readTilesets(const Fields& fields, MapParts& map) {
    const auto entries = fields.arrayIfAny("tilesets");
    if (!entries) {
        return;
    }
    for (element entry : *entries) {
        map.tilesets.push_back(readTileset(entry, map.tilesets.size()));
    }
    checkFirstGids(map.tilesets);
}

std::unique_ptr<Tileset> JsonMapReader::readTileset(element entry, std::size_t index) {
    const std::string owner = "Tile set " + std::to_string(index + 1);
    const Fields fields(asObject(entry, owner), owner);
    const auto firstGid = fields.integer("firstgid");
    if (!firstGid || *firstGid < 1 || *firstGid > kLargestTileId) {
        fields.fail("firstgid", "a tile id from 1 up");
    }
    if (const auto source = fields.find("source")) {
        std::string_view sourceText;
        if (source->get_string().get(sourceText) != simdjson::SUCCESS) {
            fields.fail("source", "a string");
        }
        return readTilesetFile(context_, std::filesystem::path(sourceText), std::uint32_t(*firstGid));
    }
    TilesetDraft draft;
    draft.parts.firstGid = std::uint32_t(*firstGid);
    draft.parts.name = fields.textOr("name", "");
    return readJsonTileset(context_, Fields(asObject(entry, owner), "Tile set " + inQuotes(draft.parts.name)), draft,
                           {});
}

}  // namespace tiled::detail
