// A tile layer's cells: finding a column's band and walking the non-empty cells.
#include "tiled/tiled.hpp"

#include <algorithm>

namespace tiled {

// The binary search needs bands sorted by column without overlap. It gives the first band ending
// past the column, which may start to its right: with bands over columns 0-3 and 8-11, column 5
// gives the second. Past the last band it gives the end pointer.
const TileCells::Band* TileCells::firstBandFrom(int column) const {
    const auto found = std::lower_bound(bands_.begin(), bands_.end(), column, [](const Band& band, int wanted) {
        return std::int64_t(band.column) + band.columns <= wanted;
    });
    return bands_.data() + (found - bands_.begin());
}

const Tile* TileCells::at(int column, int row) const {
    const Band* band = firstBandFrom(column);
    if (band == bands_.data() + bands_.size() || band->column > column) return nullptr;
    const Run* first = runs_.data() + band->firstRun;
    const Run* end = runs_.data() + band->endRun;
    // The last run that starts at or above the row is the only one that may hold it.
    const Run* after = std::upper_bound(first, end, row, [](int wanted, const Run& run) { return wanted < run.row; });
    if (after == first) return nullptr;
    const Run& run = *(after - 1);
    // Widened because a row far below a run with a negative start could overflow an int.
    const std::int64_t offset = std::int64_t(row) - run.row;
    if (offset >= run.length) return nullptr;
    const std::uint32_t cell = cellAt(run, std::uint32_t(column - band->column), std::uint32_t(offset));
    return cell != 0 ? tiles_[cell & ~kCellFlags] : nullptr;
}

void TileCells::iterator::start() {
    const bool atEnd = band_ == cells_->bands_.data() + cells_->bands_.size();
    run_ = atEnd ? nullptr : cells_->runs_.data() + band_->firstRun;
    settle();
}

// Stays put if the current cell is filled, so a caller must step past it first. Within a band it
// goes column by column, each down through the runs.
void TileCells::iterator::settle() {
    const Band* endBand = cells_->bands_.data() + cells_->bands_.size();
    // The band is advanced before its first run is looked up, and the end band is never
    // dereferenced.
    for (; band_ != endBand;
         ++band_, column_ = 0, run_ = band_ != endBand ? cells_->runs_.data() + band_->firstRun : nullptr) {
        const Run* firstRun = cells_->runs_.data() + band_->firstRun;
        const Run* endRun = cells_->runs_.data() + band_->endRun;
        for (; column_ < band_->columns; ++column_, run_ = firstRun) {
            for (; run_ != endRun; ++run_, step_ = 0) {
                while (step_ < run_->length && cellAt(*run_, column_, step_) == 0) ++step_;
                if (step_ < run_->length) return;
            }
        }
    }
    // Leaves one end state, matching the null run that start() sets.
    column_ = 0;
    run_ = nullptr;
    step_ = 0;
}

}  // namespace tiled
