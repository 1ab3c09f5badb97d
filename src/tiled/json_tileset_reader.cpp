// The JSON front end of tile sets, in a JSON map or in their own file: their members, their grid
// or collection tiles, and the tiles' animations, read into a TilesetDraft for the steps both
// formats share (tileset_steps.cpp).
#include "tiled/detail/map_text.hpp"
#include "tiled/detail/reader_text.hpp"
#include "tiled/detail/tileset_readers.hpp"
#include "tiled/detail/tileset_steps.hpp"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

namespace tiled::detail {
namespace {

using namespace json;  // the members of JSON objects, and the parsed values they hold

// One entry of a tile set's "tiles": the tile id it describes, if it gives one, and its members.
struct TileEntry {
    std::optional<std::int64_t> id;  ///< none for a key that is no tile id
    object members;
};

std::optional<std::int64_t> idFromKey(std::string_view key) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
    return error == std::errc() && end == key.data() + key.size() ? std::optional(id) : std::nullopt;
}

// The entries of "tiles": an array of objects that carry an "id", or, as the editor wrote it
// before version 1.2, one object whose members are keyed by tile id.
std::vector<TileEntry> tileEntries(const Fields& fields, const std::string& owner) {
    std::vector<TileEntry> entries;
    const auto tiles = fields.find("tiles");
    if (!tiles) {
        return entries;
    }
    const std::string tileOwner = owner + " tile";
    if (array items; tiles->get_array().get(items) == simdjson::SUCCESS) {
        entries.reserve(items.size());
        for (element item : items) {
            // A tile without an "id" is tile 0, as the editor reads it.
            const object members = asObject(item, tileOwner);
            entries.push_back({Fields(members, tileOwner).integer("id").value_or(0), members});
        }
        return entries;
    }
    object byId;
    if (tiles->get_object().get(byId) != simdjson::SUCCESS) {
        fields.fail("tiles", "an array, or an object keyed by tile id");
    }
    entries.reserve(byId.size());
    for (const auto [key, value] : byId) {
        entries.push_back({idFromKey(key), asObject(value, tileOwner + " " + std::string(key))});
    }
    return entries;
}

void readAnimation(const Fields& tileFields, TileParts& tile) {
    const auto frames = tileFields.arrayIfAny("animation");
    if (!frames) {
        return;
    }
    tile.animation.reserve(frames->size());
    for (element entry : *frames) {
        const std::string owner = tileFields.owner() + " " + std::to_string(tile.id) + " animation frame";
        const Fields frame(asObject(entry, owner), owner);
        const auto tileId = frame.integer("tileid");
        if (!tileId || *tileId < 0 || *tileId > kLargestTileId) {
            frame.fail("tileid", "a tile id, 0 or more");
        }
        tile.animation.push_back({std::uint32_t(*tileId), requireNonNegative(frame, "duration", 0)});
    }
}

void makeGridTiles(ReadContext& context, const Fields& fields, TilesetDraft& draft,
                   const std::filesystem::path& imageDir) {
    const std::string owner = "Tile set " + inQuotes(draft.parts.name);
    cutGrid(context, draft, fields.has("columns"), fields.has("tilecount"), owner);
    for (const TileEntry& entry : tileEntries(fields, owner)) {
        TileParts& tile = describedGridTile(draft, entry.id, owner);
        const Fields tileFields(entry.members, owner + " tile");
        const std::string_view image = tileFields.textOr("image", "");
        if (!image.empty()) {
            tile.image = imagePathIn(imageDir, image);
        }
        readAnimation(tileFields, tile);
    }
}

void makeCollectionTiles(ReadContext& context, const Fields& fields, TilesetDraft& draft,
                         const std::filesystem::path& imageDir) {
    const std::string owner = "Tile set " + inQuotes(draft.parts.name);
    const std::vector<TileEntry> entries = tileEntries(fields, owner);
    context.countTiles(entries.size(), draft.parts.name);
    draft.tiles.reserve(entries.size());
    for (const TileEntry& entry : entries) {
        const Fields tileFields(entry.members, owner + " tile");
        if (!entry.id || *entry.id < 0 || *entry.id > kLargestTileId) {
            tileFields.fail("id", "a tile id, 0 or more");
        }
        TileParts& tile = draft.tiles.emplace_back();
        tile.id = std::uint32_t(*entry.id);
        if (const std::string_view image = tileFields.textOr("image", ""); !image.empty()) {
            tile.image = imagePathIn(imageDir, image);
        }
        Vec2i imageSize{requireNonNegative(tileFields, "imagewidth", 0),
                        requireNonNegative(tileFields, "imageheight", 0)};
        if (!tile.image.empty() && !tileFields.has("imagewidth") && !tileFields.has("imageheight")) {
            // An image that cannot be read is reported when the game loads it.
            imageSize = imageSizeOnDisk(context, tile.image, tileFields.owner(), false).value_or(Vec2i{});
        }
        // From editor 1.9 on, a tile may show only a part of its image.
        tile.drawingRect = {requireNonNegative(tileFields, "x", 0), requireNonNegative(tileFields, "y", 0),
                            requireNonNegative(tileFields, "width", imageSize.x),
                            requireNonNegative(tileFields, "height", imageSize.y)};
        readAnimation(tileFields, tile);
    }
    sortCollection(draft, owner);
}

}  // namespace

