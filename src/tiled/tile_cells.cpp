// A tile layer's cells: finding a column's runs and walking the non-empty cells.
#include "tiled/tiled.hpp"

#include <algorithm>

namespace tiled {

const TileCells::Run* TileCells::firstRunFrom(int column) const {
    const auto found = std::lower_bound(runs_.begin(), runs_.end(), column,
                                        [](const Run& run, int wanted) { return run.column < wanted; });
    return runs_.data() + (found - runs_.begin());
}

const Tile* TileCells::at(int column, int row) const {
    const Run* end = runs_.data() + runs_.size();
    for (const Run* run = firstRunFrom(column); run != end && run->column == column; ++run) {
        const std::int64_t offset = std::int64_t(row) - run->row;
        if (offset >= 0 && offset < run->length) {
            const std::uint32_t cell = cellAt(*run, std::uint32_t(offset));
            return cell != 0 ? tiles_[cell & ~kCellFlags] : nullptr;
        }
    }
    return nullptr;
}

void TileCells::iterator::settle() {
    const Run* end = cells_->runs_.data() + cells_->runs_.size();
    for (; run_ != end; ++run_, step_ = 0) {
        while (step_ < run_->length && cells_->cellAt(*run_, step_) == 0) ++step_;
        if (step_ < run_->length) return;
    }
    step_ = 0;
}

}  // namespace tiled
