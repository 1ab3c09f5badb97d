// The front end of XML (TMX) maps: a map's text, parsed where it lies, read into a MapDraft as a
// JSON map is, with every fault named by the file and the line. The document is gone once the
// draft is made.
#pragma once

#include "tiled/detail/layer_data.hpp"
#include "tiled/detail/map_draft.hpp"
#include "tiled/detail/read_context.hpp"
#include "tiled/detail/xml_place.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

namespace tiled::detail {

class XmlMapReader {
public:
    explicit XmlMapReader(ReadContext& context) : context_(context) {}  ///< reads for `context`

    // The map in `text`, which parsing it in place changes; throws ReadError for anything that stops it.
    MapDraft read(char* text, std::size_t size);

private:
    void readMapNode(const pugi::xml_node& root, const XmlPlace& place, MapDraft& map);
    void readTilesets(const pugi::xml_node& root, const XmlPlace& place, MapParts& map);
    void readLayers(const pugi::xml_node& parent, const XmlPlace& place, std::vector<LayerDraft>& into);
    void readLayer(const pugi::xml_node& node, const XmlPlace& place, LayerDraft& layer);
    void readTileData(const pugi::xml_node& node, const XmlPlace& place, LayerDraft& layer);
    CellBlock readBlock(const pugi::xml_node& node, const XmlPlace& place, DataFormat format, const std::string& owner,
                        CellBlock block);

    ReadContext& context_;
    int nextLayerId_ = 1;  ///< the id a layer without one gets, as the editor gives it
};

}  // namespace tiled::detail
