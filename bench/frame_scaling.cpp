// What scaling the 1600 x 900 frame into a smaller or larger window costs on the CPU: the engine's
// area average, whole and only where a walking sprite changed it, beside SDL's own nearest-pixel
// and bilinear stretches of the whole frame, in the same run. Prints figures; never fails.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/frame/area_scaler.hpp"

namespace {

constexpr SDL_Point kFrame{1600, 900};
constexpr SDL_Rect kSpriteChange{760, 520, 80, 110};  // a sprite's old and new boxes, one step apart

// The frame's pixels: noise, so that no stretch gains from a uniform picture.
std::vector<std::uint32_t> framePixels() {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kFrame.x * kFrame.y));
    std::mt19937 random(1);
    for (std::uint32_t& pixel : pixels) pixel = static_cast<std::uint32_t>(random()) | 0xFF000000u;
    return pixels;
}

SDL_Point outputOf(const benchmark::State& state) {
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

void areaAverage(benchmark::State& state, bool onlyTheChange) {
    const SDL_Point output = outputOf(state);
    std::vector<std::uint32_t> source = framePixels();
    std::vector<std::uint32_t> target(static_cast<std::size_t>(output.x * output.y));
    engine::detail::AreaScaler scaler(kFrame, output);
    const SDL_Rect part = onlyTheChange ? scaler.outputReach(kSpriteChange) : SDL_Rect{0, 0, output.x, output.y};
    for (auto _ : state) {
        scaler.scale(source.data(), kFrame.x * 4, target.data() + part.y * output.x + part.x, output.x * 4, part);
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["output_pixels"] = static_cast<double>(part.w) * part.h;
}

void BM_AreaAverageWholeFrame(benchmark::State& state) { areaAverage(state, false); }
void BM_AreaAverageSpriteChange(benchmark::State& state) { areaAverage(state, true); }

void sdlStretch(benchmark::State& state, SDL_ScaleMode mode) {
    const SDL_Point output = outputOf(state);
    std::vector<std::uint32_t> pixels = framePixels();
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kFrame.x, kFrame.y, 32, kFrame.x * 4,
                                                             SDL_PIXELFORMAT_XRGB8888);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, output.x, output.y, 32, SDL_PIXELFORMAT_XRGB8888);
    SDL_Rect whole{0, 0, output.x, output.y};
    for (auto _ : state) {
        if (mode == SDL_ScaleModeNearest) {
            SDL_SoftStretch(source, nullptr, target, &whole);
        } else {
            SDL_SoftStretchLinear(source, nullptr, target, &whole);
        }
        benchmark::DoNotOptimize(target->pixels);
    }
    SDL_FreeSurface(target);
    SDL_FreeSurface(source);
}

void BM_SdlNearestWholeFrame(benchmark::State& state) { sdlStretch(state, SDL_ScaleModeNearest); }
void BM_SdlBilinearWholeFrame(benchmark::State& state) { sdlStretch(state, SDL_ScaleModeLinear); }

// The window that fits a 1366 x 768 screen, half the frame, and a 1920 x 1080 full screen.
void windowSizes(benchmark::internal::Benchmark* bench) {
    bench->Args({1321, 743})->Args({800, 450})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_AreaAverageWholeFrame)->Apply(windowSizes);
BENCHMARK(BM_AreaAverageSpriteChange)->Apply(windowSizes);
BENCHMARK(BM_SdlNearestWholeFrame)->Apply(windowSizes);
BENCHMARK(BM_SdlBilinearWholeFrame)->Apply(windowSizes);

}  // namespace

BENCHMARK_MAIN();
