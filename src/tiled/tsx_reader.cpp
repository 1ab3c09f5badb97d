// Tile sets that the editor saved as XML (TSX files), read into the same model as JSON ones. A
// fault in such a file names the file and the line, as the editor's users see it.
#include "tiled/detail/color_text.hpp"
#include "tiled/detail/reader.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <vector>

namespace tiled {
namespace detail {

// One TSX file's name and text: where a node sits in it, and strict reading of the attributes, so
// that a mistyped value is an error naming the line instead of a silent 0.
class XmlPlace {
public:
    // Notes every line break once, so that a line number later takes a binary search instead of a
    // new scan. The text must be the same one that is given to the XML parser, because node
    // offsets are looked up in it.
    XmlPlace(const std::filesystem::path& file, std::string_view text) : file_(file.generic_string()) {
        for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
            lineEnds_.push_back(std::ptrdiff_t(at));
        }
    }

    // "Tile set file '<file>' line <n>", for error texts.
    std::string at(const pugi::xml_node& node) const { return at(node.offset_debug()); }
    std::string at(std::ptrdiff_t offset) const {
        return "Tile set file '" + file_ + "' line " + std::to_string(lineAt(offset));
    }
    // Leaves by exception, and the readers rely on that: they use a value right after the check
    // that would have called this, without testing it again.
    [[noreturn]] void fail(const pugi::xml_node& node, const std::string& what) const {
        throw ReadError(ReadFailure::BadContent, "ERROR: " + at(node) + ": " + what);
    }

    bool has(const pugi::xml_node& node, const char* name) const { return bool(node.attribute(name)); }
    // A missing attribute reads as empty text, so use has() where absent and empty must differ.
    // The view points into the parsed document and is good only as long as that lives.
    std::string_view text(const pugi::xml_node& node, const char* name) const { return node.attribute(name).value(); }

    // A whole-number attribute, if present.
    std::optional<std::int64_t> integer(const pugi::xml_node& node, const char* name) const {
        const pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute) {
            return std::nullopt;
        }
        const std::string_view value = attribute.value();
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The number must fill the whole value, so "12px" is an error, and so is an attribute that
        // is present but empty. A number too big for 64 bits fails here too. Only a missing
        // attribute gives no value.
        if (error != std::errc() || end != value.data() + value.size()) {
            failAttribute(node, name, "a whole number");
        }
        return number;
    }
    int integerOr(const pugi::xml_node& node, const char* name, int fallback) const {
        const auto value = integer(node, name);
        // Checked while the value is still 64-bit; after the cast below, 4294967297 would pass as
        // 1.
        if (value && (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())) {
            failAttribute(node, name, "a whole number in 32-bit range");
        }
        return value ? int(*value) : fallback;
    }
    int nonNegative(const pugi::xml_node& node, const char* name, int fallback) const {
        const int value = integerOr(node, name, fallback);
        if (value < 0) {
            failAttribute(node, name, "a whole number, 0 or more");
        }
        return value;
    }
    int positive(const pugi::xml_node& node, const char* name) const {
        // The fallback of 0 makes a missing attribute fail the same test as a zero or negative
        // one, so this attribute is in effect required.
        const int value = integerOr(node, name, 0);
        if (value <= 0) {
            failAttribute(node, name, "a whole number above 0");
        }
        return value;
    }
    [[noreturn]] void failAttribute(const pugi::xml_node& node, const char* name, const std::string& expected) const {
        fail(node, "<" + std::string(node.name()) + "> \"" + name + "\" must be " + expected);
    }

private:
    // Lines that end before `offset`, plus one; error texts for every tile of a big set stay cheap.
    int lineAt(std::ptrdiff_t offset) const {
        return 1 + int(std::lower_bound(lineEnds_.begin(), lineEnds_.end(), offset) - lineEnds_.begin());
    }

    std::string file_;                     ///< the file as the map finds it, with forward slashes
    std::vector<std::ptrdiff_t> lineEnds_;  ///< offset of every line break in the text
};

}  // namespace detail

