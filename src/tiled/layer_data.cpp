// Steps of a tile layer's data that both formats share: its compression, a chunk's reach, and the
// number of ids it holds.
#include "tiled/detail/layer_data.hpp"

#include "tiled/detail/reader_text.hpp"

#include <cstdint>
#include <limits>

namespace tiled::detail {

Compression dataCompression(std::string_view compression, bool base64, const std::string& owner) {
    const auto named = compressionNamed(compression);
    if (!named) {
        fail(owner + " uses unknown compression " + inQuotes(compression));
    }
    // An empty name means no compression and passes with or without base64; a named one needs
    // base64, as decodeGids unpacks only what decodeBase64 returns.
    if (*named != Compression::None && !base64) {
        fail(owner + " uses compression " + inQuotes(compression) + " without base64 encoding");
    }
    return *named;
}

void checkChunkReach(const CellBlock& chunk, const std::string& owner) {
    // Added in 64 bits, as the sum may overflow an int. The sum is one past the last cell: column
    // 2147483640 with width 7 just passes, with width 8 it fails.
    if (std::int64_t(chunk.column) + chunk.width > std::numeric_limits<int>::max() ||
        std::int64_t(chunk.row) + chunk.height > std::numeric_limits<int>::max()) {
        fail(owner + " reaches beyond the largest cell number");
    }
}

void checkIdCount(const std::string& owner, const CellBlock& block, std::size_t found, bool stopsPastCells) {
    const std::size_t cells = std::size_t(block.width) * std::size_t(block.height);
    if (found == cells) {
        return;
    }
    // With stopsPastCells set, a surplus count is only a lower bound, as when idCount gives
    // expected + 1: 5 ids found for a 2 x 2 chunk read "more than 4".
    const std::string held =
        stopsPastCells && found > cells ? "more than " + std::to_string(cells) : std::to_string(found);
    fail(owner + ": tile data holds " + held + " tile ids, but " +
         (block.where.empty() ? "the layer is " : "the chunk is ") + std::to_string(block.width) + " x " +
         std::to_string(block.height) + " = " + std::to_string(cells) + " cells");
}

}  // namespace tiled::detail