std::unique_ptr<Tileset> readJsonTileset(ReadContext& context, const Fields& fields, TilesetDraft& draft,
                                         const std::filesystem::path& imageDir) {
    const std::string_view image = fields.textOr("image", "");
    draft.parts.imageSize = {requireNonNegative(fields, "imagewidth", 0), requireNonNegative(fields, "imageheight", 0)};
    draft.parts.margin = requireNonNegative(fields, "margin", 0);
    draft.parts.spacing = requireNonNegative(fields, "spacing", 0);
    draft.parts.columns = requireNonNegative(fields, "columns", 0);
    draft.parts.tileCount = requireNonNegative(fields, "tilecount", 0);
    draft.parts.transparentColor = colorOrNone(fields, "transparentcolor");
    if (const auto offset = fields.find("tileoffset")) {
        const Fields offsetFields(asObject(*offset, fields.owner() + " \"tileoffset\""),
                                  fields.owner() + " \"tileoffset\"");
        draft.parts.tileOffset = {offsetFields.integerOr("x", 0), offsetFields.integerOr("y", 0)};
    }
    if (image.empty()) {
        draft.parts.tileSize = {requireNonNegative(fields, "tilewidth", 0),
                                requireNonNegative(fields, "tileheight", 0)};
        makeCollectionTiles(context, fields, draft, imageDir);
    } else {
        draft.parts.imagePath = imagePathIn(imageDir, image);
        draft.parts.tileSize = {requirePositive(fields, "tilewidth"), requirePositive(fields, "tileheight")};
        if (!fields.has("imagewidth") && !fields.has("imageheight")) {
            findImageSize(context, draft.parts, !fields.has("columns") || !fields.has("tilecount"), fields.owner());
        }
        makeGridTiles(context, fields, draft, imageDir);
    }
    auto tileset = finishedTileset(context, draft);
    checkAnimations(*tileset);
    return tileset;
}

std::unique_ptr<Tileset> readJsonTilesetFile(ReadContext& context, const simdjson::padded_string& text,
                                             const std::filesystem::path& source, std::uint32_t firstGid) {
    const std::string owner = "Tile set " + inQuotes(source.generic_string());
    simdjson::dom::parser parser;
    element root;
    if (const auto error = parser.parse(text).get(root)) {
        fail(owner + " is not valid JSON: " + describeJsonError(text, error));
    }
    TilesetDraft draft;
    draft.parts.firstGid = firstGid;
    draft.parts.source = source;
    const Fields fields(asObject(root, owner), owner);
    draft.parts.name = fields.textOr("name", "");
    return readJsonTileset(context, fields, draft, source.parent_path());
}

}  // namespace tiled::detail