namespace {

using detail::XmlPlace;

// The file an <image> names; images written into the tile set file itself are not read.
std::string_view imageSource(const pugi::xml_node& image, const XmlPlace& place) {
    const std::string_view source = place.text(image, "source");
    if (source.empty()) {
        place.fail(image, "<image> has no \"source\"; images stored inside the tile set file are not supported");
    }
    return source;
}

// A missing or empty "trans" means that no colour is transparent; text that is there but is no
// colour is an error, not a silent none.
std::optional<Rgb> transparentColorOf(const pugi::xml_node& image, const XmlPlace& place) {
    const std::string_view text = place.text(image, "trans");
    if (text.empty()) {
        return std::nullopt;
    }
    const auto color = detail::colorFromText(text);
    if (!color) {
        place.failAttribute(image, "trans", "a colour \"rrggbb\"");
    }
    return color;
}

}  // namespace

// Reads one TSX file into a set. Attributes come first, then the tiles, and the animation check
// last, when every tile exists. An <image> directly under the root makes the set a grid; without
// one, its <tile> elements form a collection with their own images.
std::unique_ptr<Tileset> Reader::readXmlTileset(std::string_view text, const std::filesystem::path& source,
                                                std::uint32_t firstGid) {
    // Made before parsing, so that a syntax error can also be placed on a line, through the offset
    // the parser reports.
    const XmlPlace place(baseDir_ / source, text);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        throw ReadError(ReadFailure::BadContent,
                        "ERROR: " + place.at(parsed.offset) + ": not valid XML: " + parsed.description());
    }
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "tileset") {
        place.fail(root, "the file holds <" + std::string(root.name()) + ">, not a <tileset>");
    }
    // The set gets its final address on the heap before any tile is made, because collection tiles
    // keep a pointer back to it. Moving the unique_ptr to the caller does not change that address.
    auto tileset = std::make_unique<Tileset>();
    tileset->firstGid_ = firstGid;
    tileset->name_ = place.text(root, "name");
    tileset->margin_ = place.nonNegative(root, "margin", 0);
    tileset->spacing_ = place.nonNegative(root, "spacing", 0);
    tileset->columns_ = place.nonNegative(root, "columns", 0);
    tileset->tileCount_ = place.nonNegative(root, "tilecount", 0);
    if (const pugi::xml_node offset = root.child("tileoffset")) {
        tileset->tileOffset_ = {place.integerOr(offset, "x", 0), place.integerOr(offset, "y", 0)};
    }
    const std::filesystem::path imageDir = source.parent_path();
    if (const pugi::xml_node image = root.child("image")) {
        // Both must be above 0 for a grid, whose cells are laid out in steps of this size. A
        // collection, below, may leave them at 0.
        tileset->tileSize_ = {place.positive(root, "tilewidth"), place.positive(root, "tileheight")};
        tileset->imagePath_ = imagePathIn(imageDir, imageSource(image, place));
        tileset->transparentColor_ = transparentColorOf(image, place);
        tileset->imageSize_ = {place.nonNegative(image, "width", 0), place.nonNegative(image, "height", 0)};
        // The size in the picture is needed only when the columns or the tile count are missing
        // and have to be worked out from it. Otherwise a picture that can't be read is no error
        // here.
        if (!place.has(image, "width") && !place.has(image, "height")) {
            // Older files leave the size out; then the image itself tells it, as in the editor.
            findImageSize(*tileset, !place.has(root, "columns") || !place.has(root, "tilecount"), place.at(image));
        }
        readXmlGridTiles(root, place, *tileset, imageDir);
    } else {
        tileset->tileSize_ = {place.nonNegative(root, "tilewidth", 0), place.nonNegative(root, "tileheight", 0)};
        readXmlCollection(root, place, *tileset, imageDir);
    }
    checkXmlAnimations(root, place, *tileset);
    return tileset;
}

