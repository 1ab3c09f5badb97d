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

// A cell keeps its tile's number below the flip flags of its gid.
static_assert(kMaxTilesPerMap < (std::size_t(1) << 28));

}  // namespace

// Each entry gets its position in the list, which readTileset uses only to name the entry in error
// texts. A map without "tilesets" simply gets none. The firstgid check waits until every set is
// read, because a clash can be between any two of them.
void Reader::readTilesets(const Fields& fields, detail::MapParts& map) {
    const auto entries = fields.arrayIfAny("tilesets");
    if (!entries) {
        return;
    }
    for (element entry : *entries) {
        map.tilesets.push_back(readTileset(entry, map.tilesets.size()));
    }
    checkFirstGids(map.tilesets);
}

void Reader::checkFirstGids(const std::vector<std::unique_ptr<Tileset>>& tilesets) {
    // Sorts plain pointers rather than the sets, so the map's own order of tile sets stays as it
    // was. Sorting puts equal firstgids side by side, and one pass over neighbours finds them: 1,
    // 101, 1 becomes 1, 1, 101 and fails at the first pair.
    std::vector<const Tileset*> byGid;
    for (const auto& tileset : tilesets) {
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

// Reads one entry of the map's "tilesets". An entry with "source" hands over only its firstgid and
// path, and the file supplies everything else; an entry without one is the whole tile set. Until
// the name is known, errors call the set by its position, counted from 1.
std::unique_ptr<Tileset> Reader::readTileset(element entry, std::size_t index) {
    const std::string owner = "Tile set " + std::to_string(index + 1);
    const Fields fields(asObject(entry, owner), owner);
    const auto firstGid = fields.integer("firstgid");
    // The range is checked on the 64-bit value, before the casts to 32 bits below could cut it
    // down. A missing firstgid is refused too, as without one the set has no place among the map's
    // gids.
    if (!firstGid || *firstGid < 1 || *firstGid > kLargestTileId) {
        fields.fail("firstgid", "a tile id from 1 up");
    }
    if (const auto source = fields.find("source")) {
        std::string_view sourceText;
        if (source->get_string().get(sourceText) != simdjson::SUCCESS) {
            fields.fail("source", "a string");
        }
        return readExternalTileset(std::filesystem::path(sourceText), std::uint32_t(*firstGid));
    }
    TilesetDraft draft;
    draft.parts.firstGid = std::uint32_t(*firstGid);
    draft.parts.name = fields.textOr("name", "");
    // The fields are wrapped again so that later errors quote the set's name instead of its
    // position. The empty image directory means that an embedded set's images are relative to the
    // map itself.
    return readTilesetBody(Fields(asObject(entry, owner), "Tile set " + inQuotes(draft.parts.name)), draft, {});
}

// Reads the tile set file that a map entry names, choosing the XML or JSON reader by content. The
// path stays relative to baseDir_ in the model: for source "sets/town.json", an image "a.png" is
// kept as "sets/a.png", and baseDir_ is put in front only to open a file.
std::unique_ptr<Tileset> Reader::readExternalTileset(const std::filesystem::path& source, std::uint32_t firstGid) {
    const std::string owner = "Tile set " + inQuotes(source.generic_string());
    const std::filesystem::path file = baseDir_ / source;
    // The map's tile set files are held to one file's limit together: each keeps its names and
    // paths, and one file can be named any number of times.
    const detail::FileText read = detail::readTextFile(file, kMaxFileBytes - tilesetBytes_);
    if (!read.text) {
        const std::string cannot = "Cannot read tile set file " + file.generic_string() + ": ";
        // A file can be refused although it is within the limit by itself, because earlier tile
        // set files have used part of it up. That case gets its own text with both sizes, since
        // naming the file's size alone would not explain the refusal.
        if (read.tooLarge && read.size <= kMaxFileBytes) {
            fail(cannot + "file is " + std::to_string(read.size) + " bytes, and the map's tile set files before it " +
                 std::to_string(tilesetBytes_) + ": together more than " + detail::byteCount(kMaxFileBytes));
        }
        fail(read.failure.missing() ? "Tile set file not found: " + file.generic_string()
                                    : cannot + (read.tooLarge ? detail::sizeRefusal("file", read.size, kMaxFileBytes)
                                                              : read.failure.reason));
    }
    // Counted only once the text is read, and before the next file is opened, so the remainder
    // passed to readTextFile shrinks with each file. The same file named twice counts twice.
    tilesetBytes_ += read.size;
    const simdjson::padded_string& text = *read.text;
    // Tested before the format is chosen, so that such a file is refused with its encoding named
    // instead of with a puzzling syntax error from one of the parsers.
    if (const auto encoding = detail::wideEncodingOf(text)) {
        fail("Tile set file " + file.generic_string() + " is " + std::string(*encoding) +
             " text, and tile sets are read as UTF-8, as the editor saves them");
    }
    // The editor saves tile sets as XML or JSON under any name; the first character tells which.
    if (detail::looksLikeXml(text)) {
        return readXmlTileset(text, source, firstGid);
    }
    // The parser owns what root and the fields point into, so it has to live until readTilesetBody
    // has returned.
    simdjson::dom::parser parser;
    element root;
    if (const auto error = parser.parse(text).get(root)) {
        fail(owner + " is not valid JSON: " + detail::describeJsonError(text, error));
    }
    TilesetDraft draft;
    // The firstgid comes from the map's entry, not from the file, so one file can serve several
    // maps, or one map twice, under different gids.
    draft.parts.firstGid = firstGid;
    draft.parts.source = source;
    const Fields fields(asObject(root, owner), owner);
    draft.parts.name = fields.textOr("name", "");
    return readTilesetBody(fields, draft, source.parent_path());
}

// Fills the draft from the JSON members that embedded and external sets have in common, then makes
// the tiles and the finished set. The caller must have set the draft's firstGid and name already.
// A non-empty "image" means one picture cut into a grid; without it, the set is a collection whose
// tiles bring their own images.
std::unique_ptr<Tileset> Reader::readTilesetBody(const Fields& fields, TilesetDraft& draft,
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
        // A collection's tile size may be 0 or missing, because nothing is divided by it: each
        // tile's rectangle comes from its own entry or image.
        draft.parts.tileSize = {requireNonNegative(fields, "tilewidth", 0),
                                requireNonNegative(fields, "tileheight", 0)};
        makeCollectionTiles(fields, draft, imageDir);
    } else {
        draft.parts.imagePath = imagePathIn(imageDir, image);
        // Must be above 0 here, as cutGrid divides by tile size plus spacing, and spacing may be
        // 0.
        draft.parts.tileSize = {requirePositive(fields, "tilewidth"), requirePositive(fields, "tileheight")};
        // The picture is opened only when the file gives neither dimension. Its size is required
        // only if cutGrid has to work out the columns or the tile count from it; when both are
        // given, an unreadable picture is let pass and the size stays 0.
        if (!fields.has("imagewidth") && !fields.has("imageheight")) {
            findImageSize(draft.parts, !fields.has("columns") || !fields.has("tilecount"), fields.owner());
        }
        makeGridTiles(fields, draft, imageDir);
    }
    // The animation check needs the complete set, since a frame may show a tile that is described
    // later in the file than the animation itself.
    auto tileset = finished(draft);
    checkAnimations(*tileset);
    return tileset;
}

namespace {

// One entry of a tile set's "tiles": the tile id it describes, if it gives one, and its members.
struct TileEntry {
    std::optional<std::int64_t> id;  ///< none for a key that is no tile id
    object members;
};

// Takes a key as an id only if the number fills it to the end: "12" gives 12, while "12a" and an
// empty key give none. "-1" does give -1, and the callers refuse it by their own range checks.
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
        // A key that is no number is kept with an empty id rather than dropped, so that the caller
        // stops with an error instead of losing a tile silently.
        entries.push_back({idFromKey(key), asObject(value, tileOwner + " " + std::string(key))});
    }
    return entries;
}

}  // namespace

