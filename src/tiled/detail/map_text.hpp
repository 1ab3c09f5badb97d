// Getting a map's JSON text into memory (a plain file, or one compressed whole in the LZMA-alone
// format) and explaining why a text is not valid JSON.
#pragma once

#include <simdjson.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tiled::detail {

// The whole file, or nothing when it cannot be read.
std::optional<simdjson::padded_string> readTextFile(const std::filesystem::path& file);

// The decompressed file, or nothing when it is missing, corrupt, too large or yields no bytes.
std::optional<simdjson::padded_string> readLzmaFile(const std::filesystem::path& file);

// Whether a file's text is XML rather than JSON: its first character, after any byte order mark
// and blanks, opens a tag.
bool looksLikeXml(std::string_view text);

// "<parser's reason> at byte <offset of the first bad byte>"; the offset is left out when the
// text's first fault cannot be placed.
std::string describeJsonError(std::string_view text, simdjson::error_code error);

}  // namespace tiled::detail
