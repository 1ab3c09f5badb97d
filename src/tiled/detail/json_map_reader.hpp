// The front end of JSON maps: a map's JSON text read into a MapDraft, its tile sets finished and
// its layers as drafts. The text's CSV arrays are lifted out before it is parsed (csv_lifting.hpp),
// and the text and the parsed document are gone once the draft is made, so that they and the
// decoded cells never sit in memory at once.
#pragma once

#include "tiled/detail/csv_lifting.hpp"
#include "tiled/detail/json_fields.hpp"
#include "tiled/detail/layer_data.hpp"
#include "tiled/detail/map_draft.hpp"
#include "tiled/detail/read_context.hpp"

#include <simdjson.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace tiled::detail {

class JsonMapReader {
public:
    explicit JsonMapReader(ReadContext& context) : context_(context) {}  ///< reads for `context`

    // The map in `text`; throws ReadError for anything that stops it.
    MapDraft read(simdjson::padded_string text);

private:
    void readMap(const json::Fields& fields, MapDraft& map);
    void readTilesets(const json::Fields& fields, MapParts& map);
    std::unique_ptr<Tileset> readTileset(simdjson::dom::element entry, std::size_t index);

    void readLayers(const json::Fields& owner, std::vector<LayerDraft>& into);
    void readLayer(simdjson::dom::object json, LayerDraft& layer);
    void readTileData(const json::Fields& fields, LayerDraft& layer);
    static DataFormat readDataFormat(const json::Fields& fields);
    CellBlock readBlock(const json::Fields& fields, simdjson::dom::element data, DataFormat format, CellBlock block);
    static void readCsvIds(const json::Fields& fields, simdjson::dom::array items, CellBlock& block);

    ReadContext& context_;
    std::optional<LiftedText> lifted_;  ///< the text's CSV arrays, while its JSON is read
};

}  // namespace tiled::detail
