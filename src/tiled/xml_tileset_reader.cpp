// The XML front end of tile sets, in a TMX map or in their own (TSX) file, read into a
// TilesetDraft for the steps both formats share (tileset_steps.cpp). A fault in such a set names
// the file and the line, as the editor's users see it.
#include "tiled/detail/reader_text.hpp"
#include "tiled/detail/tileset_readers.hpp"
#include "tiled/detail/tileset_steps.hpp"
#include "tiled/detail/xml_place.hpp"

#include <pugixml.hpp>

#include <iterator>
#include <string>

namespace tiled::detail {
namespace {

// The file an <image> names; images written into the file itself (the map, or the tile set file)
// are not read.
std::string_view imageSource(const pugi::xml_node& image, const XmlPlace& place) {
    const std::string_view source = place.text(image, "source");
    if (source.empty()) {
        place.fail(image, "<image> has no \"source\"; images stored inside " + std::string(place.fileNoun()) +
                              " are not supported");
    }
    return source;
}

// The id a <tile> describes; one without an "id" is tile 0, as the editor reads it.
std::int64_t tileId(const pugi::xml_node& tile, const XmlPlace& place) { return place.integer(tile, "id").value_or(0); }

void readAnimation(const pugi::xml_node& node, const XmlPlace& place, TileParts& tile) {
    for (const pugi::xml_node frame : node.child("animation").children("frame")) {
        const auto tileId = place.integer(frame, "tileid");
        if (!tileId || *tileId < 0 || *tileId > kLargestTileId) {
            place.failAttribute(frame, "tileid", "a tile id, 0 or more");
        }
        tile.animation.push_back({std::uint32_t(*tileId), place.nonNegative(frame, "duration", 0)});
    }
}

// Like checkAnimations, with the file and line of a frame that shows a tile the set lacks.
void checkAnimations(const pugi::xml_node& root, const XmlPlace& place, const Tileset& tileset) {
    for (const pugi::xml_node node : root.children("tile")) {
        for (const pugi::xml_node frame : node.child("animation").children("frame")) {
            const auto shown = std::uint32_t(*place.integer(frame, "tileid"));
            if (!tileset.tile(shown)) {
                place.fail(frame, "the animation frame shows tile " + std::to_string(shown) + ", which the set lacks");
            }
        }
    }
}

void readGridTiles(ReadContext& context, const pugi::xml_node& root, const XmlPlace& place, TilesetDraft& draft,
                   const std::filesystem::path& imageDir) {
    cutGrid(context, draft, place.has(root, "columns"), place.has(root, "tilecount"), place.at(root));
    for (const pugi::xml_node node : root.children("tile")) {
        TileParts& tile = describedGridTile(draft, tileId(node, place), place.at(node));
        if (const pugi::xml_node image = node.child("image")) {
            tile.image = imagePathIn(imageDir, imageSource(image, place));
        }
        readAnimation(node, place, tile);
    }
}

void readCollection(ReadContext& context, const pugi::xml_node& root, const XmlPlace& place, TilesetDraft& draft,
                    const std::filesystem::path& imageDir) {
    const auto nodes = root.children("tile");
    const auto count = std::size_t(std::distance(nodes.begin(), nodes.end()));
    context.countTiles(count, draft.parts.name);
    draft.tiles.reserve(count);
    for (const pugi::xml_node node : nodes) {
        const std::int64_t id = tileId(node, place);
        if (id < 0 || id > kLargestTileId) {
            place.failAttribute(node, "id", "a tile id, 0 or more");
        }
        TileParts& tile = draft.tiles.emplace_back();
        tile.id = std::uint32_t(id);
        Vec2i imageSize;
        if (const pugi::xml_node image = node.child("image")) {
            tile.image = imagePathIn(imageDir, imageSource(image, place));
            imageSize = {place.nonNegative(image, "width", 0), place.nonNegative(image, "height", 0)};
            if (!place.has(image, "width") && !place.has(image, "height")) {
                // An image that cannot be read is reported when the game loads it.
                imageSize = imageSizeOnDisk(context, tile.image, place.at(image), false).value_or(Vec2i{});
            }
        }
        // From editor 1.9 on, a tile may show only a part of its image.
        tile.drawingRect = {place.nonNegative(node, "x", 0), place.nonNegative(node, "y", 0),
                            place.nonNegative(node, "width", imageSize.x),
                            place.nonNegative(node, "height", imageSize.y)};
        readAnimation(node, place, tile);
    }
    sortCollection(draft, place.at(root));
}

}  // namespace

std::unique_ptr<Tileset> readTsxFile(ReadContext& context, std::string_view text, const std::filesystem::path& source,
                                     std::uint32_t firstGid) {
    const XmlPlace place(XmlFile::Tileset, context.baseDir() / source, text);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        place.fail(parsed.offset, std::string("not valid XML: ") + parsed.description());
    }
    place.refuseDeepNesting(document);
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "tileset") {
        place.fail(root, "the file holds <" + std::string(root.name()) + ">, not a <tileset>");
    }
    return readXmlTileset(context, root, place, firstGid, source, source.parent_path());
}

std::unique_ptr<Tileset> readXmlTileset(ReadContext& context, const pugi::xml_node& root, const XmlPlace& place,
                                        std::uint32_t firstGid, const std::filesystem::path& source,
                                        const std::filesystem::path& imageDir) {
    TilesetDraft draft;
    draft.parts.firstGid = firstGid;
    draft.parts.source = source;
    draft.parts.name = place.text(root, "name");
    draft.parts.margin = place.nonNegative(root, "margin", 0);
    draft.parts.spacing = place.nonNegative(root, "spacing", 0);
    draft.parts.columns = place.nonNegative(root, "columns", 0);
    draft.parts.tileCount = place.nonNegative(root, "tilecount", 0);
    if (const pugi::xml_node offset = root.child("tileoffset")) {
        draft.parts.tileOffset = {place.integerOr(offset, "x", 0), place.integerOr(offset, "y", 0)};
    }
    if (const pugi::xml_node image = root.child("image")) {
        draft.parts.tileSize = {place.positive(root, "tilewidth"), place.positive(root, "tileheight")};
        draft.parts.imagePath = imagePathIn(imageDir, imageSource(image, place));
        draft.parts.transparentColor = place.transparentColor(image);
        draft.parts.imageSize = {place.nonNegative(image, "width", 0), place.nonNegative(image, "height", 0)};
        if (!place.has(image, "width") && !place.has(image, "height")) {
            // Older files leave the size out; then the image itself tells it, as in the editor.
            findImageSize(context, draft.parts, !place.has(root, "columns") || !place.has(root, "tilecount"),
                          place.at(image));
        }
        readGridTiles(context, root, place, draft, imageDir);
    } else {
        draft.parts.tileSize = {place.nonNegative(root, "tilewidth", 0), place.nonNegative(root, "tileheight", 0)};
        readCollection(context, root, place, draft, imageDir);
    }
    auto tileset = finishedTileset(context, draft);
    checkAnimations(root, place, *tileset);
    return tileset;
}

}  // namespace tiled::detail
