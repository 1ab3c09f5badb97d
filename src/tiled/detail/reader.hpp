// The reader behind tiled::parse and tiled::parseText: turns a map's JSON or XML (TMX) text into
// the model of tiled.hpp; tmx_reader.cpp reads the latter. External tile sets may be JSON or XML
// (TSX); tsx_reader.cpp reads the latter. It
// reads the document (map members, tile sets, layers, encoded tile data) while the parsed JSON
// is alive, lets the JSON go, and only then makes the tile objects, so the two biggest things
// never sit in memory at once. Each model class is made once its values are finished: a tile set
// when it is read, the layers (read as drafts) when their cells are placed, the map last.
#pragma once

#include "tiled/detail/cell_layout.hpp"
#include "tiled/detail/csv_lifting.hpp"
#include "tiled/detail/json_fields.hpp"
#include "tiled/detail/tile_data.hpp"
#include "tiled/detail/tile_lookup.hpp"
#include "tiled/tiled.hpp"

#include <simdjson.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_node;
}

namespace tiled {

class TileLookup;
namespace detail {
class XmlPlace;
}

class Reader {
public:
    // `mapName` names the map's file in the error texts of an XML map.
    Reader(std::filesystem::path baseDir, std::string mapName, const ReadOptions& options)
        : baseDir_(std::move(baseDir)), mapName_(std::move(mapName)), options_(options) {}

    // The map in `text`; throws ReadError for anything that stops it.
    std::unique_ptr<Map> read(simdjson::padded_string text);

private:
    // The top four bits of a global tile id are flip and rotation flags (tiles are drawn unflipped);
    // the bits below them hold the id, so no tile id, global or within a set, goes above what they hold.
    static constexpr std::uint32_t kFlipFlags = 0xF0000000u;
    static constexpr std::int64_t kLargestTileId = ~kFlipFlags;  ///< 0x0FFFFFFF, the largest id a gid can show

    using CellBlock = detail::CellBlock;
    // How a tile layer's data is written: a JSON array (CSV) or base64 text, maybe compressed.
    struct DataFormat {
        bool base64 = false;                                          ///< "encoding": "base64"; else a CSV array
        detail::Compression compression = detail::Compression::None;  ///< under the base64 text
        bool xmlTiles = false;                                        ///< TMX data as <tile gid="..."> elements
    };
    // A layer as read, made whole once the tile sets are known and the document is gone.
    struct LayerDraft {
        detail::LayerParts parts;
        std::vector<LayerDraft> layers;  ///< a group's children, in order
        std::vector<CellBlock> blocks;   ///< a tile layer's data, or its chunks in file order
    };
    // A tile layer's cells, placed.
    struct PlacedCells {
        TileCells cells;
        std::size_t flipped = 0;  ///< cells whose gid has flip flags
    };

    // A tile set being read: its own values, and its tiles as described so far.
    struct TilesetDraft {
        detail::TilesetParts parts;
        std::vector<detail::TileParts> tiles;  ///< in id order once described
    };

    std::unique_ptr<Map> readJson(simdjson::padded_string text);
    void readMap(const json::Fields& fields, detail::MapParts& map);
    void readTilesets(const json::Fields& fields, detail::MapParts& map);
    std::unique_ptr<Tileset> readTileset(simdjson::dom::element entry, std::size_t index);
    std::unique_ptr<Tileset> readExternalTileset(const std::filesystem::path& source, std::uint32_t firstGid);
    std::unique_ptr<Tileset> readTilesetBody(const json::Fields& fields, TilesetDraft& draft,
                                             const std::filesystem::path& imageDir);
    void makeGridTiles(const json::Fields& fields, TilesetDraft& draft, const std::filesystem::path& imageDir);
    void makeCollectionTiles(const json::Fields& fields, TilesetDraft& draft, const std::filesystem::path& imageDir);
    static void readAnimation(const json::Fields& tileFields, detail::TileParts& tile);

