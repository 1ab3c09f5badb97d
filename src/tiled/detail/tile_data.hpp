// Turns a tile layer's encoded "data" (base64 text, optionally zlib-, gzip- or zstd-compressed)
// into its 32-bit global tile ids. Knows nothing of layers: the reader says which one failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tiled::detail {

// The encoded data itself is broken; the text says how, without naming the layer.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the bytes under the base64 text are packed.
enum class Compression { None, Zlib, Gzip, Zstd };

// The compression a layer's "compression" names ("" is none), or nothing for an unknown name.
std::optional<Compression> compressionNamed(std::string_view name);

// Global ids of a block of cells, row by row, left to right.
struct GidBuffer {
    std::unique_ptr<std::uint32_t[]> ids;  ///< `count` ids when count == expected, else unusable
    std::size_t count = 0;                 ///< ids found; expected + 1 means "more than expected"
};

// Room for `count` ids, left uncleared since every one is written straight away (what
// std::make_unique_for_overwrite gives; the browser build's C++ library does not have it yet).
inline std::unique_ptr<std::uint32_t[]> unclearedIds(std::size_t count) {
    return std::unique_ptr<std::uint32_t[]>(new std::uint32_t[count]);
}

// Bytes of base64 text (standard alphabet, optional '=' padding). Throws DataError on a bad digit.
std::string decodeBase64(std::string_view text);

// Decodes base64 text holding little-endian 32-bit ids, never writing more than `expected` of
// them. Throws DataError for bad base64, corrupt compressed data or a byte count that is not a
// whole number of ids; a wrong number of ids shows in the result's count.
GidBuffer decodeGids(std::string_view base64Text, Compression compression, std::size_t expected);

}  // namespace tiled::detail
