// A reader for maps saved by the Tiled editor in its JSON (.tmj/.json) or XML (.tmx) format, told
// apart by the file's content and optionally LZMA-compressed whole, with tile sets embedded or in
// their own files, JSON or XML (TSX). Needs no window. This page is the whole public API.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tiled {

struct Vec2f { float x = 0.0f, y = 0.0f; };  ///< pixels, or a factor pair
struct Vec2i { int x = 0, y = 0; };          ///< tiles or pixels
struct IntRect { int x = 0, y = 0, width = 0, height = 0; };  ///< a cell within an image

// An opaque colour, as "#rrggbb" in the file.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// One step of a tile's animation: which tile of the same set is shown, and for how long.
struct AnimationFrame {
    std::uint32_t tileId = 0;  ///< local id within the animated tile's set
    int durationMs = 0;        ///< how long it shows, in milliseconds
};

// Why a map could not be read: the file as a whole (missing, not JSON, not a map, not unpackable,
// not readable: no regular file, no permission), or something in it (BadContent: a bad layer, tile
// set, cell or tile set file).
enum class ReadFailure { FileNotFound, InvalidJson, MissingData, DecompressionFailed, BadContent, Unreadable };

// A map that could not be read: the kind of failure, and the text the game shows for it. The
// reader throws it where it finds the fault, and it travels as it is to whoever shows it.
class ReadError : public std::runtime_error {
public:
    // A failure of the map file `file` as a whole (any kind but BadContent), which the game shows as
    // "Failed to load tile-map <file>. Error: <reason>"; or bad content, shown as `reason` stands
    // ("ERROR: ...").
    ReadError(ReadFailure kind, std::string reason, const std::string& file = {})
        : std::runtime_error(
              kind == ReadFailure::BadContent ? reason : "Failed to load tile-map " + file + ". Error: " + reason),
          kind_(kind),
          reason_(std::move(reason)) {}
    ReadFailure kind() const { return kind_; }  ///< what went wrong
    // Whether the file as a whole failed (the game says "Failed to load tile-map ..." for it),
    // rather than something in it.
    bool isWholeFile() const { return kind_ != ReadFailure::BadContent; }
    // Why, without the game's words around it: "File not found: <path>", or "ERROR: ..." as what() says.
    const std::string& reason() const { return reason_; }

private:
    ReadFailure kind_;
    std::string reason_;
};

// What the reader takes at most, whatever a file holds. Far above any real level (the game's own is
// 20 kB with 1,600 cells), they keep reading a map and holding what it gives under 1 GiB of memory
// together; the pictures a map names are budgeted by what loads them.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(32) << 20;  ///< a map's text; its tile set files', together
constexpr std::size_t kMaxCellsPerMap = std::size_t(1) << 25;       ///< cells of all tile layers, 4 bytes each
constexpr std::size_t kMaxTilesPerMap = std::size_t(1) << 20;       ///< tiles of all tile sets
constexpr std::size_t kMaxLayersPerMap = std::size_t(1) << 16;      ///< layers of every kind, in groups too
// How deep a document's elements (XML) or objects and arrays (JSON) may nest. Reading a map, and
// every walk through its groups of layers, goes down one call per level, so the nesting is
// bounded before any of it runs.
constexpr int kMaxNesting = 1024;

// Layer kinds, numbered as the game reports them.
enum class LayerType : unsigned { Undefined = 0, TileLayer = 1, ObjectGroup = 2, ImageLayer = 3, Group = 4 };

class Tileset;

// What the model classes are built from: plain values, finished by the reader before a class is
// made, so that a class is whole from its construction on.
namespace detail {

struct TileParts {
    std::uint32_t id = 0;                   ///< local id within its tile set
    std::filesystem::path image;            ///< own image as written (collections), else empty
    IntRect drawingRect;                    ///< where in its image the tile is
    std::vector<AnimationFrame> animation;  ///< frames in order; empty for a still tile
};

struct TilesetParts {
    std::uint32_t firstGid = 1;           ///< gid of its tile 0
    std::string name;                     ///< as named in the editor
    std::filesystem::path source;         ///< its own file, as the map names it; empty when embedded
    std::filesystem::path imagePath;      ///< the grid image, as written; empty for collections
    Vec2i imageSize, tileSize;            ///< "imagewidth/height", "tilewidth/height"
    int margin = 0, spacing = 0;          ///< pixels around the grid, between cells
    int columns = 0, tileCount = 0;       ///< cells per row of the image, number of tiles
    std::optional<Rgb> transparentColor;  ///< image colour drawn as clear
    Vec2i tileOffset;                     ///< "tileoffset": pixels its tiles are moved by
};

}  // namespace detail

