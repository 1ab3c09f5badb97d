// The entry point of the benchmarks that draw: Google Benchmark's own run, headless (SDL's dummy
// video driver and software renderer) unless the caller chose the drivers.
#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv) {
    constexpr int kKeepCallersChoice = 0;  // setenv leaves a variable that is already set alone
    setenv("SDL_VIDEODRIVER", "dummy", kKeepCallersChoice);
    setenv("SDL_RENDER_DRIVER", "software", kKeepCallersChoice);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
