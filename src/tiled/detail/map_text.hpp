// Getting a map's JSON text into memory (a plain file, or one compressed whole in the LZMA-alone
// format) and explaining why a text is not valid JSON.
#pragma once

#include "files/input_file.hpp"

#include <simdjson.h>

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
};

// The whole file; only a regular file is read, and opening it never waits.
FileText readTextFile(const std::filesystem::path& file);

// The decompressed file. It fails to unpack when it is corrupt, too large or yields no bytes.
FileText readLzmaFile(const std::filesystem::path& file);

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