// One tile of a tile set: the cell of the set's image, or an image of its own.
class Tile {
public:
    // A tile of `tileset`, number `number` in the map's tile list.
    Tile(detail::TileParts parts, const Tileset& tileset, std::uint32_t number)
        : parts_(std::move(parts)), tileset_(&tileset), number_(number) {}

    std::uint32_t id() const { return parts_.id; }                       ///< local id within its tile set
    const Tileset& tileset() const { return *tileset_; }                 ///< the set it belongs to
    const std::filesystem::path& image() const { return parts_.image; }  ///< own image (collections), else empty
    IntRect drawingRect() const { return parts_.drawingRect; }           ///< where in its image the tile is
    // The frames it cycles through, in order; empty for a tile that stands still.
    const std::vector<AnimationFrame>& animation() const { return parts_.animation; }
    // Its place in the map's tile list, from 1 (the layers' cells hold it), so that a user of the
    // map can keep something per tile in a plain array.
    std::uint32_t number() const { return number_; }

private:
    detail::TileParts parts_;
    const Tileset* tileset_ = nullptr;
    std::uint32_t number_ = 0;
};

// A tile set: a grid image cut into tiles, or a collection of separate images.
class Tileset {
public:
    // A set of `tiles` (in id order), numbered in the map's tile list from `firstNumber` on. Its
    // tiles point at it, so it stays where it is made.
    Tileset(detail::TilesetParts parts, std::vector<detail::TileParts> tiles, std::uint32_t firstNumber);
    Tileset(const Tileset&) = delete;
    Tileset& operator=(const Tileset&) = delete;

    std::uint32_t firstGid() const { return parts_.firstGid; }                   ///< gid of its tile 0
    const std::string& name() const { return parts_.name; }                      ///< as named in the editor
    const std::filesystem::path& source() const { return parts_.source; }        ///< own file as named, or empty
    const std::filesystem::path& imagePath() const { return parts_.imagePath; }  ///< grid image as written, or empty
    Vec2i imageSize() const { return parts_.imageSize; }                         ///< "imagewidth", "imageheight"
    Vec2i tileSize() const { return parts_.tileSize; }                           ///< "tilewidth", "tileheight"
    int margin() const { return parts_.margin; }                                 ///< pixels around the grid
    int spacing() const { return parts_.spacing; }                               ///< pixels between cells
    int columns() const { return parts_.columns; }                               ///< cells per row of the image
    int tileCount() const { return parts_.tileCount; }                           ///< number of tiles
    std::optional<Rgb> transparentColor() const { return parts_.transparentColor; }  ///< colour drawn as clear
    Vec2i tileOffset() const { return parts_.tileOffset; }                       ///< pixels its tiles are moved by
    const std::vector<Tile>& tiles() const { return tiles_; }                    ///< every tile, in id order
    const Tile* tile(std::uint32_t id) const;                                    ///< the tile of that local id, or null

private:
    detail::TilesetParts parts_;
    std::vector<Tile> tiles_;
};

// The flags of a cell whose tile the editor draws flipped or rotated (the top bits of its gid).
constexpr std::uint32_t kFlippedHorizontally = 0x80000000u;  ///< mirrored left to right
constexpr std::uint32_t kFlippedVertically = 0x40000000u;    ///< mirrored top to bottom
constexpr std::uint32_t kFlippedDiagonally = 0x20000000u;    ///< mirrored across its top-left to bottom-right line
constexpr std::uint32_t kRotatedHexagonal120 = 0x10000000u;  ///< turned by 120 degrees (hexagonal maps)
constexpr std::uint32_t kCellFlags = 0xF0000000u;            ///< all four

