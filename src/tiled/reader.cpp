// The map reader: JSON map and tile set documents into the model of tiled.hpp.
#include "tiled/detail/reader.hpp"

#include "tiled/detail/color_text.hpp"
#include "tiled/detail/map_text.hpp"
#include "tiled/detail/reader_text.hpp"
#include "tiled/detail/tile_lookup.hpp"

#include "files/picture_header.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>

namespace tiled {
namespace {

using json::Fields;
using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// Caps that keep a small hostile file from claiming gigabytes; far above any real level.
constexpr std::size_t kMaxCellsPerMap = std::size_t(1) << 25;
constexpr std::size_t kMaxTilesPerMap = std::size_t(1) << 20;

using detail::cellText;
using detail::fail;
using detail::inQuotes;

object asObject(element value, const std::string& what) {
    object members;
    if (value.get_object().get(members) != simdjson::SUCCESS) {
        fail(what + " is not a JSON object");
    }
    return members;
}

int requirePositive(const Fields& fields, std::string_view key) {
    const int value = fields.integerOr(key, 0);
    if (value <= 0) {
        fields.fail(key, "a whole number above 0");
    }
    return value;
}

int requireNonNegative(const Fields& fields, std::string_view key, int fallback) {
    const int value = fields.integerOr(key, fallback);
    if (value < 0) {
        fields.fail(key, "a whole number, 0 or more");
    }
    return value;
}

// An optional "#rrggbb" member; the empty text means no colour, as the editor reads it.
std::optional<Rgb> colorOrNone(const Fields& fields, std::string_view key) {
    const std::string_view text = fields.textOr(key, "");
    if (text.empty()) {
        return std::nullopt;
    }
    const auto color = detail::colorFromText(text);
    if (!color) {
        fields.fail(key, "a colour \"#rrggbb\"");
    }
    return color;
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

LayerType layerTypeNamed(std::string_view name) {
    if (name == "tilelayer") return LayerType::TileLayer;
    if (name == "objectgroup") return LayerType::ObjectGroup;
    if (name == "imagelayer") return LayerType::ImageLayer;
    if (name == "group") return LayerType::Group;
    return LayerType::Undefined;
}

}  // namespace

const Tile* Tileset::tile(std::uint32_t id) const {
    if (id < tiles_.size() && tiles_[id].id() == id) {
        return &tiles_[id];
    }
    auto found = std::lower_bound(tiles_.begin(), tiles_.end(), id,
                                  [](const Tile& t, std::uint32_t wanted) { return t.id() < wanted; });
    return found != tiles_.end() && found->id() == id ? &*found : nullptr;
}

std::unique_ptr<Map> Reader::read(simdjson::padded_string text) {
    // The editor saves maps as XML or JSON under any name; the first character tells which.
    if (detail::looksLikeXml(text) && detail::xmlRootName(text) == "map") {
        return readXmlMap(text.data(), text.size());
    }
    return readJson(std::move(text));
}

std::unique_ptr<Map> Reader::readJson(simdjson::padded_string text) {
    auto map = std::make_unique<Map>();
    map_ = map.get();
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
                throw ReadError(ReadFailure::InvalidJson, "Invalid JSON: " + detail::describeJsonError(text, error));
            }
        }
        if (lifted_) {
            lifted_->dropSkeleton();
            text = simdjson::padded_string();
        }
        object members;
        if (root.get_object().get(members) != simdjson::SUCCESS || !hasMapData(members)) {
            throw ReadError(ReadFailure::MissingData, "Missing map data...");
        }
        readMap(Fields(members, "Map"), *map);
    }
    // The parsed JSON and the text are gone; the decoded ids are all that is left of them.
    text = simdjson::padded_string();
    lifted_.reset();
    placeTiles(*map);
    return map;
}

void Reader::readMap(const Fields& fields, Map& map) {
    map.size_ = {requireNonNegative(fields, "width", 0), requireNonNegative(fields, "height", 0)};
    map.tileSize_ = {requireNonNegative(fields, "tilewidth", 0), requireNonNegative(fields, "tileheight", 0)};
    map.infinite_ = fields.booleanOr("infinite", false);
    map.orientation_ = fields.textOr("orientation", "orthogonal");
    map.backgroundColor_ = fields.textOr("backgroundcolor", "");
    map.parallaxOrigin_ = {float(fields.numberOr("parallaxoriginx", 0.0)),
                           float(fields.numberOr("parallaxoriginy", 0.0))};
    readTilesets(fields, map);
    readLayers(fields, map.layers_);
}

