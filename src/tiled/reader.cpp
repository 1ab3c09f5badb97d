// The map reader's entry points, and the reading of a JSON map's own members; tile sets, layers
// and cells have files of their own (tileset_reader.cpp, layer_reader.cpp, cell_placement.cpp,
// and tmx_reader.cpp, tsx_reader.cpp for XML).
#include "tiled/detail/reader.hpp"

#include "tiled/detail/map_text.hpp"

#include <cctype>

namespace tiled {
namespace {

static_assert(simdjson::DEFAULT_MAX_DEPTH == kMaxNesting, "JSON and XML documents nest equally deep");

using json::Fields;
using simdjson::dom::element;
using simdjson::dom::object;

// Whether a JSON document is a tile set as the editor saves one in its own file.
bool isTileset(element root) {
    std::string_view type;
    return root.at_key("type").get(type) == simdjson::SUCCESS && type == "tileset";
}

bool hasMapData(object root) {
    for (const char* key : {"width", "height", "tilewidth", "tileheight"}) {
        element value;
        if (root.at_key(key).get(value) != simdjson::SUCCESS || !value.is_number()) {
            return false;
        }
    }
    return true;
}

// Whether `name` can be an element's name: it starts as one (a letter, '_', ':' or any character
// beyond ASCII).
bool isXmlName(std::string_view name) {
    if (name.empty()) return false;
    const auto first = static_cast<unsigned char>(name.front());
    return std::isalpha(first) || first == '_' || first == ':' || first >= 0x80;
}

// What a tile set file given as a map is told.
constexpr std::string_view kTilesetNotMap = "a map names such a file among its tile sets";

// The text of a map file that holds something else: says what it holds.
ReadError notAMap(const std::string& what) {
    return ReadError(ReadFailure::InvalidJson, "Not a map: the file " + what);
}

}  // namespace

std::unique_ptr<Map> Reader::read(simdjson::padded_string text) {
    result_ = std::make_unique<Map>(detail::MapParts{});
    if (const auto encoding = detail::wideEncodingOf(text)) {
        throw notAMap("is " + std::string(*encoding) + " text, and maps are read as UTF-8, as the editor saves them");
    }
    // The editor saves maps as XML or JSON under any name; the first character tells which.
    if (detail::looksLikeXml(text)) {
        const std::string_view root = detail::xmlRootName(text);
        // A text without a root to be seen is left to the XML parser, which says what is wrong with it.
        if (root == "map" || !isXmlName(root)) return readXmlMap(text.data(), text.size());
        if (root == "tileset")
            throw notAMap("is a tile set (XML, its root is <tileset>); " + std::string(kTilesetNotMap));
        throw notAMap("is XML whose root is <" + std::string(root) + ">, not <map>");
    }
    return readJson(std::move(text));
}

std::unique_ptr<Map> Reader::readJson(simdjson::padded_string text) {
    {
        lifted_.emplace(text);
        simdjson::dom::parser parser;
        element root;
        bool parsed = lifted_->liftedAny() && parser.parse(lifted_->skeleton()).get(root) == simdjson::SUCCESS;
        if (!parsed) {
            // Nothing lifted, or a text the parser refuses: the whole text is parsed as it is, so
            // that a fault is named and placed exactly as written.
            lifted_.reset();
            if (const auto error = parser.parse(text).get(root)) {
                throw ReadError(ReadFailure::InvalidJson, "Invalid JSON: " + detail::describeJsonError(text, error));
            }
        }
        if (lifted_) {
            lifted_->dropSkeleton();
            text = simdjson::padded_string();
        }
        object members;
        if (root.get_object().get(members) != simdjson::SUCCESS || !hasMapData(members)) {
            throw ReadError(ReadFailure::MissingData, isTileset(root) ? "Missing map data... The file is a tile set "
                                                                        "(\"type\": \"tileset\"); " +
                                                                            std::string(kTilesetNotMap)
                                                                      : "Missing map data...");
        }
        readMap(Fields(members, "Map"), map_);
    }
    // The parsed JSON and the text are gone; the decoded ids are all that is left of them.
    text = simdjson::padded_string();
    lifted_.reset();
    return finishedMap();
}

void Reader::readMap(const Fields& fields, detail::MapParts& map) {
    map.size = {requireNonNegative(fields, "width", 0), requireNonNegative(fields, "height", 0)};
    map.tileSize = {requireNonNegative(fields, "tilewidth", 0), requireNonNegative(fields, "tileheight", 0)};
    map.infinite = fields.booleanOr("infinite", false);
    map.orientation = fields.textOr("orientation", "orthogonal");
    map.backgroundColor = fields.textOr("backgroundcolor", "");
    map.parallaxOrigin = {float(fields.numberOr("parallaxoriginx", 0.0)),
                          float(fields.numberOr("parallaxoriginy", 0.0))};
    readTilesets(fields, map);
    readLayers(fields, layers_);
}

// ---- entry points -----------------------------------------------------------------------------

std::unique_ptr<Map> ReadResult::take() && {
    if (!map_) throw *error_;
    return std::move(map_);
}

namespace {

// The map that `read` makes, or the error that stopped it.
template <class Read>
ReadResult caught(Read&& read) {
    try {
        return read();
    } catch (ReadError& error) {
        return std::move(error);
    }
}

// Why a map file's text could not be had. A missing file keeps the texts it always had; any
// other reason is named.
ReadError unreadable(const std::filesystem::path& file, const detail::FileText& read, bool lzma) {
    if (!read.unpackFailure.empty()) return ReadError(ReadFailure::DecompressionFailed, read.unpackFailure);
    if (read.failure.missing()) {
        return lzma ? ReadError(ReadFailure::DecompressionFailed, "Error during decompression")
                    : ReadError(ReadFailure::FileNotFound, "File not found: " + file.generic_string());
    }
    return ReadError(ReadFailure::Unreadable, "Cannot read " + file.generic_string() + ": " + read.failure.reason);
}

}  // namespace

ReadResult parse(const std::filesystem::path& file, const ReadOptions& options) {
    return caught([&] {
        detail::FileText read = options.lzma ? detail::readLzmaFile(file) : detail::readTextFile(file);
        if (!read.text) throw unreadable(file, read, options.lzma);
        return Reader(file.parent_path(), file.generic_string(), options).read(std::move(*read.text));
    });
}

ReadResult parse(const std::filesystem::path& file, bool lzma) { return parse(file, ReadOptions{lzma, false}); }

bool isLzmaFileName(const std::filesystem::path& file) { return file.native().ends_with(".lzma"); }

ReadResult parseText(const std::string& json, const std::filesystem::path& baseDir, const ReadOptions& options) {
    return caught([&] {
        if (json.size() > kMaxFileBytes) {
            throw ReadError(ReadFailure::Unreadable, detail::sizeRefusal("The map text", json.size(), kMaxFileBytes));
        }
        return Reader(baseDir, "(map text)", options).read(simdjson::padded_string(json));
    });
}

}  // namespace tiled