// A non-empty cell of a tile layer. Its position is (column * map tile width, row * map tile height).
class TileObject {
public:
    /// `tile` shown at a map-wide cell, with the flip flags of its gid
    TileObject(std::int32_t column, std::int32_t row, const Tile* tile, std::uint32_t flips = 0)
        : column_(column), row_(row), tile_(tile), flips_(flips) {}
    int column() const { return column_; }                          ///< map-wide column, may be negative
    int row() const { return row_; }                                ///< map-wide row, may be negative
    const Tile& tile() const { return *tile_; }                     ///< the tile shown (flip bits dropped)
    IntRect drawingRect() const { return tile_->drawingRect(); }    ///< shorthand for tile().drawingRect()
    // The editor's flip flags (kFlippedHorizontally, ...), which the game does not apply; 0 for none.
    std::uint32_t flips() const { return flips_; }

private:
    std::int32_t column_ = 0;
    std::int32_t row_ = 0;
    const Tile* tile_ = nullptr;
    std::uint32_t flips_ = 0;
};

namespace detail {

// Adjacent columns of a layer that the same runs of rows cross: the layer's whole grid, or a
// strip of columns over which the same chunks lie.
struct CellBand {
    std::int32_t column = 0;     ///< map-wide column of its first column
    std::uint32_t columns = 0;   ///< how many columns
    std::uint32_t firstRun = 0;  ///< its runs are [firstRun, endRun) of the cells' runs, by row
    std::uint32_t endRun = 0;    ///< one past its last run
};

// Consecutive rows of cells across all columns of a band: the cell k columns and s rows from the
// run's top-left is cells[k + s * stride].
struct CellRun {
    std::int32_t row = 0;                  ///< map-wide row of its first cell
    std::uint32_t length = 0;              ///< rows in the run
    std::size_t stride = 0;                ///< from one row's cells to the next row's
    const std::uint32_t* cells = nullptr;  ///< its top-left cell, in one of the layer's blocks of cells
};

}  // namespace detail

// The cells of a tile layer, 4 bytes each: a cell holds the number of its tile in the map's
// tile list, which is looked up when it is read, and in its top bits the editor's flip flags. The
// columns are seen as bands, each crossed by runs of rows, so that a grid costs one band and one
// run however wide or tall it is, and the cells stay in the blocks they were decoded into.
// As a sequence of TileObject, it holds the non-empty cells ordered column-major: all rows of the
// leftmost column top to bottom, then the next column.
class TileCells {
    using Band = detail::CellBand;
    using Run = detail::CellRun;

public:
    TileCells() = default;  ///< no cells
    // Cells in `bands` (by column, never overlapping) crossed by `runs` (by row within each band,
    // never overlapping), which point into `blocks`. The cells hold tile numbers (0 for an empty
    // cell) of `tiles`, the map's tiles by number; `filled` of them are not empty.
    TileCells(std::vector<Band> bands, std::vector<Run> runs, std::vector<std::unique_ptr<std::uint32_t[]>> blocks,
              const Tile* const* tiles, std::size_t filled)
        : bands_(std::move(bands)),
          runs_(std::move(runs)),
          blocks_(std::move(blocks)),
          tiles_(tiles),
          filled_(filled) {}

    // Walks the non-empty cells in column-major order; yields each as a TileObject value.
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TileObject;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TileObject;
        iterator() = default;  ///< a place in no layer
        /// at the first cell of `band` or on; `band` past the last band is the end
        iterator(const TileCells* cells, const Band* band) : cells_(cells), band_(band) { start(); }
        TileObject operator*() const { return cells_->objectAt(*band_, column_, *run_, step_); }  ///< the cell here
        iterator& operator++() { ++step_; settle(); return *this; }  ///< on to the next non-empty cell
        iterator operator++(int) { iterator before = *this; ++*this; return before; }  ///< on, giving the old place
        /// same place
        bool operator==(const iterator& other) const {
            return band_ == other.band_ && column_ == other.column_ && run_ == other.run_ && step_ == other.step_;
        }

    private:
        void start();   ///< at the band's first column and run, then settled
        void settle();  ///< moves on to the first non-empty cell from here, or to the end