// ---- tile sets --------------------------------------------------------------------------------

void Reader::readTilesets(const Fields& fields, Map& map) {
    const auto entries = fields.arrayIfAny("tilesets");
    if (!entries) {
        return;
    }
    for (element entry : *entries) {
        map.tilesets_.push_back(readTileset(entry, map.tilesets_.size()));
    }
    checkFirstGids(map);
}

void Reader::checkFirstGids(const Map& map) {
    std::vector<const Tileset*> byGid;
    for (const auto& tileset : map.tilesets_) {
        byGid.push_back(tileset.get());
    }
    std::sort(byGid.begin(), byGid.end(), [](auto* a, auto* b) { return a->firstGid() < b->firstGid(); });
    for (std::size_t i = 1; i < byGid.size(); ++i) {
        if (byGid[i]->firstGid() == byGid[i - 1]->firstGid()) {
            fail("Tile sets " + inQuotes(byGid[i - 1]->name()) + " and " + inQuotes(byGid[i]->name()) +
                 " share firstgid " + std::to_string(byGid[i]->firstGid()));
        }
    }
}

std::unique_ptr<Tileset> Reader::readTileset(element entry, std::size_t index) {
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
        auto tileset = readExternalTileset(std::filesystem::path(sourceText), std::uint32_t(*firstGid));
        tileset->source_ = sourceText;
        return tileset;
    }
    auto tileset = std::make_unique<Tileset>();
    tileset->firstGid_ = std::uint32_t(*firstGid);
    tileset->name_ = fields.textOr("name", "");
    readTilesetBody(Fields(asObject(entry, owner), "Tile set " + inQuotes(tileset->name_)), *tileset, {});
    return tileset;
}

std::unique_ptr<Tileset> Reader::readExternalTileset(const std::filesystem::path& source, std::uint32_t firstGid) {
    const std::string owner = "Tile set " + inQuotes(source.generic_string());
    const std::filesystem::path file = baseDir_ / source;
    const detail::FileText read = detail::readTextFile(file);
    if (!read.text) {
        fail(read.failure.missing()
                 ? "Tile set file not found: " + file.generic_string()
                 : "Cannot read tile set file " + file.generic_string() + ": " + read.failure.reason);
    }
    const simdjson::padded_string& text = *read.text;
    // The editor saves tile sets as XML or JSON under any name; the first character tells which.
    if (detail::looksLikeXml(text)) {
        return readXmlTileset(text, source, firstGid);
    }
    simdjson::dom::parser parser;
    element root;
    if (const auto error = parser.parse(text).get(root)) {
        fail(owner + " is not valid JSON: " + detail::describeJsonError(text, error));
    }
    auto tileset = std::make_unique<Tileset>();
    tileset->firstGid_ = firstGid;
    const Fields fields(asObject(root, owner), owner);
    tileset->name_ = fields.textOr("name", "");
    readTilesetBody(fields, *tileset, source.parent_path());
    return tileset;
}

void Reader::readTilesetBody(const Fields& fields, Tileset& tileset, const std::filesystem::path& imageDir) {
    const std::string_view image = fields.textOr("image", "");
    tileset.imageSize_ = {requireNonNegative(fields, "imagewidth", 0), requireNonNegative(fields, "imageheight", 0)};
    tileset.margin_ = requireNonNegative(fields, "margin", 0);
    tileset.spacing_ = requireNonNegative(fields, "spacing", 0);
    tileset.columns_ = requireNonNegative(fields, "columns", 0);
    tileset.tileCount_ = requireNonNegative(fields, "tilecount", 0);
    tileset.transparentColor_ = colorOrNone(fields, "transparentcolor");
    if (const auto offset = fields.find("tileoffset")) {
        const Fields offsetFields(asObject(*offset, fields.owner() + " \"tileoffset\""),
                                  fields.owner() + " \"tileoffset\"");
        tileset.tileOffset_ = {offsetFields.integerOr("x", 0), offsetFields.integerOr("y", 0)};
    }
    if (image.empty()) {
        tileset.tileSize_ = {requireNonNegative(fields, "tilewidth", 0), requireNonNegative(fields, "tileheight", 0)};
        makeCollectionTiles(fields, tileset, imageDir);
    } else {
        tileset.imagePath_ = imagePathIn(imageDir, image);
        tileset.tileSize_ = {requirePositive(fields, "tilewidth"), requirePositive(fields, "tileheight")};
        if (!fields.has("imagewidth") && !fields.has("imageheight")) {
            findImageSize(tileset, !fields.has("columns") || !fields.has("tilecount"), fields.owner());
        }
        makeGridTiles(fields, tileset, imageDir);
    }
    checkAnimations(tileset);
}

