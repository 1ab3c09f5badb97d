// Counting the pixels a difference changes within a budget: footprints of blocks, sample grids.
#include "tilemap/detail/pixel_count.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <utility>

namespace tilemap::detail {
namespace {

// A footprint's blocks: no smaller than this, and at most this many across and down, so that
// marking them costs little whatever the map's size.
constexpr long kLeastBlockSide = 256;
constexpr long kMostBlocksAcross = 1024;

long blocksFor(long length, long side) { return (length + side - 1) / side; }

// The parts of `a` outside `b`: up to four rectangles.
std::vector<PixelRect> without(const PixelRect& a, const PixelRect& b) {
    const PixelRect both = a.cut(b);
    if (both.empty()) return {a};
    std::vector<PixelRect> rest{{a.left, a.top, a.right, both.top},
                                {a.left, both.bottom, a.right, a.bottom},
                                {a.left, both.top, both.left, both.bottom},
                                {both.right, both.top, a.right, both.bottom}};
    rest.erase(std::remove_if(rest.begin(), rest.end(), [](const PixelRect& r) { return r.empty(); }), rest.end());
    return rest;
}

bool sharesFactor(long step, int length) { return length > 1 && std::gcd(step, long(length)) != 1; }

// The step of a grid that looks at no more than the budget's pixels of `pixels`, sharing no
// factor with the cell's sides.
long gridStepFor(std::size_t pixels, tiled::Vec2i cell) {
    long step = std::max(2L, long(std::ceil(std::sqrt(double(pixels) / double(kCountedPixels)))));
    while (double(pixels) / (double(step) * double(step)) > double(kCountedPixels)) ++step;
    while (sharesFactor(step, cell.x) || sharesFactor(step, cell.y)) ++step;
    return step;
}

std::size_t scaled(std::size_t found, double factor) { return std::size_t(std::llround(double(found) * factor)); }

}  // namespace

Footprint::Footprint(const PixelRect& area) : area_(area) {
    if (area.empty()) return;
    const long width = area.right - area.left, height = area.bottom - area.top;
    side_ = std::max({kLeastBlockSide, blocksFor(width, kMostBlocksAcross), blocksFor(height, kMostBlocksAcross)});
    columns_ = blocksFor(width, side_);
    rows_ = blocksFor(height, side_);
    marked_.assign(std::size_t(columns_ * rows_), false);
}

void Footprint::add(const PixelRect& part) {
    const PixelRect inside = part.cut(area_);
    if (inside.empty()) return;
    const long firstColumn = (inside.left - area_.left) / side_, lastColumn = (inside.right - 1 - area_.left) / side_;
    const long firstRow = (inside.top - area_.top) / side_, lastRow = (inside.bottom - 1 - area_.top) / side_;
    for (long row = firstRow; row <= lastRow; ++row) {
        const auto begin = marked_.begin() + std::ptrdiff_t(row * columns_);
        std::fill(begin + std::ptrdiff_t(firstColumn), begin + std::ptrdiff_t(lastColumn + 1), true);
    }
}

void Footprint::addEitherNotBoth(const PixelRect& a, const PixelRect& b) {
    for (const PixelRect& part : without(a, b)) add(part);
    for (const PixelRect& part : without(b, a)) add(part);
}

std::vector<PixelRect> Footprint::parts() const {
    std::vector<PixelRect> parts;
    // The rectangle that a run of blocks [first, end) in the last row grows, by its columns.
    std::map<std::pair<long, long>, std::size_t> open;
    for (long row = 0; row < rows_; ++row) {
        std::map<std::pair<long, long>, std::size_t> next;
        for (long column = 0; column < columns_;) {
            if (!marked_[std::size_t(row * columns_ + column)]) {
                ++column;
                continue;
            }
            long end = column;
            while (end < columns_ && marked_[std::size_t(row * columns_ + end)]) ++end;
            const long bottom = area_.top + (row + 1) * side_;
            const auto above = open.find({column, end});
            if (above != open.end()) {
                parts[above->second].bottom = bottom;
                next[{column, end}] = above->second;
            } else {
                next[{column, end}] = parts.size();
                parts.push_back(
                    {area_.left + column * side_, area_.top + row * side_, area_.left + end * side_, bottom});
            }
            column = end;
        }
        open = std::move(next);
    }
    for (PixelRect& part : parts) part = part.cut(area_);
    return parts;
}

PixelCount countPixels(const std::vector<PixelRect>& parts, tiled::Vec2i cell, const StripCount& count) {
    std::size_t pixels = 0;
    for (const PixelRect& part : parts) pixels += part.area();
    PixelCount result;
    if (pixels == 0) return result;
    // Counts on `grid` until `budget` of its pixels were looked at; returns how many were.
    const auto tally = [&](const SampleGrid& grid, std::size_t budget) {
        std::size_t looked = 0;
        for (const PixelRect& part : parts) {
            forEachStrip(part, grid, [&](const PixelRect& strip) {
                if (looked >= budget) return;
                const StripTally found = count(strip, grid);
                result.found += found.found;
                result.foundOutside += found.foundOutside;
                looked += grid.samplesOf(strip).area();
            });
        }
        return looked;
    };
    const SampleGrid every;
    if (pixels <= kCountedPixels) {
        tally(every, pixels);
        return result;
    }
    const long step = gridStepFor(pixels, cell);
    const SampleGrid grid{step / 2, step / 2, step};
    const std::size_t samples = tally(grid, pixels);
    if (result.found > 0) {
        const double factor = double(pixels) / double(std::max<std::size_t>(samples, 1));
        result.found = scaled(result.found, factor);
        result.foundOutside = scaled(result.foundOutside, factor);
        result.method = PixelCount::Method::Sampled;
        result.step = step;
        return result;
    }
    // A change too thin for the grid to meet: looked for pixel by pixel, as far as the budget goes.
    result = {};
    result.lookedAt = tally(every, kCountedPixels);
    if (result.found > 0) result.method = PixelCount::Method::Partly;
    return result;
}

}  // namespace tilemap::detail
