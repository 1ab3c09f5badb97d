// The map reader's entry points: a map's text from its file (or from memory), the front end its
// format needs (json_map_reader.cpp, xml_map_reader.cpp) filling a MapDraft, and the one
// finisher that makes the map of it (map_finisher.cpp). A failure is thrown where it is found
// and reaches the caller as it is.
#include "tiled/detail/json_map_reader.hpp"
#include "tiled/detail/map_finisher.hpp"
#include "tiled/detail/map_text.hpp"
#include "tiled/detail/read_context.hpp"
#include "tiled/detail/reader_text.hpp"
#include "tiled/detail/xml_map_reader.hpp"

#include <cctype>

namespace tiled {
namespace {

using detail::ReadContext;

// Whether `name` can be an element's name: it starts as one (a letter, '_', ':' or any character
// beyond ASCII).
bool isXmlName(std::string_view name) {
    if (name.empty()) return false;
    const auto first = static_cast<unsigned char>(name.front());
    return std::isalpha(first) || first == '_' || first == ':' || first >= 0x80;
}

// The draft of the map in `text`, from the front end of its format; a text that holds something
// else than a map says what it holds.
detail::MapDraft draftOf(ReadContext& context, simdjson::padded_string& text) {
    if (const auto encoding = detail::wideEncodingOf(text)) {
        context.failWholeFile(ReadFailure::InvalidJson,
                              "Not a map: the file is " + std::string(*encoding) +
                                  " text, and maps are read as UTF-8, as the editor saves them");
    }
    // The editor saves maps as XML or JSON under any name; the first character tells which.
    if (!detail::looksLikeXml(text)) return detail::JsonMapReader(context).read(std::move(text));
    const std::string_view root = detail::xmlRootName(text);
    // A text without a root to be seen is left to the XML parser, which says what is wrong with it.
    if (root == "map" || !isXmlName(root)) return detail::XmlMapReader(context).read(text.data(), text.size());
    context.failWholeFile(ReadFailure::InvalidJson,
                          root == "tileset"
                              ? "Not a map: the file is a tile set (XML, its root is <tileset>); " +
                                    std::string(detail::kTilesetGivenAsMap)
                              : "Not a map: the file is XML whose root is <" + std::string(root) + ">, not <map>");
}

// The map in `text`, read for `context`.
std::unique_ptr<Map> mapOf(ReadContext& context, simdjson::padded_string text) {
    // Allocated before anything else, for the finisher to fill (see finishMap).
    auto map = std::make_unique<Map>(detail::MapParts{});
    detail::MapDraft draft = draftOf(context, text);
    return detail::finishMap(draft, context.takeSkipped(), std::move(map));
}

// Why a map file's text could not be had. A missing file keeps the texts it always had; any
// other reason is named.
[[noreturn]] void failUnreadable(const ReadContext& context, const detail::FileText& read, bool lzma) {
    if (!read.unpackFailure.empty()) context.failWholeFile(ReadFailure::DecompressionFailed, read.unpackFailure);
    if (read.failure.missing()) {
        if (lzma) context.failWholeFile(ReadFailure::DecompressionFailed, "Error during decompression");
        context.failWholeFile(ReadFailure::FileNotFound, "File not found: " + context.mapName());
    }
    context.failWholeFile(ReadFailure::Unreadable, "Cannot read " + context.mapName() + ": " + read.failure.reason);
}

}  // namespace

std::unique_ptr<Map> parse(const std::filesystem::path& file, const ReadOptions& options) {
    ReadContext context(file.parent_path(), file.generic_string(), options);
    detail::FileText read = options.lzma ? detail::readLzmaFile(file) : detail::readTextFile(file);
    if (!read.text) failUnreadable(context, read, options.lzma);
    return mapOf(context, std::move(*read.text));
}

std::unique_ptr<Map> parse(const std::filesystem::path& file, bool lzma) {
    return parse(file, ReadOptions{lzma, false});
}

bool isLzmaFileName(const std::filesystem::path& file) { return file.native().ends_with(".lzma"); }

std::unique_ptr<Map> parseText(const std::string& text, const std::filesystem::path& baseDir,
                               const ReadOptions& options) {
    ReadContext context(baseDir, "(map text)", options);
    if (text.size() > kMaxFileBytes) {
        context.failWholeFile(ReadFailure::Unreadable, detail::sizeRefusal("The map text", text.size(), kMaxFileBytes));
    }
    return mapOf(context, simdjson::padded_string(text));
}

}  // namespace tiled