        const TileCells* cells_ = nullptr;
        const Band* band_ = nullptr;  ///< the band of the current cell; past the last band at the end
        std::uint32_t column_ = 0;    ///< columns right of the band's first
        const Run* run_ = nullptr;    ///< the run of the current cell; null at the end
        std::uint32_t step_ = 0;      ///< rows down from the run's first
    };

    iterator begin() const { return {this, bands_.data()}; }                ///< the first non-empty cell
    iterator end() const { return {this, bands_.data() + bands_.size()}; }  ///< past the last cell
    std::size_t size() const { return filled_; }  ///< number of non-empty cells
    bool empty() const { return filled_ == 0; }   ///< no cell holds a tile
    const Tile* at(int column, int row) const;    ///< the tile at a map-wide cell, or null when there is none

    // Calls visit(TileObject) for each non-empty cell with a column in [firstColumn, lastColumn] and a row in
    // [firstRow, lastRow], in column-major order; columns without cells cost nothing.
    template <class Visit>
    void forEachIn(int firstColumn, int lastColumn, int firstRow, int lastRow, Visit&& visit) const;

private:
    static std::uint32_t cellAt(const Run& run, std::uint32_t column, std::uint32_t step) {  ///< a run's cell
        return run.cells[column + std::size_t(step) * run.stride];
    }
    /// a run's cell as a tile object
    TileObject objectAt(const Band& band, std::uint32_t column, const Run& run, std::uint32_t step) const {
        return objectOf(band.column + std::int32_t(column), run.row + std::int32_t(step), cellAt(run, column, step));
    }
    TileObject objectOf(std::int32_t column, std::int32_t row, std::uint32_t cell) const {  ///< a cell as a tile object
        return {column, row, tiles_[cell & ~kCellFlags], cell & kCellFlags};
    }
    const Band* firstBandFrom(int column) const;  ///< the band that holds `column`, or the first one after it

    std::vector<Band> bands_;                               ///< by column; never overlapping
    std::vector<Run> runs_;                                 ///< each band's, by row
    std::vector<std::unique_ptr<std::uint32_t[]>> blocks_;  ///< the cells: tile numbers with their flip flags
    const Tile* const* tiles_ = nullptr;                    ///< the map's tiles by number (index 0 unused)
    std::size_t filled_ = 0;                                ///< cells that are not empty
};

template <class Visit>
void TileCells::forEachIn(int firstColumn, int lastColumn, int firstRow, int lastRow, Visit&& visit) const {
    if (firstRow > lastRow) return;
    const Band* end = bands_.data() + bands_.size();
    for (const Band* band = firstBandFrom(firstColumn); band != end && band->column <= lastColumn; ++band) {
        const std::int64_t left = std::max<std::int64_t>(band->column, firstColumn);
        const std::int64_t right = std::min<std::int64_t>(std::int64_t(band->column) + band->columns - 1, lastColumn);
        const Run* firstRun = runs_.data() + band->firstRun;
        const Run* endRun = runs_.data() + band->endRun;
        for (std::int64_t column = left; column <= right; ++column) {
            const auto offset = std::uint32_t(column - band->column);
            for (const Run* run = firstRun; run != endRun; ++run) {
                const std::int64_t top = std::max<std::int64_t>(run->row, firstRow);
                const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(run->row) + run->length - 1, lastRow);
                for (std::int64_t row = top; row <= bottom; ++row) {
                    const std::uint32_t cell = cellAt(*run, offset, std::uint32_t(row - run->row));
                    if (cell != 0) visit(objectOf(std::int32_t(column), std::int32_t(row), cell));
                }
            }
        }
    }
}

namespace detail {

struct LayerParts {
    LayerType type = LayerType::Undefined;  ///< kind from "type"
    std::string name;                       ///< "name"
    int id = 0;                             ///< "id"; 0 when absent (numbered in old TMX files)
    Vec2f offset;                           ///< "offsetx", "offsety"
    Vec2f parallax{1.0f, 1.0f};             ///< "parallaxx", "parallaxy"
    std::string image;                      ///< an image layer's "image", as written
    bool repeatX = false, repeatY = false;  ///< image layer "repeatx", "repeaty"
    std::optional<Rgb> transparentColor;    ///< image layer colour drawn as clear
    bool visible = true;                    ///< "visible"
    float opacity = 1.0f;                   ///< "opacity"
    std::string tintColor;                  ///< "tintcolor" as written
};

}  // namespace detail

