// What reading one map keeps from its first file to its last, in either format: where its files
// are, how it is read, the groups around the layer at hand, the layers left out, and the counts
// that the map's limits hold (tiled.hpp, limits.hpp).
#pragma once

#include "tiled/tiled.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tiled::detail {

class ReadContext {
public:
    // Reading the map `mapName` (as error texts name it), whose tile set files are found from `baseDir`.
    ReadContext(std::filesystem::path baseDir, std::string mapName, const ReadOptions& options)
        : baseDir_(std::move(baseDir)), mapName_(std::move(mapName)), options_(options) {}

    const std::filesystem::path& baseDir() const { return baseDir_; }  ///< where tile set files are looked up
    const std::string& mapName() const { return mapName_; }            ///< the map's file, as error texts name it
    const ReadOptions& options() const { return options_; }            ///< how the map is read
    // The map's file as a whole is no map the reader takes: throws its ReadError.
    [[noreturn]] void failWholeFile(ReadFailure kind, const std::string& reason) const {
        throw ReadError(kind, reason, mapName_);
    }

    // Adds `count` layers (`owner`'s, "Map: its layers") against kMaxLayersPerMap.
    void countLayers(std::size_t count, const std::string& owner);
    // Adds a block's `cells` (`owner`'s, "Layer 'ground'") against kMaxCellsPerMap.
    void countCells(std::size_t cells, const std::string& owner);
    // Adds the tiles of the set `setName` against kMaxTilesPerMap.
    void countTiles(std::size_t count, const std::string& setName);
    // The number in the map's tile list of a set's first tile, its `count` tiles numbered from there.
    std::uint32_t numberTiles(std::size_t count);
    // What the map's tile set files may still take together; `readTilesetBytes` counts a file read.
    std::uintmax_t tilesetBytesLeft() const { return kMaxFileBytes - tilesetBytes_; }
    std::uintmax_t tilesetBytesRead() const { return tilesetBytes_; }  ///< the tile set files read so far, together
    void readTilesetBytes(std::uintmax_t bytes) { tilesetBytes_ += bytes; }  ///< a tile set file read whole

    void enterGroup(const std::string& name) { groups_.push_back(name); }  ///< the layers read next are inside it
    void leaveGroup() { groups_.pop_back(); }                              ///< back out of the innermost group
    // Whether `layer`, just read, is left out of the map (ReadOptions::skipUndrawable), as it is
    // then listed among the skipped layers, with the groups around it.
    bool skipped(const LayerParts& layer);
    std::vector<SkippedLayer> takeSkipped() { return std::move(skipped_); }  ///< the layers left out, in file order

private:
    std::filesystem::path baseDir_;
    std::string mapName_;
    ReadOptions options_;
    std::vector<std::string> groups_;    ///< names of the groups around the layer being read, outermost first
    std::vector<SkippedLayer> skipped_;  ///< the layers left out so far
    std::size_t skippedBytes_ = 0;       ///< what their list takes, against kMaxSkippedLayerBytes
    std::size_t layers_ = 0;             ///< layers of every kind so far
    std::size_t cells_ = 0;              ///< cells of all tile layers so far
    std::size_t tiles_ = 0;              ///< tiles of all tile sets so far
    std::uint32_t tilesNumbered_ = 0;    ///< tiles numbered in the map's tile list so far
    std::uintmax_t tilesetBytes_ = 0;    ///< bytes of the tile set files read so far
};

}  // namespace tiled::detail
