// The JSON front end's layers: their kinds and members, and tile data as CSV arrays or base64
// text, whole or in chunks, decoded into blocks of global tile ids.
#include "tiled/detail/json_map_reader.hpp"

#include "tiled/detail/reader_text.hpp"

#include <limits>

namespace tiled::detail {
namespace {

using namespace json;  // the members of JSON objects, and the parsed values they hold

// Matches exactly, case included. Any other name gives Undefined, and readLayer then keeps just
// the members common to all layers.
LayerType layerTypeNamed(std::string_view name) {
    if (name == "tilelayer") return LayerType::TileLayer;
    if (name == "objectgroup") return LayerType::ObjectGroup;
    if (name == "imagelayer") return LayerType::ImageLayer;
    if (name == "group") return LayerType::Group;
    return LayerType::Undefined;
}

}  // namespace

// Works in mutual recursion with readLayer, which calls back here for a group's children. A
// missing "layers" member leaves `into` as it was.
void JsonMapReader::readLayers(const Fields& owner, std::vector<LayerDraft>& into) {
    const auto entries = owner.arrayIfAny("layers");
    if (!entries) {
        return;
    }
    context_.countLayers(entries->size(), owner.owner() + ": its layers");
    into.reserve(entries->size());
    for (element entry : *entries) {
        // The layer is read in its place in the list. Nested layers go to its own list, so `layer`
        // stays valid throughout.
        LayerDraft& layer = into.emplace_back();
        readLayer(asObject(entry, "Layer " + std::to_string(into.size()) + " of " + owner.owner()), layer);
        // Whether a layer is skipped is asked after its members are read, so a fault inside a
        // skipped layer still stops the map.
        if (context_.skipped(layer.parts)) into.pop_back();
    }
}

void JsonMapReader::readLayer(object json, LayerDraft& draft) {
    LayerParts& layer = draft.parts;
    {
        // A short-lived view that fetches the name alone: until it is known, a fault can only be
        // put down to "A layer".
        const Fields unnamed(json, "A layer");
        layer.name = unnamed.textOr("name", "");
    }
    const Fields fields(json, "Layer " + inQuotes(layer.name));
    layer.type = layerTypeNamed(fields.textOr("type", ""));
    layer.id = fields.integerOr("id", 0);
    layer.offset = {float(fields.numberOr("offsetx", 0.0)), float(fields.numberOr("offsety", 0.0))};
    layer.parallax = {float(fields.numberOr("parallaxx", 1.0)), float(fields.numberOr("parallaxy", 1.0))};
    layer.visible = fields.booleanOr("visible", true);
    layer.opacity = float(fields.numberOr("opacity", 1.0));
    layer.tintColor = fields.textOr("tintcolor", "");
    switch (layer.type) {
        case LayerType::TileLayer:
            readTileData(fields, draft);
            break;
        case LayerType::ImageLayer:
            layer.image = fields.textOr("image", "");
            layer.repeatX = fields.booleanOr("repeatx", false);
            layer.repeatY = fields.booleanOr("repeaty", false);
            layer.transparentColor = colorOrNone(fields, "transparentcolor");
            break;
        case LayerType::Group:
            // Entering and leaving bracket the recursion, so the context knows which groups
            // enclose the layers being read.
            context_.enterGroup(layer.name);
            readLayers(fields, draft.layers);
            context_.leaveGroup();
            break;
        default:
            break;
    }
}

// Without an "encoding" the data is taken as CSV. The compression is judged together with the
// encoding, as dataCompression gets both.
DataFormat JsonMapReader::readDataFormat(const Fields& fields) {
    DataFormat format;
    const std::string_view encoding = fields.textOr("encoding", "csv");
    const std::string_view compression = fields.textOr("compression", "");
    if (encoding == "base64") {
        format.base64 = true;
    } else if (encoding != "csv") {
        fail(fields.owner() + " uses unknown encoding " + inQuotes(encoding));
    }
    format.compression = dataCompression(compression, format.base64, fields.owner());
    return format;
}

void JsonMapReader::readTileData(const Fields& fields, LayerDraft& layer) {
    const DataFormat format = readDataFormat(fields);
    // Chunks take precedence: when they are present, the layer's own "data" is not looked at. One
    // format, read from the layer, holds for all its chunks.
    if (const auto chunks = fields.arrayIfAny("chunks")) {
        for (element entry : *chunks) {
            const Fields chunk(asObject(entry, fields.owner() + " chunk"), fields.owner() + " chunk");
            CellBlock block;
            block.column = chunk.integerOr("x", 0);
            block.row = chunk.integerOr("y", 0);
            block.width = requireNonNegative(chunk, "width", 0);
            block.height = requireNonNegative(chunk, "height", 0);
            block.where = ", chunk at " + cellText(block.column, block.row);
            // The same chunk is viewed again under a name that includes its position, which could
            // only be built once "x" and "y" were read.
            const Fields located(asObject(entry, fields.owner() + " chunk"), fields.owner() + block.where);
            checkChunkReach(block, located.owner());
            const auto data = located.find("data");
            if (!data) {
                fail(located.owner() + " has no \"data\"");
            }
            layer.blocks.push_back(readBlock(located, *data, format, std::move(block)));
        }
    } else if (const auto data = fields.find("data")) {
        CellBlock block;
        block.width = requireNonNegative(fields, "width", 0);
        block.height = requireNonNegative(fields, "height", 0);
        layer.blocks.push_back(readBlock(fields, *data, format, std::move(block)));
    } else {
        fail(fields.owner() + " has neither \"data\" nor \"chunks\"");
    }
}

CellBlock JsonMapReader::readBlock(const Fields& fields, element data, DataFormat format, CellBlock block) {
    // Both sides are 0 or more here, and each is widened before multiplying: 100000 by 100000
    // cells is 10000000000, too much for a 32-bit int.
    const std::size_t expected = std::size_t(block.width) * std::size_t(block.height);
    // Counted from the stated size, before any ids are decoded or stored.
    context_.countCells(expected, fields.owner());
    std::string_view marker;
    // A CSV array lifted out before parsing left a marker string in its place. lifted_ is empty
    // when the whole text was parsed as written, and then no string counts as a marker.
    const bool lifted = lifted_ && data.get_string().get(marker) == simdjson::SUCCESS && lifted_->isMarker(marker);
    if (!format.base64 && lifted) {
        block.gids = lifted_->take(marker);
        checkIdCount(fields.owner(), block, block.gids.count, false);
        return block;
    }
    if (!format.base64) {
        array items;
        if (data.get_array().get(items) != simdjson::SUCCESS) {
            fail(fields.owner() + ": \"data\" must be an array of tile ids (or set \"encoding\": \"base64\")");
        }
        checkIdCount(fields.owner(), block, items.size(), false);
        readCsvIds(fields, items, block);
        return block;
    }
    std::string_view text;
    // A marker is a string too, but stands for an array in the file. Without the first test its
    // text would be decoded as base64.
    if (lifted || data.get_string().get(text) != simdjson::SUCCESS) {
        fail(fields.owner() + ": \"data\" must be base64 text");
    }
    try {
        block.gids = decodeGids(text, format.compression, expected);
    } catch (const DataError& error) {
        // The decoder knows nothing of layers, so its error is passed on with the layer's or
        // chunk's name in front.
        fail(fields.owner() + ": " + error.what());
    }
    checkIdCount(fields.owner(), block, block.gids.count, true);
    return block;
}

void JsonMapReader::readCsvIds(const Fields& fields, array items, CellBlock& block) {
    block.gids.ids = unclearedIds(items.size());
    block.gids.count = items.size();
    std::uint32_t* out = block.gids.ids.get();
    std::size_t index = 0;
    for (element item : items) {
        std::int64_t gid = -1;
        // Read as 64-bit so that ids with flip flags fit, such as 2147483649 (top bit set, plus
        // 1). Fractions and strings fail get_int64. The upper bound matters because the cast below
        // would turn 4294967296 into 0.
        if (item.get_int64().get(gid) != simdjson::SUCCESS || gid < 0 ||
            gid > std::int64_t(std::numeric_limits<std::uint32_t>::max())) {
            fail(fields.owner() + ": tile data item " + std::to_string(index) +
                 " is not a tile id (a whole number from 0 to 4294967295)");
        }
        out[index++] = std::uint32_t(gid);
    }
}

}  // namespace tiled::detail
