// Getting a map's or a tile set's text into memory (a plain file, or one compressed whole in the
// LZMA-alone format), held to a size; telling what a text holds before it is parsed (16 or 32 bits
// a character, XML or JSON, XML's root); and explaining why a text is not valid JSON.
#pragma once

#include "files/input_file.hpp"
#include "tiled/tiled.hpp"

#include <simdjson.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tiled::detail {

// A file's whole text, or why it could not be had.
struct FileText {
    std::optional<simdjson::padded_string> text;  ///< the text; empty when it could not be had
    files::FileFailure failure;                   ///< why the file could not be opened or read
    std::string unpackFailure;                    ///< why a compressed file's text could not be unpacked
    std::uintmax_t size = 0;                      ///< the file's size when it was opened
    bool tooLarge = false;                        ///< refused for its size, before anything was read
};

// The whole file; only a regular file is read, and opening it never waits. A file of more than
// `maxBytes` is refused from its size before anything is read, its failure saying "file is <size>
// bytes; at most <maxBytes> (<n> MiB)".
FileText readTextFile(const std::filesystem::path& file, std::uintmax_t maxBytes = kMaxFileBytes);

// The decompressed file. It fails to unpack when it is corrupt, yields no bytes, or more than
// kMaxFileBytes; the packed file itself is read as readTextFile reads it.
FileText readLzmaFile(const std::filesystem::path& file);

// "<bytes>", and " (<n> MiB)" after it when that is a whole number of MiB.
std::string byteCount(std::uintmax_t bytes);
// "<what> is <size> bytes; at most <limit> (<n> MiB)", as a size refusal reads.
std::string sizeRefusal(std::string_view what, std::uintmax_t size, std::uintmax_t limit);

// The encoding of a text written in 16 or 32 bits a character ("UTF-16 (little-endian)"), told by
// its byte order mark or, without one, by the zero bytes of its first character; nothing for
// UTF-8, which is what the editor writes and the reader reads.
std::optional<std::string_view> wideEncodingOf(std::string_view text);

// Whether a file's text is XML rather than JSON: its first character, after any byte order mark
// and blanks, opens a tag.
bool looksLikeXml(std::string_view text);

// The name of an XML text's first element, past any declaration, comments and document type;
// empty when there is none. Tells a map (TMX) from other XML before the text is parsed.
std::string_view xmlRootName(std::string_view text);

// "<parser's reason> at byte <offset of the first bad byte>"; the offset is left out when the
// text's first fault cannot be placed.
std::string describeJsonError(std::string_view text, simdjson::error_code error);

}  // namespace tiled::detail