// A layer: tiles, an image, objects, or a group of further layers.
class Layer {
public:
    // A layer with a group's children `layers`, or a tile layer's `cells`, `flippedCells` of
    // which carry flip flags.
    Layer(detail::LayerParts parts, std::vector<Layer> layers, TileCells cells, std::size_t flippedCells)
        : parts_(std::move(parts)),
          layers_(std::move(layers)),
          tileObjects_(std::move(cells)),
          flippedCells_(flippedCells) {}

    LayerType type() const { return parts_.type; }                ///< kind from "type"
    const std::string& name() const { return parts_.name; }       ///< "name"
    int id() const { return parts_.id; }                          ///< "id"; 0 when absent (numbered in old TMX files)
    Vec2f offset() const { return parts_.offset; }                ///< "offsetx", "offsety"
    Vec2f parallax() const { return parts_.parallax; }            ///< "parallaxx", "parallaxy"; (1, 1) when absent
    const std::vector<Layer>& layers() const { return layers_; }  ///< a group's children, in order
    const std::string& image() const { return parts_.image; }     ///< an image layer's "image", as written
    bool hasRepeatX() const { return parts_.repeatX; }            ///< image layer "repeatx"
    bool hasRepeatY() const { return parts_.repeatY; }            ///< image layer "repeaty"
    std::optional<Rgb> transparentColor() const { return parts_.transparentColor; }  ///< image layer's clear colour
    const TileCells& tileObjects() const { return tileObjects_; }  ///< a tile layer's cells, column by column
    // How the editor shows the layer. The game draws every layer whole and opaque, untinted, and
    // every cell unflipped; these are read so that the map checker can say where that differs.
    bool isVisible() const { return parts_.visible; }                  ///< "visible"; true when absent
    float opacity() const { return parts_.opacity; }                   ///< "opacity"; 1 when absent
    const std::string& tintColor() const { return parts_.tintColor; }  ///< "tintcolor" as written; empty when none
    std::size_t flippedCells() const { return flippedCells_; }         ///< cells whose tile id carries flip flags

private:
    detail::LayerParts parts_;
    std::vector<Layer> layers_;
    TileCells tileObjects_;
    std::size_t flippedCells_ = 0;
};

// A layer that reading with ReadOptions::skipUndrawable left out of the map, since the game
// draws no such layer: an object layer, or an image layer that names no image.
struct SkippedLayer {
    LayerType type = LayerType::Undefined;  ///< ObjectGroup, or ImageLayer for one without an image
    std::string name;                       ///< "name"
    int id = 0;                             ///< "id"; 0 when absent
    std::vector<std::string> groups;        ///< names of the groups it sits in, outermost first; empty at the top
};

namespace detail {

struct MapParts {
    Vec2i size, tileSize;                            ///< "width", "height" in tiles; "tilewidth", "tileheight"
    bool infinite = false;                           ///< "infinite"
    Vec2f parallaxOrigin;                            ///< "parallaxoriginx/y"
    std::string orientation = "orthogonal";          ///< "orientation"
    std::string backgroundColor;                     ///< "backgroundcolor" as written
    std::vector<Layer> layers;                       ///< top-level layers, in file order
    std::vector<std::unique_ptr<Tileset>> tilesets;  ///< in file order
    std::vector<const Tile*> tilesByNumber;          ///< every tile by its number (0: the empty cell); cells point here
    std::vector<SkippedLayer> skippedLayers;         ///< left out of the layers, in file order
};

}  // namespace detail

// A whole map, read.
class Map {
public:
    explicit Map(detail::MapParts parts) : parts_(std::move(parts)) {}  ///< a map of finished parts

