// Draws what the error screen must look like for a given message, with the game's own
// error-screen drawing, and writes the frame as raw RGBA bytes. The end-to-end tests compare
// the game's error-screen screenshot with it, which checks the exact text and not just that
// some text is there.
//
// Usage: error_text_reference OUT.rgba MESSAGE [REASON]   (the reason goes on a second line)
// Run it under the same display as the game, so both draw through the same renderer.
#include <cstdio>
#include <fstream>
#include <vector>

#include "app/FrameLoop.hpp"
#include "engine/engine.hpp"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kBytesPerPixel = 4;
constexpr const char* kTitle = "pipwick error text reference";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s OUT.rgba MESSAGE [REASON]\n", argv[0]);
        return 2;
    }
    try {
        engine::Window window(kWidth, kHeight, kTitle);
        std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * kBytesPerPixel);
        engine::beginDrawing();
        drawErrorScreen(argv[2], argc == 4 ? argv[3] : "");
        if (!engine::readPixels(0, 0, kWidth, kHeight, pixels.data())) {
            std::fprintf(stderr, "error_text_reference: could not read the frame\n");
            return 1;
        }
        engine::endDrawing();
        std::ofstream out(argv[1], std::ios::binary);
        out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        return out ? 0 : 1;
    } catch (const engine::EngineError& error) {
        std::fprintf(stderr, "error_text_reference: %s\n", error.what());
        return 1;
    }
}
