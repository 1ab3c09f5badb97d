// Area-average scaling of 32-bit pictures: down, up, or a part of either.
#include "engine/frame/area_scaler.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace engine::detail {
namespace {

constexpr int kChannels = 4;
constexpr std::uint32_t kHalf = AreaAxis::kWeightOne / 2;  // rounds a weighted sum to the nearest value
// Scaled down the columns, a pixel's four channels lie in four 16-bit lanes of a 64-bit word. A
// weight of at most 256 times a channel, summed over weights that add up to 256, stays inside its
// lane, so one multiplication weighs all four channels of a pixel at once.
constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;
constexpr std::uint64_t kLaneHalves = 0x0080008000800080ull;
static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "a pixel's lanes are read in memory order");

std::uint64_t lanesAt(const std::uint16_t* pixel) {
    std::uint64_t lanes = 0;
    std::memcpy(&lanes, pixel, sizeof lanes);
    return lanes;
}

// The four lanes, rounded back to 8 bits, as the pixel's four bytes in memory order.
std::uint32_t pixelOf(std::uint64_t sum) {
    const std::uint64_t lanes = ((sum + kLaneHalves) >> AreaAxis::kWeightBits) & kLanes;
    const std::uint64_t pairs = lanes | (lanes >> 8);
    return static_cast<std::uint32_t>((pairs & 0xFFFFu) | ((pairs >> 16) & 0xFFFF0000u));
}

std::int64_t ceilDivide(std::int64_t value, std::int64_t by) { return (value + by - 1) / by; }

}  // namespace

// Measured in units of 1 / (source * output) of the whole length, output pixel o spans
// [o * source, (o + 1) * source) and source pixel i spans [i * output, (i + 1) * output), so every
// overlap is a whole number and every output pixel's weights are exact before rounding.
AreaAxis::AreaAxis(int sourceLength, int outputLength) : sourceLength_(sourceLength) {
    const std::int64_t source = sourceLength;
    const std::int64_t output = outputLength;
    first_.reserve(static_cast<std::size_t>(outputLength));
    start_.reserve(static_cast<std::size_t>(outputLength) + 1);
    for (std::int64_t o = 0; o < output; ++o) {
        const std::int64_t from = o * source;
        const std::int64_t to = from + source;
        const int first = static_cast<int>(from / output);
        const int end = static_cast<int>(ceilDivide(to, output));
        first_.push_back(first);
        start_.push_back(static_cast<int>(weights_.size()));
        std::uint32_t sum = 0;
        std::size_t heaviest = weights_.size();
        std::uint16_t heaviestWeight = 0;
        for (std::int64_t i = first; i < end; ++i) {
            const std::int64_t overlap = std::min((i + 1) * output, to) - std::max(i * output, from);
            const auto weight = static_cast<std::uint16_t>((overlap * kWeightOne + source / 2) / source);
            if (weight > heaviestWeight) {
                heaviest = weights_.size();
                heaviestWeight = weight;
            }
            weights_.push_back(weight);
            sum += weight;
        }
        // Rounding may leave the weights a unit or two off their whole: the heaviest takes it up.
        weights_[heaviest] = static_cast<std::uint16_t>(weights_[heaviest] + kWeightOne - sum);
    }
    start_.push_back(static_cast<int>(weights_.size()));
    padWeights();
}

void AreaAxis::padWeights() {
    for (int o = 0; o < size(); ++o) widest_ = std::max(widest_, taps(o));
    even_.assign(static_cast<std::size_t>(size() * widest_), 0);
    evenFirst_.resize(static_cast<std::size_t>(size()));
    for (int o = 0; o < size(); ++o) {
        // Its own weights first, zeros after; near the source's far end, zeros before them instead.
        const int start = std::min(first(o), sourceLength_ - widest_);
        evenFirst_[o] = start;
        std::copy(weights(o), weights(o) + taps(o), &even_[static_cast<std::size_t>(o * widest_ + first(o) - start)]);
    }
    laneWeights_.reserve(even_.size() * kChannels);
    for (const std::uint16_t weight : even_) laneWeights_.insert(laneWeights_.end(), kChannels, weight);
}

SDL_Point AreaAxis::outputsReaching(int from, int to) const {
    from = std::max(from, 0);
    to = std::min(to, sourceLength_);
    if (from >= to) return {0, 0};
    const std::int64_t output = size();
    const int first = static_cast<int>(from * output / sourceLength_);
    const int end = static_cast<int>(ceilDivide(to * output, sourceLength_));
    return {first, std::min(end, size())};
}

SDL_Point AreaAxis::sourcesRead(int from, int to) const {
    if (from >= to) return {0, 0};
    return {std::min(first(from), evenFirst(from)),
            std::max(first(to - 1) + taps(to - 1), evenFirst(to - 1) + widest_)};
}

AreaScaler::AreaScaler(SDL_Point source, SDL_Point output) : x_(source.x, output.x), y_(source.y, output.y) {}

SDL_Rect AreaScaler::outputReach(const SDL_Rect& changed) const {
    const SDL_Point columns = x_.outputsReaching(changed.x, changed.x + changed.w);
    const SDL_Point rows = y_.outputsReaching(changed.y, changed.y + changed.h);
    if (columns.x >= columns.y || rows.x >= rows.y) return {0, 0, 0, 0};
    return {columns.x, rows.x, columns.y - columns.x, rows.y - rows.x};
}

SDL_Rect AreaScaler::sourceFootprint(const SDL_Rect& output) const {
    const SDL_Point columns = x_.sourcesRead(output.x, output.x + output.w);
    const SDL_Point rows = y_.sourcesRead(output.y, output.y + output.h);
    return {columns.x, rows.x, columns.y - columns.x, rows.y - rows.x};
}