// Cuts the whole grid first, then lets the entries of "tiles" add images and animations to cells
// that already exist. An entry never creates a tile here, so a grid without any "tiles" is
// complete after cutGrid.
void Reader::makeGridTiles(const Fields& fields, TilesetDraft& draft, const std::filesystem::path& imageDir) {
    const std::string owner = "Tile set " + inQuotes(draft.parts.name);
    cutGrid(draft, fields.has("columns"), fields.has("tilecount"), owner);
    for (const TileEntry& entry : tileEntries(fields, owner)) {
        detail::TileParts& tile = describedGridTile(draft, entry.id, owner);
        const Fields tileFields(entry.members, owner + " tile");
        const std::string_view image = tileFields.textOr("image", "");
        if (!image.empty()) {
            tile.image = imagePathIn(imageDir, image);
        }
        readAnimation(tileFields, tile);
    }
}

// Makes one tile per entry, so the tiles come from the entries and not from "tilecount", and their
// ids may have gaps. The entries are gathered first because the count must pass countTiles before
// memory is reserved for them.
void Reader::makeCollectionTiles(const Fields& fields, TilesetDraft& draft, const std::filesystem::path& imageDir) {
    const std::string owner = "Tile set " + inQuotes(draft.parts.name);
    const std::vector<TileEntry> entries = tileEntries(fields, owner);
    countTiles(draft.parts, entries.size());
    draft.tiles.reserve(entries.size());
    for (const TileEntry& entry : entries) {
        const Fields tileFields(entry.members, owner + " tile");
        if (!entry.id || *entry.id < 0 || *entry.id > kLargestTileId) {
            tileFields.fail("id", "a tile id, 0 or more");
        }
        detail::TileParts& tile = draft.tiles.emplace_back();
        tile.id = std::uint32_t(*entry.id);
        if (const std::string_view image = tileFields.textOr("image", ""); !image.empty()) {
            tile.image = imagePathIn(imageDir, image);
        }
        // These sizes are the defaults for the drawing rectangle below. With a 64 by 48 image, an
        // entry giving only x 16 and width 32 shows the rectangle 16, 0, 32, 48; one giving
        // nothing shows the whole image.
        Vec2i imageSize{requireNonNegative(tileFields, "imagewidth", 0),
                        requireNonNegative(tileFields, "imageheight", 0)};
        if (!tile.image.empty() && !tileFields.has("imagewidth") && !tileFields.has("imageheight")) {
            // An image that cannot be read is reported when the game loads it.
            imageSize = imageSizeOnDisk(tile.image, tileFields.owner(), false).value_or(Vec2i{});
        }
        // From editor 1.9 on, a tile may show only a part of its image.
        tile.drawingRect = {requireNonNegative(tileFields, "x", 0), requireNonNegative(tileFields, "y", 0),
                            requireNonNegative(tileFields, "width", imageSize.x),
                            requireNonNegative(tileFields, "height", imageSize.y)};
        readAnimation(tileFields, tile);
    }
    // Entries can come in any id order, so sorting waits until all of them are in; it also finds
    // ids that are listed twice.
    sortCollection(draft, owner);
}