    // The same tile set written in XML (a TSX file), read into the same model (tsx_reader.cpp).
    std::unique_ptr<Tileset> readXmlTileset(std::string_view text, const std::filesystem::path& source,
                                            std::uint32_t firstGid);
    // The tile set of a <tileset> node: a TSX file's root (`source`), or one embedded in a TMX map.
    std::unique_ptr<Tileset> readXmlTilesetNode(const pugi::xml_node& root, const detail::XmlPlace& place,
                                                std::uint32_t firstGid, const std::filesystem::path& source,
                                                const std::filesystem::path& imageDir);
    void readXmlGridTiles(const pugi::xml_node& root, const detail::XmlPlace& place, TilesetDraft& draft,
                          const std::filesystem::path& imageDir);
    void readXmlCollection(const pugi::xml_node& root, const detail::XmlPlace& place, TilesetDraft& draft,
                           const std::filesystem::path& imageDir);
    static void readXmlAnimation(const pugi::xml_node& node, const detail::XmlPlace& place, detail::TileParts& tile);
    // Like checkAnimations, with the file and line of a frame that shows a tile the set lacks.
    static void checkXmlAnimations(const pugi::xml_node& root, const detail::XmlPlace& place, const Tileset& tileset);

    // Steps shared by both formats, once the tile set's own fields are read.
    static std::filesystem::path imagePathIn(const std::filesystem::path& imageDir, std::string_view image);
    // The tile set made whole, its tiles numbered on from the sets before it.
    std::unique_ptr<Tileset> finished(TilesetDraft& draft);
    void countTiles(const detail::TilesetParts& set, std::size_t count);
    void cutGrid(TilesetDraft& draft, bool columnsGiven, bool countGiven, const std::string& owner);
    static detail::TileParts& describedGridTile(TilesetDraft& draft, std::optional<std::int64_t> id,
                                                const std::string& owner);
    static void sortCollection(TilesetDraft& draft, const std::string& owner);
    static void checkAnimations(const Tileset& tileset);
    // The size of an image that a tile set names (as the map sees it), read from the file's header;
    // when it is `needed`, an image without a readable size is an error.
    std::optional<Vec2i> imageSizeOnDisk(const std::filesystem::path& image, const std::string& owner,
                                         bool needed) const;
    // Sets a grid tile set's image size, which its file left out, from the image itself.
    void findImageSize(detail::TilesetParts& set, bool needed, const std::string& owner) const;

    // A map written in XML (a TMX file), read into the same model (tmx_reader.cpp). The text is
    // parsed where it lies, and changed by it.
    std::unique_ptr<Map> readXmlMap(char* text, std::size_t size);
    void readXmlMapNode(const pugi::xml_node& root, const detail::XmlPlace& place, detail::MapParts& map);
    void readXmlTilesets(const pugi::xml_node& root, const detail::XmlPlace& place, detail::MapParts& map);
    void readXmlLayers(const pugi::xml_node& parent, const detail::XmlPlace& place, std::vector<LayerDraft>& into);
    void readXmlLayer(const pugi::xml_node& node, const detail::XmlPlace& place, LayerDraft& layer);
    void readXmlTileData(const pugi::xml_node& node, const detail::XmlPlace& place, LayerDraft& layer);
    CellBlock readXmlBlock(const pugi::xml_node& node, const detail::XmlPlace& place, DataFormat format,
                           const std::string& owner, CellBlock block);

    static void checkFirstGids(const std::vector<std::unique_ptr<Tileset>>& tilesets);  ///< no two share a first gid
    void countCells(const std::string& owner, std::size_t cells);  ///< adds cells against the map's cap
    // Steps of tile data shared by both formats; `owner` names the layer (or chunk) in error texts.
    // The compression named under tile data, which only base64 text may have.
    static detail::Compression dataCompression(std::string_view compression, bool base64, const std::string& owner);
    static void checkChunkReach(const CellBlock& chunk, const std::string& owner);  ///< within the cell numbers
    // Fails unless `found` ids fill the block's cells; a decoder that stops one past them
    // (`stopsPastCells`) cannot tell how many more there are.
    static void checkIdCount(const std::string& owner, const CellBlock& block, std::size_t found, bool stopsPastCells);
    // Whether `layer`, just read, goes into the map's skipped layers instead of its layers.
    bool skipped(const detail::LayerParts& layer);
    void countLayers(std::size_t count, const std::string& owner);  ///< adds layers against the map's cap

