// The cost of drawing one frame of a tile map through a fixed 1600x900 view, for maps from
// 64 x 64 to 2048 x 2048 cells: only the tiles near the view are drawn, so the figures
// should stay flat as the map grows. As in the game, a frame that repeats the last one is culled,
// recorded and compared, but not drawn again. A peer map whose every tile is animated, its clock
// moved on each frame, shows what playing animations costs: a whole screen of changed tiles every
// 100 ms. Headless (dummy video driver, software renderer).
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/engine.hpp"
#include "tilemap/TileMap2D.hpp"

namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 900;
constexpr int kTileSize = 16;
constexpr int kTileCount = 4;  // tiles in the generated tile-set image, in one row

// A folder of generated maps that disappears with the benchmark.
class Workspace {
public:
    Workspace() : dir(std::filesystem::temp_directory_path() / ("pipwick-bench-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir);
        writeTileset();
    }
    ~Workspace() { std::filesystem::remove_all(dir); }

    // A map of cells x cells, every cell filled, one CSV tile layer; with `animated`, each of
    // the four tiles plays all four in turn, 100 ms each.
    std::string map(int cells, bool animated = false) const {
        const auto path = dir / ("map" + std::to_string(cells) + (animated ? "-animated" : "") + ".tmj");
        if (std::filesystem::exists(path)) return path.string();
        std::ofstream out(path);
        out << R"({"type":"map","orientation":"orthogonal","infinite":false,"width":)" << cells
            << R"(,"height":)" << cells << R"(,"tilewidth":16,"tileheight":16,"layers":[{"type":"tilelayer",)"
            << R"("name":"ground","x":0,"y":0,"width":)" << cells << R"(,"height":)" << cells << R"(,"data":[)";
        for (long i = 0; i < long(cells) * cells; ++i) out << (i ? "," : "") << 1 + i % kTileCount;
        out << R"(]}],"tilesets":[{"firstgid":1,"name":"t","image":"tiles.png","imagewidth":64,)"
            << R"("imageheight":16,"tilewidth":16,"tileheight":16,"tilecount":4,"columns":4)";
        if (animated) {
            out << R"(,"tiles":[)";
            for (int t = 0; t < kTileCount; ++t) {
                out << (t ? "," : "") << R"({"id":)" << t << R"(,"animation":[)";
                for (int f = 0; f < kTileCount; ++f)
                    out << (f ? "," : "") << R"({"tileid":)" << (t + f) % kTileCount << R"(,"duration":100})";
                out << "]}";
            }
            out << "]";
        }
        out << "}]}";
        return path.string();
    }

private:
    std::filesystem::path dir;

    void writeTileset() const {
        SDL_Surface* image =
            SDL_CreateRGBSurfaceWithFormat(0, kTileSize * kTileCount, kTileSize, 32, SDL_PIXELFORMAT_RGBA32);
        for (int t = 0; t < kTileCount; ++t) {
            const SDL_Rect cell{t * kTileSize, 0, kTileSize, kTileSize};
            SDL_FillRect(image, &cell, SDL_MapRGBA(image->format, Uint8(60 * t), 200, Uint8(255 - 60 * t), 255));
        }
        IMG_SavePNG(image, (dir / "tiles.png").c_str());
        SDL_FreeSurface(image);
    }
};

// Draws frames of the map through a view on its middle; `step` moves the animation clock first.
void drawFrames(benchmark::State& state, bool animated, std::chrono::microseconds step) {
    static Workspace workspace;
    engine::Window window(kScreenWidth, kScreenHeight, "bench");
    const int cells = static_cast<int>(state.range(0));
    TileMap2D map(workspace.map(cells, animated));
    // The view's centre on the middle of the map, as a level's fixed camera would hold it.
    const float middle = static_cast<float>(cells * kTileSize / 2);
    const engine::Camera2D camera{{kScreenWidth / 2, kScreenHeight / 2}, {middle, middle}, 0.0f, 1.0f};
    for (auto _ : state) {
        map.advanceTime(step);
        engine::beginDrawing();
        engine::clearBackground(engine::RAYWHITE);
        engine::beginMode2D(camera);
        map.draw(camera, engine::WHITE);
        engine::endMode2D();
        engine::endDrawing();
    }
    state.counters["cells"] = double(cells) * cells;
}

void BM_DrawFrameOfMap(benchmark::State& state) { drawFrames(state, false, std::chrono::microseconds(0)); }
BENCHMARK(BM_DrawFrameOfMap)->Arg(64)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

// Every cell animated, the clock a 60th of a second on per frame.
void BM_DrawFrameOfAnimatedMap(benchmark::State& state) { drawFrames(state, true, std::chrono::microseconds(16667)); }
BENCHMARK(BM_DrawFrameOfAnimatedMap)->Arg(64)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