// One row across: output pixel after output pixel, each from a fixed number of source pixels.
template <int kTaps>
void scaleRowAcross(const AreaAxis& axis, const std::uint16_t* column, int columnStart, int from, int to,
                    std::uint32_t* out) {
    for (int o = from; o < to; ++o) {
        const std::uint16_t* weights = axis.evenWeights(o);
        const std::uint16_t* pixel = column + static_cast<std::ptrdiff_t>(axis.evenFirst(o) - columnStart) * kChannels;
        std::uint64_t sum = 0;
        for (int tap = 0; tap < kTaps; ++tap) sum += lanesAt(pixel + tap * kChannels) * weights[tap];
        *out++ = pixelOf(sum);
    }
}

#ifdef __SSE2__
// The same with SSE2, for two or three source pixels: the first two pixels' eight lanes are weighed
// in one multiplication, a third in another, and the halves added.
template <int kTaps>
void scaleRowAcrossInVectors(const AreaAxis& axis, const std::uint16_t* column, int columnStart, int from, int to,
                             std::uint32_t* out) {
    static_assert(kTaps == 2 || kTaps == 3);
    const __m128i half = _mm_set1_epi16(static_cast<short>(kHalf));
    for (int o = from; o < to; ++o) {
        const std::uint16_t* weights = axis.evenLaneWeights(o);
        const std::uint16_t* pixel = column + static_cast<std::ptrdiff_t>(axis.evenFirst(o) - columnStart) * kChannels;
        __m128i sum = _mm_mullo_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights)));
        if constexpr (kTaps == 3) {
            sum = _mm_add_epi16(
                sum, _mm_mullo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixel + 2 * kChannels)),
                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + 2 * kChannels))));
        }
        sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
        sum = _mm_srli_epi16(_mm_add_epi16(sum, half), AreaAxis::kWeightBits);
        *out++ = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
    }
}
#endif

void AreaScaler::scaleAcross(int columnStart, const SDL_Rect& output, std::uint32_t* out) const {
    const int to = output.x + output.w;
#ifdef __SSE2__
    if (x_.widestTaps() == 2) return scaleRowAcrossInVectors<2>(x_, sums_.data(), columnStart, output.x, to, out);
    if (x_.widestTaps() == 3) return scaleRowAcrossInVectors<3>(x_, sums_.data(), columnStart, output.x, to, out);
#endif
    switch (x_.widestTaps()) {
        case 1:
            return scaleRowAcross<1>(x_, sums_.data(), columnStart, output.x, to, out);
        case 2:
            return scaleRowAcross<2>(x_, sums_.data(), columnStart, output.x, to, out);
        case 3:
            return scaleRowAcross<3>(x_, sums_.data(), columnStart, output.x, to, out);
        default:
            break;
    }
    for (int o = output.x; o < to; ++o) {
        const std::uint16_t* weights = x_.weights(o);
        const std::uint16_t* pixel = &sums_[static_cast<std::size_t>(x_.first(o) - columnStart) * kChannels];
        std::uint64_t sum = 0;
        for (int tap = 0; tap < x_.taps(o); ++tap) sum += lanesAt(pixel + tap * kChannels) * weights[tap];
        *out++ = pixelOf(sum);
    }
}

// Down the columns first, into one row of the footprint's width per output row, then across:
// the first pass runs over whole rows of bytes, which the compiler turns into vector code, and the
// second weighs a pixel's four channels in one multiplication.
void AreaScaler::scale(const std::uint32_t* source, int sourcePitch, std::uint32_t* target, int targetPitch,
                       const SDL_Rect& output) {
    if (output.w <= 0 || output.h <= 0) return;
    const SDL_Rect footprint = sourceFootprint(output);
    const std::size_t rowValues = static_cast<std::size_t>(footprint.w) * kChannels;
    sums_.resize(rowValues);
    const auto* sourceBytes = reinterpret_cast<const unsigned char*>(source);
    // The sums do not overlap the source: said so, the compiler vectorises the loops over them.
    std::uint16_t* __restrict sums = sums_.data();
    for (int row = output.y; row < output.y + output.h; ++row) {
        const std::uint16_t* down = y_.weights(row);
        for (int tap = 0; tap < y_.taps(row); ++tap) {
            const unsigned char* __restrict line = sourceBytes +
                                                   static_cast<std::ptrdiff_t>(y_.first(row) + tap) * sourcePitch +
                                                   static_cast<std::ptrdiff_t>(footprint.x) * kChannels;
            const std::uint16_t weight = down[tap];
            // The first row weighed starts the sums, from the half that rounds them: at most
            // 128 + 65280 in all, so the sums and the vector code stay in 16 bits.
            if (tap == 0) {
                for (std::size_t value = 0; value < rowValues; ++value) {
                    sums[value] = static_cast<std::uint16_t>(kHalf + weight * line[value]);
                }
                continue;
            }
            for (std::size_t value = 0; value < rowValues; ++value) {
                sums[value] = static_cast<std::uint16_t>(sums[value] + weight * line[value]);
            }
        }
        for (std::size_t value = 0; value < rowValues; ++value) {
            sums[value] = static_cast<std::uint16_t>(sums[value] >> AreaAxis::kWeightBits);
        }
        scaleAcross(footprint.x, output,
                    reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(target) +
                                                     static_cast<std::ptrdiff_t>(row - output.y) * targetPitch));
    }
}

}  // namespace engine::detail
