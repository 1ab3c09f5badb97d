// Laying a tile layer's blocks of cells out as bands of columns crossed by runs of rows: a sweep
// over the columns where blocks begin and end, one band between each two such columns.
#include "tiled/detail/cell_layout.hpp"

#include "tiled/detail/limits.hpp"
#include "tiled/detail/reader_text.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace tiled::detail {
namespace {

std::int64_t rightEnd(const CellBlock& block) { return std::int64_t(block.column) + block.width; }
std::int64_t bottomEnd(const CellBlock& block) { return std::int64_t(block.row) + block.height; }

// A cell that two blocks fill; the first in column-major order is the one reported.
struct Clash {
    std::int64_t column, row;
    bool before(const Clash& other) const { return column != other.column ? column < other.column : row < other.row; }
};

class Layout {
public:
    Layout(const std::string& layerName, std::vector<CellBlock>& blocks, std::size_t& runsInMap)
        : layerName_(layerName), blocks_(blocks), runsInMap_(runsInMap), used_(blocks.size(), false) {}

    // Every band, left to right.
    void sweep() {
        const std::vector<std::size_t> byColumn = nonEmptyByColumn();
        const std::vector<std::int64_t> edges = edgesOf(byColumn);
        std::vector<std::size_t> active;  // the blocks over the band at hand, in file order
        std::size_t next = 0;             // the first block of byColumn not yet active
        for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
            const std::int64_t left = edges[e];
            std::erase_if(active, [&](std::size_t block) { return rightEnd(blocks_[block]) <= left; });
            for (; next < byColumn.size() && blocks_[byColumn[next]].column <= left; ++next) {
                active.push_back(byColumn[next]);
            }
            if (!active.empty()) addBand(left, edges[e + 1], active);
        }
    }

    // The cells laid out, owning the blocks' ids that their runs point into.
    TileCells cells(const Tile* const* tiles, std::size_t filled) {
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            if (used_[i]) storage_.push_back(std::move(blocks_[i].gids.ids));
        }
        return TileCells(std::move(bands_), std::move(runs_), std::move(storage_), tiles, filled);
    }

private:
    std::vector<std::size_t> nonEmptyByColumn() const {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            if (blocks_[i].width > 0 && blocks_[i].height > 0) order.push_back(i);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return blocks_[a].column < blocks_[b].column; });
        return order;
    }

    // The columns where a block begins or ends, in order, each once.
    std::vector<std::int64_t> edgesOf(const std::vector<std::size_t>& blocks) const {
        std::vector<std::int64_t> edges;
        edges.reserve(2 * blocks.size());
        for (const std::size_t block : blocks) {
            edges.push_back(blocks_[block].column);
            edges.push_back(rightEnd(blocks_[block]));
        }
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        return edges;
    }

    // The band of columns [left, right), which `active` lie over: a run per block, or per group of
    // blocks that share rows there, top to bottom.
    void addBand(std::int64_t left, std::int64_t right, std::vector<std::size_t> active) {
        std::stable_sort(active.begin(), active.end(),
                         [&](std::size_t a, std::size_t b) { return blocks_[a].row < blocks_[b].row; });
        CellBand band{std::int32_t(left), std::uint32_t(right - left), std::uint32_t(runs_.size()), 0};
        std::optional<Clash> clash;
        for (std::size_t first = 0; first < active.size();) {
            std::int64_t bottom = bottomEnd(blocks_[active[first]]);
            std::size_t last = first + 1;
            for (; last < active.size() && blocks_[active[last]].row < bottom; ++last) {
                bottom = std::max(bottom, bottomEnd(blocks_[active[last]]));
            }
            if (last == first + 1) {
                addRun(active[first], left);
            } else {
                addMergedRun({active.begin() + std::ptrdiff_t(first), active.begin() + std::ptrdiff_t(last)}, left,
                             right, bottom, clash);
            }
            first = last;
        }
        if (clash)
            fail("Layer " + inQuotes(layerName_) + ": chunks overlap at cell " + cellText(clash->column, clash->row));
        band.endRun = std::uint32_t(runs_.size());
        bands_.push_back(band);
    }

    // The rows of one block across the band from column `left` on, where they lie.
    void addRun(std::size_t index, std::int64_t left) {
        const CellBlock& block = blocks_[index];
        countRun();
        runs_.push_back({block.row, std::uint32_t(block.height), std::size_t(block.width),
                         block.gids.ids.get() + (left - block.column)});
        used_[index] = true;
    }

    // The rows of blocks that share some, copied into one run of the band's width down to `bottom`;
    // a cell two of them fill is a clash, the first of which is kept.
    void addMergedRun(const std::vector<std::size_t>& group, std::int64_t left, std::int64_t right, std::int64_t bottom,
                      std::optional<Clash>& clash) {
        const auto width = std::size_t(right - left);
        const std::int64_t top = blocks_[group.front()].row;
        const auto length = std::size_t(bottom - top);
        auto merged = std::make_unique<std::uint32_t[]>(width * length);
        for (const std::size_t index : group) {
            const CellBlock& block = blocks_[index];
            const std::uint32_t* from = block.gids.ids.get() + (left - block.column);
            for (std::size_t row = 0; row < std::size_t(block.height); ++row) {
                std::uint32_t* into = merged.get() + (std::size_t(block.row - top) + row) * width;
                for (std::size_t column = 0; column < width; ++column) {
                    const std::uint32_t number = from[row * std::size_t(block.width) + column];
                    if (number == 0) continue;
                    const Clash here{left + std::int64_t(column), block.row + std::int64_t(row)};
                    if (into[column] != 0 && (!clash || here.before(*clash))) clash = here;
                    into[column] = number;
                }
            }
        }
        countRun();
        runs_.push_back({std::int32_t(top), std::uint32_t(length), width, merged.get()});
        storage_.push_back(std::move(merged));
    }

    void countRun() {
        if (++runsInMap_ > kMaxCellRunsPerMap) {
            fail("Layer " + inQuotes(layerName_) +
                 ": its chunks are staggered so that they cut the map into more than " +
                 std::to_string(kMaxCellRunsPerMap) + " strips of cells");
        }
    }

    const std::string& layerName_;
    std::vector<CellBlock>& blocks_;
    std::size_t& runsInMap_;
    std::vector<bool> used_;  ///< blocks that a run points into
    std::vector<CellBand> bands_;
    std::vector<CellRun> runs_;
    std::vector<std::unique_ptr<std::uint32_t[]>> storage_;
};

}  // namespace

TileCells layOutCells(const std::string& layerName, std::vector<CellBlock>& blocks, const Tile* const* tiles,
                      std::size_t filled, std::size_t& runsInMap) {
    Layout layout(layerName, blocks, runsInMap);
    layout.sweep();
    return layout.cells(tiles, filled);
}

}  // namespace tiled::detail
