// How many textured quads the engine draws per millisecond through a camera, headless on SDL's
// software renderer (the slowest renderer the game can meet). Prints figures; never fails.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/engine.hpp"

namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 900;
constexpr int kTileSize = 16;
constexpr int kSheetTiles = 8;  // the tile sheet is 8 x 8 tiles
using Clock = std::chrono::steady_clock;

// A tile sheet written to a temporary PNG, so the bench needs no assets.
std::string writeTileSheet() {
    const int side = kTileSize * kSheetTiles;
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < side; ++y) {
        auto* row = static_cast<Uint8*>(sheet->pixels) + y * sheet->pitch;
        for (int x = 0; x < side; ++x) {
            Uint8* p = row + 4 * x;
            p[0] = static_cast<Uint8>(x * 2);
            p[1] = static_cast<Uint8>(y * 2);
            p[2] = static_cast<Uint8>((x ^ y) * 4);
            p[3] = (x + y) % 5 == 0 ? 0 : 255;  // some transparent texels, as in real tiles
        }
    }
    const std::string file = "/tmp/bench_draw_sheet_" + std::to_string(SDL_GetTicks64()) + ".png";
    IMG_SavePNG(sheet, file.c_str());
    SDL_FreeSurface(sheet);
    return file;
}

// One open window and tile sheet for every benchmark in the run.
struct Stage {
    engine::Window window{kScreenWidth, kScreenHeight, "bench_draw"};
    std::string file = writeTileSheet();
    engine::Texture sheet{file};
    ~Stage() { std::remove(file.c_str()); }
};

Stage& stage() {
    static Stage s;
    return s;
}

// Items per millisecond of wall time since `start`, as a plain figure.
void reportPerMs(benchmark::State& state, const char* name, double items, Clock::time_point start) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.counters[name] = ms > 0 ? items / ms : 0;
}

// `colour` a shade apart from the last frame's clear: the engine draws nothing of a frame that
// repeats the last one, and these figures are for drawing, so every frame is drawn whole.
engine::Color changingClear(engine::Color colour) {
    static bool odd = false;
    odd = !odd;
    colour.r = static_cast<unsigned char>(odd ? colour.r ^ 1 : colour.r);
    return colour;
}

// A screenful of 16 x 16 tiles from the sheet, as a tile layer draws them, then the frame is shown.
void drawTileScreen(benchmark::State& state, engine::Camera2D camera) {
    Stage& s = stage();
    engine::setTargetFps(0);
    double quads = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        engine::beginDrawing();
        engine::clearBackground(changingClear(engine::RAYWHITE));
        engine::beginMode2D(camera);
        for (int row = 0; row * kTileSize < kScreenHeight; ++row) {
            for (int column = 0; column * kTileSize < kScreenWidth; ++column) {
                const int tile = (row * 7 + column * 3) % (kSheetTiles * kSheetTiles);
                const engine::Rectangle source{static_cast<float>(tile % kSheetTiles * kTileSize),
                                               static_cast<float>(tile / kSheetTiles * kTileSize),
                                               kTileSize, kTileSize};
                engine::drawTextureRec(s.sheet, source,
                                       {static_cast<float>(column * kTileSize), static_cast<float>(row * kTileSize)},
                                       engine::WHITE);
                ++quads;
            }
        }
        engine::endMode2D();
        engine::endDrawing();
    }
    reportPerMs(state, "quads_per_ms", quads, start);
}

// The level's view: centred on a target, zoom 1, so every tile is an upright whole-pixel copy.
void BM_TilesLevelCamera(benchmark::State& state) {
    drawTileScreen(state, {{800, 450}, {800.5f, 450.25f}, 0, 1});
}
BENCHMARK(BM_TilesLevelCamera)->Unit(benchmark::kMillisecond);

// Zoomed in: a quarter of the tiles are on screen, each four times the pixels.
void BM_TilesZoom2(benchmark::State& state) { drawTileScreen(state, {{800, 450}, {800, 450}, 0, 2}); }
BENCHMARK(BM_TilesZoom2)->Unit(benchmark::kMillisecond);

// A slight turn sends every quad down the triangle path.
void BM_TilesTurned10Degrees(benchmark::State& state) {
    drawTileScreen(state, {{800, 450}, {800, 450}, 10, 1});
}
BENCHMARK(BM_TilesTurned10Degrees)->Unit(benchmark::kMillisecond);

// Submission cost alone: tiles drawn far off screen, so the renderer clips them all away.
void BM_TilesOffScreen(benchmark::State& state) {
    drawTileScreen(state, {{-100000, -100000}, {0, 0}, 0, 1});
}
BENCHMARK(BM_TilesOffScreen)->Unit(benchmark::kMillisecond);

// A repeating background band the size of the screen, as an image layer with both repeat flags.
void BM_TiledBackground(benchmark::State& state) {
    Stage& s = stage();
    engine::setTargetFps(0);
    for (auto _ : state) {
        engine::beginDrawing();
        engine::clearBackground(changingClear(engine::BLACK));
        engine::beginMode2D({{800, 450}, {812.5f, 440}, 0, 1});
        engine::drawTextureTiled(s.sheet, {-37.5f, 12, 128, 128}, {0, 0, kScreenWidth, kScreenHeight}, {0, 0}, 0, 1,
                                 engine::WHITE);
        engine::endMode2D();
        engine::endDrawing();
    }
}
BENCHMARK(BM_TiledBackground)->Unit(benchmark::kMillisecond);

// The menu's and the error screen's text: a line of 40 characters, drawn every frame.
void BM_TextLine(benchmark::State& state) {
    stage();
    engine::setTargetFps(0);
    const std::string line = "Failed to load Texture from file: a.png";
    double glyphs = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        engine::beginDrawing();
        engine::clearBackground(changingClear(engine::BLACK));
        engine::drawText(line, 10, 10, 20, engine::RED);
        engine::endDrawing();
        glyphs += static_cast<double>(line.size());
    }
    reportPerMs(state, "glyphs_per_ms", glyphs, start);
}
BENCHMARK(BM_TextLine)->Unit(benchmark::kMillisecond);

}  // namespace
