// A tile set file that a map names, in either map format: its text, held to what the map's tile
// set files may take together, read as JSON or XML by its content, whatever its name.
#include "tiled/detail/map_text.hpp"
#include "tiled/detail/reader_text.hpp"
#include "tiled/detail/tileset_readers.hpp"

namespace tiled::detail {

std::unique_ptr<Tileset> readTilesetFile(ReadContext& context, const std::filesystem::path& source,
                                         std::uint32_t firstGid) {
    const std::filesystem::path file = context.baseDir() / source;
    // The map's tile set files are held to one file's limit together: each keeps its names and
    // paths, and one file can be named any number of times.
    const FileText read = readTextFile(file, context.tilesetBytesLeft());
    if (!read.text) {
        const std::string cannot = "Cannot read tile set file " + file.generic_string() + ": ";
        if (read.tooLarge && read.size <= kMaxFileBytes) {
            fail(cannot + "file is " + std::to_string(read.size) + " bytes, and the map's tile set files before it " +
                 std::to_string(context.tilesetBytesRead()) + ": together more than " + byteCount(kMaxFileBytes));
        }
        fail(read.failure.missing()
                 ? "Tile set file not found: " + file.generic_string()
                 : cannot + (read.tooLarge ? sizeRefusal("file", read.size, kMaxFileBytes) : read.failure.reason));
    }
    context.readTilesetBytes(read.size);
    const simdjson::padded_string& text = *read.text;
    if (const auto encoding = wideEncodingOf(text)) {
        fail("Tile set file " + file.generic_string() + " is " + std::string(*encoding) +
             " text, and tile sets are read as UTF-8, as the editor saves them");
    }
    // The editor saves tile sets as XML or JSON under any name; the first character tells which.
    return looksLikeXml(text) ? readTsxFile(context, text, source, firstGid)
                              : readJsonTilesetFile(context, text, source, firstGid);
}

}  // namespace tiled::detail