// Goes through the XML again instead of the finished tiles, since only the nodes know their line.
// It visits the same <tile> elements as the readers before it.
void Reader::checkXmlAnimations(const pugi::xml_node& root, const XmlPlace& place, const Tileset& tileset) {
    for (const pugi::xml_node node : root.children("tile")) {
        for (const pugi::xml_node frame : node.child("animation").children("frame")) {
            // Read without a test because readXmlAnimation has already refused every frame whose
            // "tileid" is missing or out of range. This check must therefore stay after the tiles
            // are read.
            const auto shown = std::uint32_t(*place.integer(frame, "tileid"));
            if (!tileset.tile(shown)) {
                place.fail(frame, "the animation frame shows tile " + std::to_string(shown) + ", which the set lacks");
            }
        }
    }
}

// The cells are cut from the root's attributes before any <tile> is looked at; the elements then
// only add an image or an animation to a cell. A <tile> without an "id" is passed on as having
// none, which describedGridTile has to deal with.
void Reader::readXmlGridTiles(const pugi::xml_node& root, const XmlPlace& place, Tileset& tileset,
                              const std::filesystem::path& imageDir) {
    cutGrid(tileset, place.has(root, "columns"), place.has(root, "tilecount"), place.at(root));
    for (const pugi::xml_node node : root.children("tile")) {
        Tile& tile = describedGridTile(tileset, place.integer(node, "id"), place.at(node));
        if (const pugi::xml_node image = node.child("image")) {
            tile.image_ = imagePathIn(imageDir, imageSource(image, place));
        }
        readXmlAnimation(node, place, tile);
    }
}

void Reader::readXmlCollection(const pugi::xml_node& root, const XmlPlace& place, Tileset& tileset,
                               const std::filesystem::path& imageDir) {
    const auto nodes = root.children("tile");
    // Walks the siblings once just to count them, as the limit has to be checked before space is
    // reserved. The count is of real elements; the "tilecount" attribute plays no part.
    const auto count = std::size_t(std::distance(nodes.begin(), nodes.end()));
    countTiles(tileset, count);
    tileset.tiles_.reserve(count);
    for (const pugi::xml_node node : nodes) {
        const auto id = place.integer(node, "id");
        // A missing id is refused here, unlike in the JSON array form, where it is read as 0.
        if (!id || *id < 0 || *id > kLargestTileId) {
            place.failAttribute(node, "id", "a tile id, 0 or more");
        }
        Tile& tile = tileset.tiles_.emplace_back();
        tile.id_ = std::uint32_t(*id);
        tile.tileset_ = &tileset;
        // The image's size serves as the default width and height of the drawing rectangle. The
        // picture is opened only if <image> gives neither dimension, and a failure to read it is
        // not an error at this point.
        Vec2i imageSize;
        if (const pugi::xml_node image = node.child("image")) {
            tile.image_ = imagePathIn(imageDir, imageSource(image, place));
            imageSize = {place.nonNegative(image, "width", 0), place.nonNegative(image, "height", 0)};
            if (!place.has(image, "width") && !place.has(image, "height")) {
                // An image that cannot be read is reported when the game loads it.
                imageSize = imageSizeOnDisk(tile.image_, place.at(image), false).value_or(Vec2i{});
            }
        }
        // From editor 1.9 on, a tile may show only a part of its image.
        tile.drawingRect_ = {place.nonNegative(node, "x", 0), place.nonNegative(node, "y", 0),
                             place.nonNegative(node, "width", imageSize.x),
                             place.nonNegative(node, "height", imageSize.y)};
        readXmlAnimation(node, place, tile);
    }
    // Sorting moves tiles about, so it waits until no reference to one is in use. The tiles'
    // pointers to the set stay right, as the set itself does not move.
    sortCollection(tileset, place.at(root));
}

void Reader::readXmlAnimation(const pugi::xml_node& node, const XmlPlace& place, Tile& tile) {
    // A tile without <animation> needs no test: pugixml answers with an empty node that has no
    // children, and the loop does not run. Frames are kept in file order.
    for (const pugi::xml_node frame : node.child("animation").children("frame")) {
        const auto tileId = place.integer(frame, "tileid");
        if (!tileId || *tileId < 0 || *tileId > kLargestTileId) {
            place.failAttribute(frame, "tileid", "a tile id, 0 or more");
        }
        tile.animation_.push_back({std::uint32_t(*tileId), place.nonNegative(frame, "duration", 0)});
    }
}

}  // namespace tiled
