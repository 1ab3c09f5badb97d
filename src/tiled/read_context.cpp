// What reading one map keeps across its files: the counts held to the map's limits, and the list
// of the layers left out.
#include "tiled/detail/read_context.hpp"

#include "tiled/detail/limits.hpp"
#include "tiled/detail/reader_text.hpp"

namespace tiled::detail {

// A cell keeps its tile's number below the flip flags of its gid.
static_assert(kMaxTilesPerMap < (std::size_t(1) << 28));

void ReadContext::countLayers(std::size_t count, const std::string& owner) {
    layers_ += count;
    if (count > kMaxLayersPerMap || layers_ > kMaxLayersPerMap) {
        fail(owner + " bring the map to more than " + std::to_string(kMaxLayersPerMap) + " layers");
    }
}

void ReadContext::countCells(std::size_t cells, const std::string& owner) {
    cells_ += cells;
    if (cells > kMaxCellsPerMap || cells_ > kMaxCellsPerMap) {
        fail(owner + " brings the map to more than " + std::to_string(kMaxCellsPerMap) + " cells");
    }
}

void ReadContext::countTiles(std::size_t count, const std::string& setName) {
    tiles_ += count;
    if (count > kMaxTilesPerMap || tiles_ > kMaxTilesPerMap) {
        fail("Tile set " + inQuotes(setName) + " brings the map to more than " + std::to_string(kMaxTilesPerMap) +
             " tiles");
    }
}

std::uint32_t ReadContext::numberTiles(std::size_t count) {
    const std::uint32_t first = tilesNumbered_ + 1;
    tilesNumbered_ += std::uint32_t(count);
    return first;
}

bool ReadContext::skipped(const LayerParts& layer) {
    const bool undrawable =
        layer.type == LayerType::ObjectGroup || (layer.type == LayerType::ImageLayer && layer.image.empty());
    if (!options_.skipUndrawable || !undrawable) {
        return false;
    }
    // Each names every group around it, so a deep nest of groups makes the list cost their names'
    // length times the layers in it.
    std::size_t bytes = sizeof(SkippedLayer) + layer.name.size();
    for (const std::string& group : groups_) bytes += sizeof(std::string) + group.size();
    skippedBytes_ += bytes;
    if (skippedBytes_ > kMaxSkippedLayerBytes) {
        fail("Layer " + inQuotes(layer.name) +
             ": the layers left out as the game cannot draw them, each with the names of the groups it sits in, "
             "come to more than " +
             std::to_string(kMaxSkippedLayerBytes) + " bytes (" + std::to_string(kMaxSkippedLayerBytes >> 20) +
             " MiB)");
    }
    skipped_.push_back({layer.type, layer.name, layer.id, groups_});
    return true;
}

}  // namespace tiled::detail
