// Scaling a picture by area averaging, on the CPU: each pixel of the result is the mean of the
// source pixels its footprint covers, each weighted by how much of it is covered.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine::detail {

// One axis of the scale: which source pixels each output pixel covers, and by how much.
// The weights of one output pixel are whole numbers that add up to exactly kWeightOne.
class AreaAxis {
public:
    static constexpr int kWeightBits = 8;
    static constexpr std::uint32_t kWeightOne = 1u << kWeightBits;

    AreaAxis(int sourceLength, int outputLength);                               ///< both at least 1
    int sourceLength() const { return sourceLength_; }                          ///< source pixels
    int size() const { return static_cast<int>(first_.size()); }                ///< output pixels
    int first(int output) const { return first_[output]; }                      ///< first source pixel covered
    int taps(int output) const { return start_[output + 1] - start_[output]; }  ///< source pixels covered
    const std::uint16_t* weights(int output) const { return &weights_[start_[output]]; }  ///< one per pixel covered
    int widestTaps() const { return widest_; }  ///< the most source pixels any output pixel covers
    /// The same weights, widestTaps() of them for every output pixel (zeros added on either side as the
    /// source's ends allow), from source pixel evenFirst(output) on: a loop of fixed length weighs them.
    const std::uint16_t* evenWeights(int output) const { return &even_[static_cast<std::size_t>(output * widest_)]; }
    int evenFirst(int output) const { return evenFirst_[output]; }  ///< first source pixel of evenWeights
    /// evenWeights with each weight four times over, once for each channel of a pixel.
    const std::uint16_t* evenLaneWeights(int output) const {
        return &laneWeights_[static_cast<std::size_t>(output * widest_ * 4)];
    }
    /// The output pixels [first, end) whose footprint reaches into source pixels [from, to).
    SDL_Point outputsReaching(int from, int to) const;
    /// The source pixels [first, end) that output pixels [from, to) read.
    SDL_Point sourcesRead(int from, int to) const;

private:
    void padWeights();

    int sourceLength_;
    std::vector<int> first_;  ///< per output pixel, its first source pixel
    std::vector<int> start_;  ///< per output pixel, where its weights start in weights_ (one more at the end)
    std::vector<std::uint16_t> weights_;  ///< all weights, output pixel after output pixel
    int widest_ = 0;                      ///< the largest number of weights of one output pixel
    std::vector<int> evenFirst_;          ///< per output pixel, the first source pixel of its even weights
    std::vector<std::uint16_t> even_;     ///< widest_ weights per output pixel
    std::vector<std::uint16_t> laneWeights_;  ///< even_ with every weight four times
};

// Scales pictures of 32-bit pixels with four 8-bit channels (in any order; each channel is
// averaged on its own) from one size to another. A part of the output is computed exactly as
// the whole would compute it, so a frame can be rescaled only where it changed.
class AreaScaler {
public:
    AreaScaler(SDL_Point source, SDL_Point output);                                  ///< both at least 1 x 1
    SDL_Point sourceSize() const { return {x_.sourceLength(), y_.sourceLength()}; }  ///< what it scales from
    SDL_Point outputSize() const { return {x_.size(), y_.size()}; }                  ///< what it scales to
    /// The output pixels that a change of the source pixels in `changed` alters (empty for an empty change).
    SDL_Rect outputReach(const SDL_Rect& changed) const;
    /// The source pixels that the output pixels in `output` are made from.
    SDL_Rect sourceFootprint(const SDL_Rect& output) const;
    /// Writes the output pixels of `output`. `source` points at source pixel (0, 0) and holds at least
    /// sourceFootprint(output); `target` points at output pixel (output.x, output.y). Pitches are in bytes.
    void scale(const std::uint32_t* source, int sourcePitch, std::uint32_t* target, int targetPitch,
               const SDL_Rect& output);

private:
    void scaleAcross(int columnStart, const SDL_Rect& output, std::uint32_t* out) const;  ///< one row, from sums_

    AreaAxis x_;
    AreaAxis y_;
    std::vector<std::uint16_t> sums_;  ///< one output row scaled down the footprint's columns, 4 channels a pixel
};

}  // namespace engine::detail
