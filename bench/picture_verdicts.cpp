// The time and memory a picture costs the game's loader and the map checker before their
// verdict: each format the game reads and a few it refuses, at 100 x 100 and at 20000 x 20000
// (1.6 GB once decoded). Each load runs in a child process of its own, so that its peak memory
// is its own; the peer is the same child loading no picture at all. Goal: every verdict in under
// 1 s and 100 MB. Prints figures, never fails.
#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "engine/engine.hpp"
#include "engine/texture.hpp"
#include "engine/window.hpp"
#include "support/picture_headers.hpp"

namespace {

namespace ts = testing_support;
using Clock = std::chrono::steady_clock;

struct Cost {
    double seconds = -1.0;
    double megabytes = -1.0;
};

// Runs `work` in a child process: its wall time and peak resident memory.
Cost inChild(const std::function<void()>& work) {
    std::fflush(stdout);  // else the child's stdout would write the parent's pending lines again
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        std::_Exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return {};
    return {std::chrono::duration<double>(Clock::now() - start).count(), double(usage.ru_maxrss) / 1024.0};
}

// The game: a headless window, then the texture (when there is a picture to load).
Cost gameCost(const std::optional<std::filesystem::path>& picture) {
    return inChild([&] {
        const engine::Window window(64, 64, "picture bench");
        if (!picture) return;
        try {
            const engine::Texture texture(picture->string());
        } catch (const engine::EngineError&) {
        }
    });
}

// The checker on a map whose one image layer shows `picture`.
Cost checkerCost(const std::filesystem::path& folder, const std::filesystem::path& picture) {
    const std::filesystem::path map = folder / "picture.tmj";
    std::ofstream(map, std::ios::trunc) << R"({"width":1,"height":1,"tilewidth":8,"tileheight":8,"tilesets":[],)"
                                        << R"("layers":[{"type":"imagelayer","name":"p","image":")" << picture.string()
                                        << R"("}]})";
    return inChild([&] {
        std::freopen("/dev/null", "w", stdout);
        ::execl(PIPWICK_MAPCHECK, PIPWICK_MAPCHECK, map.c_str(), static_cast<char*>(nullptr));
    });
}

void saveSmall(const std::filesystem::path& file, const std::function<int(SDL_Surface*, const char*)>& save) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 40, 160, 90, 255));
    save(surface, file.c_str());
    SDL_FreeSurface(surface);
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

int main() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pipwick-bench-pictures-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> write;
    };
    const Case cases[] = {
        {"PNG 100", [](const auto& f) { saveSmall(f, [](auto s, auto n) { return IMG_SavePNG(s, n); }); }},
        {"JPEG 100", [](const auto& f) { saveSmall(f, [](auto s, auto n) { return IMG_SaveJPG(s, n, 90); }); }},
        {"BMP 100", [](const auto& f) { saveSmall(f, [](auto s, auto n) { return SDL_SaveBMP(s, n); }); }},
        {"PNG 20000", [](const auto& f) { writeBytes(f, ts::pngHeader(20000, 20000)); }},
        {"JPEG 20000", [](const auto& f) { writeBytes(f, ts::jpegHeader(20000, 20000)); }},
        {"BMP 20000", [](const auto& f) { writeBytes(f, ts::bmpHeader(20000, 20000)); }},
        {"GIF 20000", [](const auto& f) { writeBytes(f, ts::gifHeader(20000, 20000)); }},
        {"TIFF 20000", [](const auto& f) { writeBytes(f, ts::tiffHeader(20000, 20000)); }},
        {"SVG 20000", [](const auto& f) { writeBytes(f, ts::svgText(20000, 20000)); }},
        {"WebP 20000", [](const auto& f) { writeBytes(f, ts::webpHeader(20000, 20000)); }},
    };
    std::printf("picture verdicts, each load in a child process of its own (goal: under 1 s and 100 MB)\n");
    std::printf("  %-12s  %8s  %8s  %10s  %10s\n", "picture", "game s", "game MB", "checker s", "checker MB");
    const Cost peer = gameCost(std::nullopt);
    std::printf("  %-12s  %8.3f  %8.1f  %10s  %10s\n", "(none)", peer.seconds, peer.megabytes, "-", "-");
    for (const Case& c : cases) {
        const std::filesystem::path file = folder / "picture.png";
        c.write(file);
        const Cost game = gameCost(file);
        const Cost checker = checkerCost(folder, file);
        std::printf("  %-12s  %8.3f  %8.1f  %10.3f  %10.1f\n", c.name, game.seconds, game.megabytes, checker.seconds,
                    checker.megabytes);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
