// The map reader's tile sets: JSON ones, embedded or in their own file, and the steps that XML
// (TSX) tile sets share with them.
#include "tiled/detail/reader.hpp"

#include "tiled/detail/map_text.hpp"
#include "tiled/detail/reader_text.hpp"

#include "files/picture_header.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace tiled {
namespace {

using detail::fail;
using detail::inQuotes;
using json::asObject;
using json::colorOrNone;
using json::Fields;
using json::requireNonNegative;
using json::requirePositive;
using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// A cap that keeps a small hostile file from claiming gigabytes; far above any real level.
constexpr std::size_t kMaxTilesPerMap = std::size_t(1) << 20;

}  // namespace

const Tile* Tileset::tile(std::uint32_t id) const {
    if (id < tiles_.size() && tiles_[id].id() == id) {
        return &tiles_[id];
    }
    auto found = std::lower_bound(tiles_.begin(), tiles_.end(), id,
                                  [](const Tile& t, std::uint32_t wanted) { return t.id() < wanted; });
    return found != tiles_.end() && found->id() == id ? &*found : nullptr;
}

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
        fail("Tile set " + inQuotes(tileset.name_) + " brings the map to more than " + std::to_string(kMaxTilesPerMap) +
             " tiles");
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

}  // namespace tiled