    void readLayers(const json::Fields& owner, std::vector<LayerDraft>& into);
    void readLayer(simdjson::dom::object json, LayerDraft& layer);
    void readTileData(const json::Fields& fields, LayerDraft& layer);
    static DataFormat readDataFormat(const json::Fields& fields);
    CellBlock readBlock(const json::Fields& fields, simdjson::dom::element data, DataFormat format, CellBlock block);
    static void readCsvIds(const json::Fields& fields, simdjson::dom::array items, CellBlock& block);

    // The map made whole: its tiles listed by number, its layers' cells placed.
    std::unique_ptr<Map> finishedMap();
    // The layers made whole, in order, their tile layers' cells placed; `tiles` is the map's tiles by number.
    std::vector<Layer> finishedLayers(std::vector<LayerDraft>& drafts, const TileLookup& lookup,
                                      const Tile* const* tiles);
    Layer finished(LayerDraft& draft, const TileLookup& lookup, const Tile* const* tiles);
    static void numberMapTiles(detail::MapParts& map);  ///< lists every tile by its number in the map's tile list
    // How many cells of a block show a tile, and how many of those carry flip flags.
    struct CellCounts {
        std::size_t filled = 0;   ///< cells that are not empty
        std::size_t flipped = 0;  ///< of those, cells whose gid has flip flags
    };
    // Turns a block's gids into tile numbers where they lie.
    static CellCounts numberTiles(const detail::LayerParts& layer, CellBlock& block, const TileLookup& lookup);
    // A layer's blocks become its cells, showing `tiles` (the map's tiles by number).
    PlacedCells placeBlocks(const detail::LayerParts& layer, std::vector<CellBlock>& blocks, const TileLookup& lookup,
                            const Tile* const* tiles);
    [[noreturn]] static void failOnFirstBadCell(const detail::LayerParts& layer, const CellBlock& block,
                                                const TileLookup& lookup,
                                                std::size_t numbered);  ///< the first gid of no tile set
    [[noreturn]] static void failOnCell(const detail::LayerParts& layer, const CellBlock& block,
                                        const TileLookup& lookup, int column, int row, std::uint32_t gid);

    std::filesystem::path baseDir_;      ///< where external tile set files are looked up
    std::string mapName_;                ///< the map's file, for error texts of an XML map
    ReadOptions options_;                ///< how to read
    // Where the finished map goes, allocated before anything else: a map allocated after the
    // document's big buffers keeps the allocator from reusing their pages in the next read,
    // which doubles the page faults of reading maps one after another.
    std::unique_ptr<Map> result_;
    detail::MapParts map_;               ///< the map being read, but for its layers
    std::vector<std::string> groups_;    ///< names of the groups around the layer being read, outermost first
    int nextLayerId_ = 1;                ///< the id a TMX layer without one gets, as the editor gives it
    std::vector<LayerDraft> layers_;     ///< the map's layers read, awaiting finishedMap
    std::size_t layersRead_ = 0;         ///< layers of every kind so far, against the map's cap
    std::size_t skippedBytes_ = 0;       ///< what the skipped layers' list takes so far, against its cap
    std::size_t cellsRead_ = 0;          ///< cells of all layers so far, against the map's cap
    std::size_t runsPlaced_ = 0;         ///< runs of cells of all layers so far, against the map's cap
    std::size_t tilesMade_ = 0;          ///< tiles of all tile sets so far, against the map's cap
    std::uintmax_t tilesetBytes_ = 0;    ///< bytes of the tile set files read so far, against the map's cap
    std::uint32_t tilesNumbered_ = 0;    ///< tiles of the tile sets made so far, numbered in the map's tile list
    std::optional<detail::LiftedText> lifted_;  ///< the text's CSV arrays, while its JSON is read
};

}  // namespace tiled
