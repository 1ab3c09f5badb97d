// What --watch costs on the game's own level: a reload (the map's files listed, the map read,
// its images kept from the map it replaces since none of their files changed, one off-screen
// draw, the old map let go) beside a plain first load of the same map, which decodes them all,
// and one poll of its files. A save is seen after at most two poll intervals;
// the reload's time comes on top of that. Headless (dummy video driver, software renderer).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/detail/FileWatch.hpp"
#include "app/detail/LevelWatch.hpp"
#include "engine/engine.hpp"
#include "scenes/TileMap2DScene.hpp"
#include "tilemap/TileMap2D.hpp"

namespace {

const std::string kLevel = std::string(PIPWICK_SOURCE_DIR) + "/Data/Level 1.tmj";

void BM_FirstLoadOfTheLevel(benchmark::State& state) {
    engine::Window window(1600, 900, "bench");
    for (auto _ : state) {
        auto map = std::make_unique<TileMap2D>(kLevel);
        benchmark::DoNotOptimize(map.get());
    }
}
BENCHMARK(BM_FirstLoadOfTheLevel)->Unit(benchmark::kMillisecond);

void BM_ReloadOfTheLevel(benchmark::State& state) {
    engine::Window window(1600, 900, "bench");
    TileMap2DScene level(kLevel);
    LevelWatch watch(kLevel);
    for (auto _ : state) {
        if (!watch.reload(level)) state.SkipWithError(watch.failure().c_str());
    }
}
BENCHMARK(BM_ReloadOfTheLevel)->Unit(benchmark::kMillisecond);

void BM_OnePollOfTheLevelsFiles(benchmark::State& state) {
    FileWatch files;
    auto now = FileWatch::Clock::now();
    files.watch(levelFiles(kLevel), now);
    for (auto _ : state) {
        now += FileWatch::kPollInterval;
        benchmark::DoNotOptimize(files.changed(now));
    }
    state.counters["files"] = static_cast<double>(files.files().size());
}
BENCHMARK(BM_OnePollOfTheLevelsFiles)->Unit(benchmark::kMicrosecond);

}  // namespace
