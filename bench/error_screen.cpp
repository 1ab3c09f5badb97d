// What a frame of the error screen costs, for a message of one line beside messages of 10 MB (a
// layer named with that much text): words, and one word without a space. Frames unpaced and drawn
// whole each time (each frame's message differs in its first letter), headless.
#include <benchmark/benchmark.h>

#include <string>

#include "app/FrameLoop.hpp"
#include "engine/engine.hpp"

namespace {

constexpr std::size_t kHugeBytes = 10 * 1024 * 1024;

std::string message(int kind) {
    const std::string start = "Failed to load Texture from file: ./Data/sky.png used by image layer '";
    switch (kind) {
        case 1: {
            std::string words = start;
            while (words.size() < kHugeBytes) words += "cave ";
            return words + "'";
        }
        case 2:
            return start + std::string(kHugeBytes, 'x') + "'";
        default:
            return start + "Sky'";
    }
}

void BM_ErrorScreenFrame(benchmark::State& state) {
    engine::Window window(1600, 900, "bench");
    std::string text = message(static_cast<int>(state.range(0)));
    char first = 'A';
    for (auto _ : state) {
        text[0] = first = first == 'A' ? 'B' : 'A';
        engine::beginDrawing();
        drawErrorScreen(text.c_str(), "No such file or directory");
        engine::endDrawing();
    }
    state.SetLabel(state.range(0) == 0 ? "one line" : state.range(0) == 1 ? "10 MB of words" : "10 MB, one word");
}
BENCHMARK(BM_ErrorScreenFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
