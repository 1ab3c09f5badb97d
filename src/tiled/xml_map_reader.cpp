// The XML front end: maps that the editor saved as XML (TMX files), read into the same MapDraft as
// JSON ones. A fault in such a file names the file and the line, as the editor's users see it.
#include "tiled/detail/xml_map_reader.hpp"

#include "tiled/detail/reader_text.hpp"
#include "tiled/detail/tileset_readers.hpp"
#include "tiled/detail/tileset_steps.hpp"
#include "tiled/detail/xml_place.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <limits>

namespace tiled::detail {
namespace {

// Held in 64 bits so that a negative id, or one past 32 bits, can be compared with it before the
// cast to uint32_t would wrap it.
constexpr std::int64_t kLargestGid = std::numeric_limits<std::uint32_t>::max();

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The ids of CSV tile data ("1,2,0,\n3,..."), writing no more than `expected`; a surplus shows as
// a count of expected + 1. Throws DataError for an item that is not a tile id.
GidBuffer csvGids(std::string_view text, std::size_t expected) {
    constexpr int kMostDigits = 10;  // 4294967295
    GidBuffer gids;
    // Room for the expected ids is made at once. Only the places that are read get written, so the
    // count tells how many hold an id.
    gids.ids = unclearedIds(expected);
    text = trimmed(text);
    const char* at = text.data();
    const char* const end = at + text.size();
    std::size_t count = 0;
    // Ends at the first surplus item, so a far too long list is not read to its end. Empty text
    // gives a count of 0, and a comma after the last item is accepted: "1,2," leaves nothing
    // behind the comma and counts 2.
    while (at != end && count <= expected) {
        while (at != end && isBlank(*at)) ++at;
        const char* const digits = at;
        std::uint64_t gid = 0;
        // The unsigned cast turns characters below '0' into huge numbers, so one comparison rules
        // out both sides. A very long run of digits may wrap gid; the limit on digits below
        // refuses it whatever gid became.
        for (; at != end && unsigned(*at - '0') < 10u; ++at) gid = gid * 10 + unsigned(*at - '0');
        while (at != end && isBlank(*at)) ++at;
        // Refuses an empty item ("1,,2"), a sign, and two numbers with only a blank between them
        // ("1 2" stops at the 2, which is no comma). Ten digits can still be too large, as
        // 4294967296 is, hence the separate test of the value. Leading zeros count as digits.
        if (at == digits || at - digits > kMostDigits || gid > std::uint64_t(kLargestGid) ||
            (at != end && *at != ',')) {
            throw DataError("tile data item " + std::to_string(count) +
                            " is not a tile id (a whole number from 0 to 4294967295)");
        }
        if (at != end) ++at;  // the comma
        if (count < expected) gids.ids[count] = std::uint32_t(gid);
        ++count;
    }
    gids.count = count;
    return gids;
}

// Base64 data without the blanks around it (the editor's indentation) and any inside it.
std::string_view base64Text(std::string_view text, std::string& packed) {
    text = trimmed(text);
    // Data in one piece is returned as a view of the node's own text, without a copy. Otherwise
    // the view points into `packed`, which the caller must keep alive and unchanged while using
    // it.
    if (std::none_of(text.begin(), text.end(), [](char c) { return isBlank(c); })) {
        return text;
    }
    packed.assign(text);
    packed.erase(std::remove_if(packed.begin(), packed.end(), isBlank), packed.end());
    return packed;
}

// Undefined marks an element that is no layer. readLayers uses this both to count and to read, so
// the two passes agree.
LayerType layerTypeOf(std::string_view element) {
    if (element == "layer") return LayerType::TileLayer;
    if (element == "objectgroup") return LayerType::ObjectGroup;
    if (element == "imagelayer") return LayerType::ImageLayer;
    if (element == "group") return LayerType::Group;
    return LayerType::Undefined;
}

// Tests only that the attributes are there; readMapNode reads their values, with the line at hand
// for a fault.
bool hasMapData(const pugi::xml_node& root) {
    return root.attribute("width") && root.attribute("height") && root.attribute("tilewidth") &&
           root.attribute("tileheight");
}

}  // namespace

// The buffer is overwritten by the parser, and the document's names and values point into it, so
// it must stay in place until the inner block has ended.
MapDraft XmlMapReader::read(char* text, std::size_t size) {
    MapDraft map;
    {
        const XmlPlace place(XmlFile::Map, context_.mapName(), std::string_view(text, size));
        place.countLines();  // while the text is as written: parsing it in place changes it
        pugi::xml_document document;
        const pugi::xml_parse_result parsed = document.load_buffer_inplace(text, size);
        if (!parsed) {
            place.fail(parsed.offset, std::string("not valid XML: ") + parsed.description());
        }
        // Has to come before the layers are read: readLayers and readLayer call each other once
        // per nested group, so the file's nesting sets the depth of the call stack.
        place.refuseDeepNesting(document);
        // A root that is no <map> (the first look at the text can be misled, by a document type
        // that quotes "<map") has no map's data either.
        const pugi::xml_node root = document.document_element();
        if (std::string_view(root.name()) != "map" || !hasMapData(root)) {
            context_.failWholeFile(ReadFailure::MissingData, "Missing map data...");
        }
        readMapNode(root, place, map);
    }
    // The document is gone; the decoded ids are all that is left of it.
    return map;
}

void XmlMapReader::readMapNode(const pugi::xml_node& root, const XmlPlace& place, MapDraft& draft) {
    MapParts& map = draft.parts;
    map.size = {place.nonNegative(root, "width", 0), place.nonNegative(root, "height", 0)};
    map.tileSize = {place.nonNegative(root, "tilewidth", 0), place.nonNegative(root, "tileheight", 0)};
    map.infinite = place.booleanOr(root, "infinite", false);
    // An absent or empty orientation leaves the value MapParts starts with.
    if (const std::string_view orientation = place.text(root, "orientation"); !orientation.empty()) {
        map.orientation = orientation;
    }
    map.backgroundColor = place.text(root, "backgroundcolor");
    // Must be set before readLayers runs, which hands out numbers from here to layers without an
    // id.
    nextLayerId_ = place.integerOr(root, "nextlayerid", 1);
    map.parallaxOrigin = {float(place.numberOr(root, "parallaxoriginx", 0.0)),
                          float(place.numberOr(root, "parallaxoriginy", 0.0))};
    readTilesets(root, place, map);
    readLayers(root, place, draft.layers);
}

void XmlMapReader::readTilesets(const pugi::xml_node& root, const XmlPlace& place, MapParts& map) {
    for (const pugi::xml_node node : root.children("tileset")) {
        const auto firstGid = place.integer(node, "firstgid");
        // Zero is refused as well, since a gid of 0 in tile data means an empty cell.
        if (!firstGid || *firstGid < 1 || *firstGid > kLargestTileId) {
            place.failAttribute(node, "firstgid", "a tile id from 1 up");
        }
        if (const std::string_view source = place.text(node, "source"); !source.empty()) {
            map.tilesets.push_back(readTilesetFile(context_, std::filesystem::path(source), std::uint32_t(*firstGid)));
        } else {
            // A set written into the map has no file of its own, so both its source and its image
            // directory are empty paths.
            map.tilesets.push_back(readXmlTileset(context_, node, place, std::uint32_t(*firstGid), {}, {}));
        }
    }
    checkFirstGids(map.tilesets);
}

void XmlMapReader::readLayers(const pugi::xml_node& parent, const XmlPlace& place, std::vector<LayerDraft>& into) {
    std::size_t count = 0;
    // Counts direct children only; the layers inside a group are counted by the nested call that
    // reads them.
    for (const pugi::xml_node node : parent.children()) {
        count += node.type() == pugi::node_element && layerTypeOf(node.name()) != LayerType::Undefined;
    }
    context_.countLayers(count, place.at(parent) + ": its layers");
    into.reserve(count);
    for (const pugi::xml_node node : parent.children()) {
        if (node.type() != pugi::node_element || layerTypeOf(node.name()) == LayerType::Undefined) {
            continue;  // the map's own tile sets, properties, editor settings
        }
        // The reserve above keeps this reference valid, and nested layers go into the layer's own
        // list, so the last element of `into` is still this one when it may be removed.
        LayerDraft& layer = into.emplace_back();
        readLayer(node, place, layer);
        // A skipped layer is dropped only after reading, so it has already used its number: of
        // three layers without ids, counted from 1, skipping the second leaves 1 and 3.
        if (context_.skipped(layer.parts)) into.pop_back();
    }
}

void XmlMapReader::readLayer(const pugi::xml_node& node, const XmlPlace& place, LayerDraft& draft) {
    LayerParts& layer = draft.parts;
    layer.type = layerTypeOf(node.name());
    layer.name = place.text(node, "name");
    // Files from before the editor numbered layers have no ids; it numbers them as it loads them.
    layer.id = place.has(node, "id") ? place.integerOr(node, "id", 0) : nextLayerId_++;
    layer.offset = {float(place.numberOr(node, "offsetx", 0.0)), float(place.numberOr(node, "offsety", 0.0))};
    layer.parallax = {float(place.numberOr(node, "parallaxx", 1.0)), float(place.numberOr(node, "parallaxy", 1.0))};
    layer.visible = place.booleanOr(node, "visible", true);
    layer.opacity = float(place.numberOr(node, "opacity", 1.0));
    layer.tintColor = place.text(node, "tintcolor");
    switch (layer.type) {
        case LayerType::TileLayer:
            readTileData(node, place, draft);
            break;
        case LayerType::ImageLayer:
            layer.repeatX = place.booleanOr(node, "repeatx", false);
            layer.repeatY = place.booleanOr(node, "repeaty", false);
            if (const pugi::xml_node image = node.child("image")) {
                layer.image = place.text(image, "source");
                layer.transparentColor = place.transparentColor(image);
            }
            break;
        // The group took its id before its children are read, so numbering runs in file order:
        // group 1, its child 2, the next layer 3.
        case LayerType::Group:
            context_.enterGroup(layer.name);
            readLayers(node, place, draft.layers);
            context_.leaveGroup();
            break;
        // An object group keeps just the attributes read above.
        default:
            break;
    }
}

void XmlMapReader::readTileData(const pugi::xml_node& node, const XmlPlace& place, LayerDraft& layer) {
    const pugi::xml_node data = node.child("data");
    const std::string owner = place.at(node) + ": Layer " + inQuotes(layer.parts.name);
    // The block for data without chunks, covering the whole layer; it goes unused when there are
    // chunks.
    CellBlock whole;
    whole.width = place.nonNegative(node, "width", 0);
    whole.height = place.nonNegative(node, "height", 0);
    if (!data) {
        fail(owner + " has no <data>");
    }
    DataFormat format;
    const std::string_view encoding = place.text(data, "encoding");
    const std::string_view compression = place.text(data, "compression");
    if (encoding == "base64") {
        format.base64 = true;
    } else if (encoding.empty()) {
        // No encoding means that each cell is a <tile> element.
        format.xmlTiles = true;
    } else if (encoding != "csv") {
        fail(owner + " uses unknown encoding " + inQuotes(encoding));
    }
    format.compression = dataCompression(compression, format.base64, owner);

    // The chunks themselves decide, not the map's "infinite" attribute.
    if (data.child("chunk")) {
        for (const pugi::xml_node chunk : data.children("chunk")) {
            CellBlock block;
            // Column and row may be negative, as chunks can lie left of or above the origin; width
            // and height may not.
            block.column = place.integerOr(chunk, "x", 0);
            block.row = place.integerOr(chunk, "y", 0);
            block.width = place.nonNegative(chunk, "width", 0);
            block.height = place.nonNegative(chunk, "height", 0);
            block.where = ", chunk at " + cellText(block.column, block.row);
            const std::string chunkOwner = place.at(chunk) + ": Layer " + inQuotes(layer.parts.name) + block.where;
            checkChunkReach(block, chunkOwner);
            // chunkOwner holds its own copy of block.where, so it stays whole when the block is
            // moved.
            layer.blocks.push_back(readBlock(chunk, place, format, chunkOwner, std::move(block)));
        }
    } else {
        layer.blocks.push_back(readBlock(data, place, format, owner, std::move(whole)));
    }
}

CellBlock XmlMapReader::readBlock(const pugi::xml_node& node, const XmlPlace& place, DataFormat format,
                                  const std::string& owner, CellBlock block) {
    // Each side is widened before multiplying: 100000 x 100000 cells would overflow an int.
    const std::size_t expected = std::size_t(block.width) * std::size_t(block.height);
    // Counted before any branch below makes room for the ids, since the size is only the file's
    // claim.
    context_.countCells(expected, owner);
    // A DataError knows the faulty data but not its place; the catch below puts the file, line and
    // layer in front.
    try {
        if (format.xmlTiles) {
            block.gids.ids = unclearedIds(expected);
            std::size_t count = 0;
            for (const pugi::xml_node tile : node.children("tile")) {
                // A <tile> without a gid is an empty cell, 0.
                const auto gid = place.integer(tile, "gid").value_or(0);
                if (gid < 0 || gid > kLargestGid) {
                    place.failAttribute(tile, "gid", "a tile id (a whole number from 0 to 4294967295)");
                }
                if (count < expected) block.gids.ids[count] = std::uint32_t(gid);
                // For a 2 x 2 block the fifth tile is counted but not stored, and the loop ends
                // with a count of 5.
                if (++count > expected) break;
            }
            block.gids.count = count;
        } else if (format.base64) {
            // Declared outside the call because the text handed to decodeGids may be a view into
            // it.
            std::string packed;
            block.gids = decodeGids(base64Text(node.child_value(), packed), format.compression, expected);
        } else {
            block.gids = csvGids(node.child_value(), expected);
        }
    } catch (const DataError& error) {
        fail(owner + ": " + error.what());
    }
    // The CSV and <tile> branches neither pad nor cut, so 3 or 5 ids for a block of 4 arrive here
    // as that count.
    checkIdCount(owner, block, block.gids.count, true);
    return block;
}

}  // namespace tiled::detail