// Needs tile.id to be set already, as the error texts name it. Frame ids are checked only for
// range here; whether the set has such a tile is left to checkAnimations, once all tiles are
// known. A duration left out is 0.
void Reader::readAnimation(const Fields& tileFields, detail::TileParts& tile) {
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

// ---- tile set steps of both formats -----------------------------------------------------------

// External tile sets name images relative to their own file; an absolute path stays as it is.
std::filesystem::path Reader::imagePathIn(const std::filesystem::path& imageDir, std::string_view image) {
    return imageDir.empty() ? std::filesystem::path(image) : imageDir / image;
}

void Reader::checkAnimations(const Tileset& tileset) {
    for (const Tile& tile : tileset.tiles()) {
        for (const AnimationFrame& frame : tile.animation()) {
            if (!tileset.tile(frame.tileId)) {
                fail("Tile set " + inQuotes(tileset.name()) + " tile " + std::to_string(tile.id()) +
                     ": animation frame shows tile " + std::to_string(frame.tileId) + ", which the set lacks");
            }
        }
    }
}

// Turns the draft into the set and gives its tiles the next block of numbers. If 10 tiles are
// numbered so far, a set of 4 starts at 11 and the next set at 15. The count is taken first
// because the draft's tiles are moved away, and the draft must not be used afterwards.
std::unique_ptr<Tileset> Reader::finished(TilesetDraft& draft) {
    const std::size_t count = draft.tiles.size();
    auto tileset = std::make_unique<Tileset>(std::move(draft.parts), std::move(draft.tiles), tilesNumbered_ + 1);
    tilesNumbered_ += std::uint32_t(count);
    return tileset;
}

// Adds up over all sets of the map, and must run before a set's tiles are allocated, so that a
// huge count in a small file is refused instead of using up memory. The count is also tested by
// itself, as a sum that wrapped round could look small.
void Reader::countTiles(const detail::TilesetParts& set, std::size_t count) {
    tilesMade_ += count;
    if (count > kMaxTilesPerMap || tilesMade_ > kMaxTilesPerMap) {
        fail("Tile set " + inQuotes(set.name) + " brings the map to more than " + std::to_string(kMaxTilesPerMap) +
             " tiles");
    }
}

void Reader::cutGrid(TilesetDraft& draft, bool columnsGiven, bool countGiven, const std::string& owner) {
    detail::TilesetParts& set = draft.parts;
    const std::int64_t stepX = std::int64_t(set.tileSize.x) + set.spacing;
    const std::int64_t stepY = std::int64_t(set.tileSize.y) + set.spacing;
    // The editor's own rule for how many cells fit in the image.
    const auto fitting = [&](int imageExtent, std::int64_t step) {
        // Adding one spacing makes up for the last tile having no gap after it. For an extent of
        // 90, margin 1, spacing 2 and 16-pixel tiles this gives (90 - 2 + 2) / 18 = 5; without it,
        // 88 / 18 would lose the fifth tile. Margins larger than the image give 0.
        return std::max<std::int64_t>(0, (std::int64_t(imageExtent) - 2 * set.margin + set.spacing) / step);
    };
    if (!columnsGiven) {
        set.columns = int(fitting(set.imageSize.x, stepX));
    }
    if (!countGiven) {
        // The product is worked out in 64 bits and capped to what an int holds. A capped count is
        // still far above kMaxTilesPerMap, so countTiles refuses it.
        set.tileCount =
            int(std::min<std::int64_t>(std::numeric_limits<int>::max(), set.columns * fitting(set.imageSize.y, stepY)));
    }
    // Keeps the loop below from dividing by zero columns. A set with no tiles may have none, as
    // the loop then never runs.
    if (set.tileCount > 0 && set.columns <= 0) {
        fail(owner + " has " + std::to_string(set.tileCount) + " tiles but no columns");
    }
    countTiles(set, std::size_t(set.tileCount));
    draft.tiles.resize(std::size_t(set.tileCount));
    for (int id = 0; id < set.tileCount; ++id) {
        detail::TileParts& tile = draft.tiles[std::size_t(id)];
        tile.id = std::uint32_t(id);
        // With 5 columns, a margin of 1 and steps of 18, tile 7 is in column 2 of row 1, at x = 1
        // + 2 * 18 = 37 and y = 1 + 18 = 19. The sums are 64-bit so that the check below sees the
        // true position before it is narrowed.
        const std::int64_t x = set.margin + (id % set.columns) * stepX;
        const std::int64_t y = set.margin + (id / set.columns) * stepY;
        if (x > std::numeric_limits<int>::max() || y > std::numeric_limits<int>::max()) {
            fail(owner + ": tile " + std::to_string(id) + " lies beyond any image size");
        }
        tile.drawingRect = {int(x), int(y), set.tileSize.x, set.tileSize.y};
    }
}

// Uses the id as an index, which holds because cutGrid gave the tile at each index that same id.
// Call it after cutGrid; the reference is good only while draft.tiles is not resized.
detail::TileParts& Reader::describedGridTile(TilesetDraft& draft, std::optional<std::int64_t> id,
                                             const std::string& owner) {
    if (!id || *id < 0 || *id >= draft.parts.tileCount) {
        fail(owner + " describes a tile whose \"id\" is not one of its " + std::to_string(draft.parts.tileCount) +
             " tiles");
    }
    return draft.tiles[std::size_t(*id)];
}

void Reader::sortCollection(TilesetDraft& draft, const std::string& owner) {
    std::sort(draft.tiles.begin(), draft.tiles.end(),
              [](const detail::TileParts& a, const detail::TileParts& b) { return a.id < b.id; });
    for (std::size_t i = 1; i < draft.tiles.size(); ++i) {
        if (draft.tiles[i].id == draft.tiles[i - 1].id) {
            fail(owner + " lists tile " + std::to_string(draft.tiles[i].id) + " twice");
        }
    }
}

// Opens the picture relative to baseDir_. When its header can't be read, `needed` decides: true
// fails with the reason, false returns nothing and leaves the caller to go on without a size.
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

// Leaves set.imageSize as it was when the picture gives no size and none is needed.
void Reader::findImageSize(detail::TilesetParts& set, bool needed, const std::string& owner) const {
    if (const auto size = imageSizeOnDisk(set.imagePath, owner, needed)) {
        set.imageSize = *size;
    }
}

}  // namespace tiled
