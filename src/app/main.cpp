// Pipwick: open the window and the audio device, then hand over to the frame loop.
#include <cstdio>

#include "app/FrameLoop.hpp"
#include "app/GameScenes.hpp"
#include "engine/engine.hpp"

namespace {
// tools/level_view.py reads the window size from here for the level's generator and preview.
constexpr int kWindowWidth = 1600;
constexpr int kWindowHeight = 900;
constexpr const char* kWindowTitle = "RayLib - Quorvel";
}  // namespace

int main(int /*argc*/, char** /*argv*/) {
    try {
        engine::Window window(kWindowWidth, kWindowHeight, kWindowTitle);
        engine::AudioDevice audio;
        registerGameScenes();
        runFrameLoop(makeFirstScene);
    } catch (const engine::EngineError& error) {
        // Only the window or the audio device can fail out here; whatever was opened
        // has been closed by the time we get here.
        if (error.reason().empty()) {
            std::fprintf(stderr, "pipwick: %s\n", error.what());
        } else {
            std::fprintf(stderr, "pipwick: %s: %s\n", error.what(), error.reason().c_str());
        }
        return 1;
    }
    return 0;
}