namespace {

// One entry of a tile set's "tiles": the tile id it describes, if it gives one, and its members.
struct TileEntry {
    std::optional<std::int64_t> id;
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
            const object members = asObject(item, tileOwner);
            entries.push_back({Fields(members, tileOwner).integer("id"), members});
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

}  // namespace

void Reader::makeGridTiles(const Fields& fields, Tileset& tileset, const std::filesystem::path& imageDir) {
    const std::string owner = "Tile set " + inQuotes(tileset.name_);
    cutGrid(tileset, fields.has("columns"), fields.has("tilecount"), owner);
    for (const TileEntry& entry : tileEntries(fields, owner)) {
        Tile& tile = describedGridTile(tileset, entry.id, owner);
        const Fields tileFields(entry.members, owner + " tile");
        const std::string_view image = tileFields.textOr("image", "");
        if (!image.empty()) {
            tile.image_ = imagePathIn(imageDir, image);
        }
        readAnimation(tileFields, tile);
    }
}

void Reader::makeCollectionTiles(const Fields& fields, Tileset& tileset, const std::filesystem::path& imageDir) {
    const std::string owner = "Tile set " + inQuotes(tileset.name_);
    const std::vector<TileEntry> entries = tileEntries(fields, owner);
    countTiles(tileset, entries.size());
    tileset.tiles_.reserve(entries.size());
    for (const TileEntry& entry : entries) {
        const Fields tileFields(entry.members, owner + " tile");
        if (!entry.id || *entry.id < 0 || *entry.id > kLargestTileId) {
            tileFields.fail("id", "a tile id, 0 or more");
        }
        Tile& tile = tileset.tiles_.emplace_back();
        tile.id_ = std::uint32_t(*entry.id);
        tile.tileset_ = &tileset;
        if (const std::string_view image = tileFields.textOr("image", ""); !image.empty()) {
            tile.image_ = imagePathIn(imageDir, image);
        }
        Vec2i imageSize{requireNonNegative(tileFields, "imagewidth", 0),
                        requireNonNegative(tileFields, "imageheight", 0)};
        if (!tile.image_.empty() && !tileFields.has("imagewidth") && !tileFields.has("imageheight")) {
            // An image that cannot be read is reported when the game loads it.
            imageSize = imageSizeOnDisk(tile.image_, tileFields.owner(), false).value_or(Vec2i{});
        }
        // From editor 1.9 on, a tile may show only a part of its image.
        tile.drawingRect_ = {requireNonNegative(tileFields, "x", 0), requireNonNegative(tileFields, "y", 0),
                             requireNonNegative(tileFields, "width", imageSize.x),
                             requireNonNegative(tileFields, "height", imageSize.y)};
        readAnimation(tileFields, tile);
    }
    sortCollection(tileset, owner);
}

void Reader::readAnimation(const Fields& tileFields, Tile& tile) {
    const auto frames = tileFields.arrayIfAny("animation");
    if (!frames) {
        return;
    }
    tile.animation_.reserve(frames->size());
    for (element entry : *frames) {
        const std::string owner = tileFields.owner() + " " + std::to_string(tile.id_) + " animation frame";
        const Fields frame(asObject(entry, owner), owner);
        const auto tileId = frame.integer("tileid");
        if (!tileId || *tileId < 0 || *tileId > kLargestTileId) {
            frame.fail("tileid", "a tile id, 0 or more");
        }
        tile.animation_.push_back({std::uint32_t(*tileId), requireNonNegative(frame, "duration", 0)});
    }
}

// ---- tile set steps of both formats -----------------------------------------------------------

// External tile sets name images relative to their own file; an absolute path stays as it is.
std::filesystem::path Reader::imagePathIn(const std::filesystem::path& imageDir, std::string_view image) {
    return imageDir.empty() ? std::filesystem::path(image) : imageDir / image;
}

void Reader::checkAnimations(const Tileset& tileset) {
    for (const Tile& tile : tileset.tiles_) {
        for (const AnimationFrame& frame : tile.animation_) {
            if (!tileset.tile(frame.tileId)) {
                fail("Tile set " + inQuotes(tileset.name_) + " tile " + std::to_string(tile.id_) +
                     ": animation frame shows tile " + std::to_string(frame.tileId) + ", which the set lacks");
            }
        }
    }
}

void Reader::countTiles(const Tileset& tileset, std::size_t count) {
    tilesMade_ += count;
    if (count > kMaxTilesPerMap || tilesMade_ > kMaxTilesPerMap) {
        fail("Tile set " + inQuotes(tileset.name_) + " brings the map to more than " +
             std::to_string(kMaxTilesPerMap) + " tiles");
    }
}

void Reader::cutGrid(Tileset& tileset, bool columnsGiven, bool countGiven, const std::string& owner) {
    const std::int64_t stepX = std::int64_t(tileset.tileSize_.x) + tileset.spacing_;
    const std::int64_t stepY = std::int64_t(tileset.tileSize_.y) + tileset.spacing_;
    // The editor's own rule for how many cells fit in the image.
    const auto fitting = [&](int imageExtent, std::int64_t step) {
        return std::max<std::int64_t>(0, (std::int64_t(imageExtent) - 2 * tileset.margin_ + tileset.spacing_) / step);
    };
    if (!columnsGiven) {
        tileset.columns_ = int(fitting(tileset.imageSize_.x, stepX));
    }
    if (!countGiven) {
        tileset.tileCount_ = int(std::min<std::int64_t>(std::numeric_limits<int>::max(),
                                                        tileset.columns_ * fitting(tileset.imageSize_.y, stepY)));
    }
    if (tileset.tileCount_ > 0 && tileset.columns_ <= 0) {
        fail(owner + " has " + std::to_string(tileset.tileCount_) + " tiles but no columns");
    }
    countTiles(tileset, std::size_t(tileset.tileCount_));
    tileset.tiles_.resize(std::size_t(tileset.tileCount_));
    for (int id = 0; id < tileset.tileCount_; ++id) {
        Tile& tile = tileset.tiles_[std::size_t(id)];
        tile.id_ = std::uint32_t(id);
        tile.tileset_ = &tileset;
        const std::int64_t x = tileset.margin_ + (id % tileset.columns_) * stepX;
        const std::int64_t y = tileset.margin_ + (id / tileset.columns_) * stepY;
        if (x > std::numeric_limits<int>::max() || y > std::numeric_limits<int>::max()) {
            fail(owner + ": tile " + std::to_string(id) + " lies beyond any image size");
        }
        tile.drawingRect_ = {int(x), int(y), tileset.tileSize_.x, tileset.tileSize_.y};
    }
}

Tile& Reader::describedGridTile(Tileset& tileset, std::optional<std::int64_t> id, const std::string& owner) {
    if (!id || *id < 0 || *id >= tileset.tileCount_) {
        fail(owner + " describes a tile whose \"id\" is not one of its " + std::to_string(tileset.tileCount_) +
             " tiles");
    }
    return tileset.tiles_[std::size_t(*id)];
}

void Reader::sortCollection(Tileset& tileset, const std::string& owner) {
    std::sort(tileset.tiles_.begin(), tileset.tiles_.end(),
              [](const Tile& a, const Tile& b) { return a.id() < b.id(); });
    for (std::size_t i = 1; i < tileset.tiles_.size(); ++i) {
        if (tileset.tiles_[i].id() == tileset.tiles_[i - 1].id()) {
            fail(owner + " lists tile " + std::to_string(tileset.tiles_[i].id()) + " twice");
        }
    }
}

std::optional<Vec2i> Reader::imageSizeOnDisk(const std::filesystem::path& image, const std::string& owner,
                                             bool needed) const {
    const std::filesystem::path file = baseDir_ / image;
    // Read from the header as the game reads it, so that what the game refuses gives no size here.
    const files::PictureCheck picture = files::checkPictureFile(file);
    if (!picture.header && needed) {
        fail(owner + " does not give the size of its image, and the image cannot be read for it: " +
             file.generic_string() + ": " + picture.refusal);
    }
    if (!picture.header) return std::nullopt;
    return Vec2i{int(picture.header->size.width), int(picture.header->size.height)};
}

void Reader::findImageSize(Tileset& tileset, bool needed, const std::string& owner) const {
    if (const auto size = imageSizeOnDisk(tileset.imagePath_, owner, needed)) {
        tileset.imageSize_ = *size;
    }
}

// ---- layers -----------------------------------------------------------------------------------

void Reader::readLayers(const Fields& owner, std::vector<Layer>& into) {
    const auto entries = owner.arrayIfAny("layers");
    if (!entries) {
        return;
    }
    // Exactly sized, so that the pending tile layers may point into it.
    into.reserve(entries->size());
    for (element entry : *entries) {
        Layer& layer = into.emplace_back();
        readLayer(asObject(entry, "Layer " + std::to_string(into.size()) + " of " + owner.owner()), layer);
        if (skipped(layer, *map_)) into.pop_back();
    }
}

bool Reader::skipped(const Layer& layer, Map& map) const {
    const bool undrawable =
        layer.type_ == LayerType::ObjectGroup || (layer.type_ == LayerType::ImageLayer && layer.image_.empty());
    if (!options_.skipUndrawable || !undrawable) {
        return false;
    }
    map.skippedLayers_.push_back({layer.type_, layer.name_, layer.id_, groups_});
    return true;
}

void Reader::readLayer(object json, Layer& layer) {
    {
        const Fields unnamed(json, "A layer");
        layer.name_ = unnamed.textOr("name", "");
    }
    const Fields fields(json, "Layer " + inQuotes(layer.name_));
    layer.type_ = layerTypeNamed(fields.textOr("type", ""));
    layer.id_ = fields.integerOr("id", 0);
    layer.offset_ = {float(fields.numberOr("offsetx", 0.0)), float(fields.numberOr("offsety", 0.0))};
    layer.parallax_ = {float(fields.numberOr("parallaxx", 1.0)), float(fields.numberOr("parallaxy", 1.0))};
    layer.visible_ = fields.booleanOr("visible", true);
    layer.opacity_ = float(fields.numberOr("opacity", 1.0));
    layer.tintColor_ = fields.textOr("tintcolor", "");
    switch (layer.type_) {
    case LayerType::TileLayer:
        readTileData(fields, layer);
        break;
    case LayerType::ImageLayer:
        layer.image_ = fields.textOr("image", "");
        layer.repeatX_ = fields.booleanOr("repeatx", false);
        layer.repeatY_ = fields.booleanOr("repeaty", false);
        layer.transparentColor_ = colorOrNone(fields, "transparentcolor");
        break;
    case LayerType::Group:
        groups_.push_back(layer.name_);
        readLayers(fields, layer.layers_);
        groups_.pop_back();
        break;
    default:
        break;
    }
}

Reader::DataFormat Reader::readDataFormat(const Fields& fields) {
    DataFormat format;
    const std::string_view encoding = fields.textOr("encoding", "csv");
    const std::string_view compression = fields.textOr("compression", "");
    if (encoding == "base64") {
        format.base64 = true;
    } else if (encoding != "csv") {
        fail(fields.owner() + " uses unknown encoding " + inQuotes(encoding));
    }
    const auto named = detail::compressionNamed(compression);
    if (!named) {
        fail(fields.owner() + " uses unknown compression " + inQuotes(compression));
    }
    if (*named != detail::Compression::None && !format.base64) {
        fail(fields.owner() + " uses compression " + inQuotes(compression) + " without base64 encoding");
    }
    format.compression = *named;
    return format;
}

void Reader::countCells(const std::string& owner, std::size_t cells) {
    cellsRead_ += cells;
    if (cells > kMaxCellsPerMap || cellsRead_ > kMaxCellsPerMap) {
        fail(owner + " brings the map to more than " + std::to_string(kMaxCellsPerMap) + " cells");
    }
}

void Reader::readTileData(const Fields& fields, Layer& layer) {
    const DataFormat format = readDataFormat(fields);
    PendingLayer pending{&layer, {}};
    if (const auto chunks = fields.arrayIfAny("chunks")) {
        for (element entry : *chunks) {
            const Fields chunk(asObject(entry, fields.owner() + " chunk"), fields.owner() + " chunk");
            CellBlock block;
            block.column = chunk.integerOr("x", 0);
            block.row = chunk.integerOr("y", 0);
            block.width = requireNonNegative(chunk, "width", 0);
            block.height = requireNonNegative(chunk, "height", 0);
            block.where = ", chunk at " + cellText(block.column, block.row);
            const Fields located(asObject(entry, fields.owner() + " chunk"), fields.owner() + block.where);
            if (std::int64_t(block.column) + block.width > std::numeric_limits<int>::max() ||
                std::int64_t(block.row) + block.height > std::numeric_limits<int>::max()) {
                fail(located.owner() + " reaches beyond the largest cell number");
            }
            const auto data = located.find("data");
            if (!data) {
                fail(located.owner() + " has no \"data\"");
            }
            pending.blocks.push_back(readBlock(located, *data, format, std::move(block)));
        }
    } else if (const auto data = fields.find("data")) {
        CellBlock block;
        block.width = requireNonNegative(fields, "width", 0);
        block.height = requireNonNegative(fields, "height", 0);
        pending.blocks.push_back(readBlock(fields, *data, format, std::move(block)));
    } else {
        fail(fields.owner() + " has neither \"data\" nor \"chunks\"");
    }
    pending_.push_back(std::move(pending));
}

Reader::CellBlock Reader::readBlock(const Fields& fields, element data, DataFormat format, CellBlock block) {
    const std::size_t expected = std::size_t(block.width) * std::size_t(block.height);
    countCells(fields.owner(), expected);
    const std::string size = std::to_string(block.width) + " x " + std::to_string(block.height) + " = " +
                             std::to_string(expected) + " cells";
    const std::string kind = block.where.empty() ? "the layer is " : "the chunk is ";
    std::string_view marker;
    const bool lifted = lifted_ && data.get_string().get(marker) == simdjson::SUCCESS && lifted_->isMarker(marker);
    if (!format.base64 && lifted) {
        block.gids = lifted_->take(marker);
        if (block.gids.count != expected) {
            fail(fields.owner() + ": tile data holds " + std::to_string(block.gids.count) + " tile ids, but " +
                 kind + size);
        }
        return block;
    }
    if (!format.base64) {
        array items;
        if (data.get_array().get(items) != simdjson::SUCCESS) {
            fail(fields.owner() + ": \"data\" must be an array of tile ids (or set \"encoding\": \"base64\")");
        }
        if (items.size() != expected) {
            fail(fields.owner() + ": tile data holds " + std::to_string(items.size()) + " tile ids, but " +
                 kind + size);
        }
        readCsvIds(fields, items, block);
        return block;
    }
    std::string_view text;
    if (lifted || data.get_string().get(text) != simdjson::SUCCESS) {
        fail(fields.owner() + ": \"data\" must be base64 text");
    }
    try {
        block.gids = detail::decodeGids(text, format.compression, expected);
    } catch (const detail::DataError& error) {
        fail(fields.owner() + ": " + error.what());
    }
    if (block.gids.count != expected) {
        const std::string found = block.gids.count > expected ? "more than " + std::to_string(expected)
                                                              : std::to_string(block.gids.count);
        fail(fields.owner() + ": tile data holds " + found + " tile ids, but " + kind + size);
    }
    return block;
}

void Reader::readCsvIds(const Fields& fields, array items, CellBlock& block) {
    block.gids.ids = detail::unclearedIds(items.size());
    block.gids.count = items.size();
    std::uint32_t* out = block.gids.ids.get();
    std::size_t index = 0;
    for (element item : items) {
        std::int64_t gid = -1;
        if (item.get_int64().get(gid) != simdjson::SUCCESS || gid < 0 ||
            gid > std::int64_t(std::numeric_limits<std::uint32_t>::max())) {
            fail(fields.owner() + ": tile data item " + std::to_string(index) +
                 " is not a tile id (a whole number from 0 to 4294967295)");
        }
        out[index++] = std::uint32_t(gid);
    }
}

// ---- tile objects -----------------------------------------------------------------------------

void Reader::failOnCell(const Layer& layer, const CellBlock& block, const TileLookup& lookup, int column, int row,
                        std::uint32_t gid) {
    std::string text = "Layer " + inQuotes(layer.name_) + block.where + ": cell " +
                       cellText(std::int64_t(block.column) + column, std::int64_t(block.row) + row) +
                       " holds tile id " + std::to_string(gid) + ", which belongs to no tile set";
    if (const Tileset* near = lookup.setFor(gid)) {
        text += " (tile set " + inQuotes(near->name()) + " starts at " + std::to_string(near->firstGid()) +
                " and has " + std::to_string(near->tiles().size()) + " tiles)";
    }
    fail(text);
}

// Strips of columns, read row by row, is the order in which a bad cell is looked for: the first
// one met in it is the one reported. Cells before `numbered` hold tile numbers already, all good.
constexpr std::size_t kReportingStripColumns = 128;

void Reader::failOnFirstBadCell(const Layer& layer, const CellBlock& block, const TileLookup& lookup,
                                std::size_t numbered) {
    const std::uint32_t* ids = block.gids.ids.get();
    const auto width = std::size_t(block.width);
    const auto height = std::size_t(block.height);
    for (std::size_t first = 0; first < width; first += kReportingStripColumns) {
        const std::size_t last = std::min(width, first + kReportingStripColumns);
        for (std::size_t row = 0; row < height; ++row) {
            for (std::size_t column = first; column < last; ++column) {
                const std::size_t index = row * width + column;
                const std::uint32_t gid = ids[index] & ~kFlipFlags;
                if (index >= numbered && gid != 0 && lookup.numberFor(gid) == 0) {
                    failOnCell(layer, block, lookup, int(column), int(row), gid);
                }
            }
        }
    }
    fail("Layer " + inQuotes(layer.name_) + block.where + " holds a tile id that belongs to no tile set");
}

Reader::CellCounts Reader::numberTiles(const Layer& layer, CellBlock& block, const TileLookup& lookup) {
    std::uint32_t* ids = block.gids.ids.get();
    CellCounts counts;
    for (std::size_t i = 0; i < block.gids.count; ++i) {
        const std::uint32_t gid = ids[i] & ~kFlipFlags;
        const std::uint32_t number = gid == 0 ? 0 : lookup.numberFor(gid);
        if (gid != 0 && number == 0) {
            failOnFirstBadCell(layer, block, lookup, i);
        }
        counts.filled += number != 0;
        counts.flipped += number != 0 && (ids[i] & kFlipFlags) != 0;
        ids[i] = number;
    }
    return counts;
}

void Reader::placeBlock(Layer& layer, CellBlock& block, const TileLookup& lookup, TileCells& cells) {
    // The block's own ids, numbered where they lie, become the cells: its columns are runs whose
    // rows lie one block width apart.
    const CellCounts counts = numberTiles(layer, block, lookup);
    cells.filled_ = counts.filled;
    layer.flippedCells_ = counts.flipped;
    cells.runs_.reserve(std::size_t(block.height > 0 ? block.width : 0));
    for (int column = 0; column < block.width && block.height > 0; ++column) {
        cells.runs_.push_back({block.column + column, block.row, std::uint32_t(block.height),
                               std::uint32_t(block.width), std::size_t(column)});
    }
    cells.cells_ = std::move(block.gids.ids);
}

void Reader::placeChunks(Layer& layer, std::vector<CellBlock>& blocks, const TileLookup& lookup,
                         TileCells& cells) {
    for (CellBlock& block : blocks) {
        layer.flippedCells_ += numberTiles(layer, block, lookup).flipped;
    }
    // One piece per column of each chunk, in column-major order; pieces of a column that share
    // rows are merged into one run, and a cell filled by two chunks is an error.
    struct Piece {
        int column, row, height;
        const std::uint32_t* ids;  ///< the piece's top cell
        std::size_t stride;        ///< from one row to the next
    };
    std::vector<Piece> pieces;
    for (const CellBlock& block : blocks) {
        for (int column = 0; column < block.width && block.height > 0; ++column) {
            pieces.push_back({block.column + column, block.row, block.height, block.gids.ids.get() + column,
                              std::size_t(block.width)});
        }
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        return a.column != b.column ? a.column < b.column : a.row < b.row;
    });
    // The runs first, then their cells in one buffer.
    std::vector<std::pair<std::size_t, std::size_t>> merged;  // the pieces [first, last) of each run
    std::size_t total = 0;
    for (std::size_t first = 0; first < pieces.size();) {
        std::int64_t bottom = std::int64_t(pieces[first].row) + pieces[first].height;  // one past the run's last row
        std::size_t last = first + 1;
        for (; last < pieces.size() && pieces[last].column == pieces[first].column && pieces[last].row < bottom;
             ++last) {
            bottom = std::max(bottom, std::int64_t(pieces[last].row) + pieces[last].height);
        }
        const auto length = std::size_t(bottom - pieces[first].row);
        cells.runs_.push_back({pieces[first].column, pieces[first].row, std::uint32_t(length), 1, total});
        merged.emplace_back(first, last);
        total += length;
        first = last;
    }
    cells.cells_ = std::make_unique<std::uint32_t[]>(total);
    std::size_t filled = 0;
    for (std::size_t r = 0; r < merged.size(); ++r) {
        const TileCells::Run& run = cells.runs_[r];
        std::uint32_t* out = cells.cells_.get() + run.first;
        std::int64_t clash = std::int64_t(run.row) + run.length;  // first row that two chunks fill
        for (std::size_t i = merged[r].first; i < merged[r].second; ++i) {
            const Piece& piece = pieces[i];
            for (int row = 0; row < piece.height; ++row) {
                const std::uint32_t number = piece.ids[std::size_t(row) * piece.stride];
                std::uint32_t& cell = out[std::size_t(piece.row - run.row + row)];
                if (number == 0) continue;
                if (cell != 0) clash = std::min(clash, std::int64_t(piece.row) + row);
                cell = number;
                ++filled;
            }
        }
        if (clash != std::int64_t(run.row) + run.length) {
            fail("Layer " + inQuotes(layer.name_) + ": chunks overlap at cell " + cellText(run.column, clash));
        }
    }
    cells.filled_ = filled;
}