    Vec2i size() const { return parts_.size; }                      ///< "width", "height", in tiles
    Vec2i tileSize() const { return parts_.tileSize; }              ///< "tilewidth", "tileheight"
    bool isInfinite() const { return parts_.infinite; }             ///< "infinite"
    Vec2f parallaxOrigin() const { return parts_.parallaxOrigin; }  ///< "parallaxoriginx/y"; (0, 0) when absent
    // "orientation"; "orthogonal" when absent. The game draws every map as orthogonal.
    const std::string& orientation() const { return parts_.orientation; }
    // "backgroundcolor" as written ("#rrggbb" or "#aarrggbb"); empty when none. The game does not draw it.
    const std::string& backgroundColor() const { return parts_.backgroundColor; }
    const std::vector<Layer>& layers() const { return parts_.layers; }  ///< top-level layers, in file order
    // Tile sets in file order. Held by pointer so that tiles can point at their set.
    const std::vector<std::unique_ptr<Tileset>>& tilesets() const { return parts_.tilesets; }
    // The layers left out of layers(), in file order (depth first); empty unless the map was read
    // with ReadOptions::skipUndrawable.
    const std::vector<SkippedLayer>& skippedLayers() const { return parts_.skippedLayers; }

private:
    detail::MapParts parts_;
};

// How to read a map.
struct ReadOptions {
    bool lzma = false;  ///< the file is LZMA-compressed whole (LZMA-alone format); see isLzmaFileName
    // Leave object layers, and image layers that name no image, out of the map's layers and list
    // them in Map::skippedLayers(), instead of keeping them in place (where the game refuses the
    // first: "ERROR: Unsupported Tileson layer type 2"). The map checker reads this way, so that
    // it can report the rest of such a map; the game never does.
    bool skipUndrawable = false;
};

// Reads a map file, JSON or TMX: a text whose first character (after any byte order mark and
// blanks) opens a tag is read as TMX when its root is a <map>. A failed read throws ReadError,
// with one of these reasons:
//   FileNotFound "File not found: <path with forward slashes>",
//   Unreadable "Cannot read <path>: <reason>", the reason being the system's ("Permission denied")
//   or "Is a directory, not a regular file" (a FIFO, a device, a socket), or "file is <n> bytes;
//   at most 33554432 (32 MiB)" (kMaxFileBytes), known from its size before anything is read; a
//   file is never opened in a way that could wait,
//   InvalidJson "Invalid JSON: <reason> at byte <n>", or "Not a map: the file is ..." for what it is
//   instead: a tile set in XML, XML of another root, UTF-16 or UTF-32 text,
//   DecompressionFailed "Error during decompression" (a missing LZMA file too) or "The
//   decompressed map is over its limit of 32 MiB", MissingData "Missing map data..." (and for a
//   JSON tile set, what it is),
//   BadContent "ERROR: ..." for bad content: a gid in no tile set, data of the wrong length, a bad
//   base64 digit, an unknown encoding or compression, a broken tile set file, more than the
//   limits above allow; anything in an XML file (TMX or TSX) is named with the file and line:
//   "ERROR: Map file '<file>' line <n>: ...".
std::unique_ptr<Map> parse(const std::filesystem::path& file, const ReadOptions& options);
// The same, with only `lzma` set in the options.
std::unique_ptr<Map> parse(const std::filesystem::path& file, bool lzma = false);

// Whether a map file is LZMA-compressed whole, as its name tells: it ends in ".lzma", case as written.
bool isLzmaFileName(const std::filesystem::path& file);

// The tile set files that the map in `mapFile` names, resolved as the reader resolves them (from
// the map's folder), in the map's order, read from the map alone: none of them is opened. Empty
// when the map names none, or cannot be read. For whoever has to put those files beside a copy of
// the map (a web page fetching a level) before the map can be read whole.
std::vector<std::filesystem::path> namedTilesetFiles(const std::filesystem::path& mapFile, bool lzma = false);

// Reads a map from JSON or TMX text already in memory; `baseDir` resolves external tile sets, and
// error texts name the file "(map text)". A text of more than kMaxFileBytes is Unreadable, "The
// map text is <n> bytes; at most 33554432 (32 MiB)".
std::unique_ptr<Map> parseText(const std::string& text, const std::filesystem::path& baseDir,
                               const ReadOptions& options = {});

}  // namespace tiled