void Reader::numberMapTiles(Map& map) {
    map.tilesByNumber_.assign(1, nullptr);
    for (const auto& tileset : map.tilesets_) {
        for (Tile& tile : tileset->tiles_) {
            tile.number_ = std::uint32_t(map.tilesByNumber_.size());
            map.tilesByNumber_.push_back(&tile);
        }
    }
}

void Reader::placeTiles(Map& map) {
    numberMapTiles(map);
    const TileLookup lookup(map.tilesets_);
    for (PendingLayer& pending : pending_) {
        Layer& layer = *pending.layer;
        TileCells& cells = layer.tileObjects_;
        cells.tiles_ = map.tilesByNumber_.data();
        if (pending.blocks.size() == 1) {
            placeBlock(layer, pending.blocks.front(), lookup, cells);
        } else {
            placeChunks(layer, pending.blocks, lookup, cells);
        }
        pending.blocks.clear();
    }
    pending_.clear();
}

// ---- entry points -----------------------------------------------------------------------------

std::unique_ptr<Map> ReadResult::take() && {
    if (!map_) throw *error_;
    return std::move(map_);
}

namespace {

// The map that `read` makes, or the error that stopped it.
template <class Read>
ReadResult caught(Read&& read) {
    try {
        return read();
    } catch (ReadError& error) {
        return std::move(error);
    }
}

// Why a map file's text could not be had. A missing file keeps the texts it always had; any
// other reason is named.
ReadError unreadable(const std::filesystem::path& file, const detail::FileText& read, bool lzma) {
    if (!read.unpackFailure.empty()) return ReadError(ReadFailure::DecompressionFailed, read.unpackFailure);
    if (read.failure.missing()) {
        return lzma ? ReadError(ReadFailure::DecompressionFailed, "Error during decompression")
                    : ReadError(ReadFailure::FileNotFound, "File not found: " + file.generic_string());
    }
    return ReadError(ReadFailure::Unreadable, "Cannot read " + file.generic_string() + ": " + read.failure.reason);
}

}  // namespace

ReadResult parse(const std::filesystem::path& file, const ReadOptions& options) {
    return caught([&] {
        detail::FileText read = options.lzma ? detail::readLzmaFile(file) : detail::readTextFile(file);
        if (!read.text) throw unreadable(file, read, options.lzma);
        return Reader(file.parent_path(), file.generic_string(), options).read(std::move(*read.text));
    });
}

ReadResult parse(const std::filesystem::path& file, bool lzma) { return parse(file, ReadOptions{lzma, false}); }

bool isLzmaFileName(const std::filesystem::path& file) { return file.native().ends_with(".lzma"); }

ReadResult parseText(const std::string& json, const std::filesystem::path& baseDir, const ReadOptions& options) {
    return caught([&] { return Reader(baseDir, "(map text)", options).read(simdjson::padded_string(json)); });
}

}  // namespace tiled
