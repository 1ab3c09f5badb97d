// The map checker's --render: the map drawn headless by the game's own code, saved as PNG.
#include "render.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/engine.hpp"
#include "tiled/tiled.hpp"
#include "tilemap/TileMap2D.hpp"

namespace {

// Larger previews would need gigabytes for the window and the copy of its pixels.
constexpr int kMaxPreviewSide = 16384;
constexpr int kBytesPerPixel = 4;

// The world rectangle the picture shows, in pixels.
struct PictureFrame {
    long x = 0, y = 0, width = 1, height = 1;
};

// How far layer offsets push any layer past each side of the map, in whole pixels.
struct OffsetMargins {
    long left = 0, top = 0, right = 0, bottom = 0;
};

void widenByOffsets(const std::vector<tiled::Layer>& layers, tiled::Vec2f parent, OffsetMargins& margins) {
    for (const auto& layer : layers) {
        const double x = double(parent.x) + layer.offset().x;
        const double y = double(parent.y) + layer.offset().y;
        if (layer.type() == tiled::LayerType::Group) {
            widenByOffsets(layer.layers(), {float(x), float(y)}, margins);
            continue;
        }
        margins.left = std::max(margins.left, long(std::ceil(-x)));
        margins.top = std::max(margins.top, long(std::ceil(-y)));
        margins.right = std::max(margins.right, long(std::ceil(x)));
        margins.bottom = std::max(margins.bottom, long(std::ceil(y)));
    }
}

// Cells of an infinite map are held in 16 x 16 blocks, and the editor frames every block that
// holds a tile, in any tile layer: lowest and highest block corner, in cells.
constexpr int kBlockCells = 16;

struct CellBounds {
    long left = 0, top = 0, right = 0, bottom = 0;
    bool empty = true;
};

void addBlocks(const std::vector<tiled::Layer>& layers, CellBounds& bounds) {
    const auto blockStart = [](int cell) { return long(std::floor(double(cell) / kBlockCells)) * kBlockCells; };
    for (const auto& layer : layers) {
        addBlocks(layer.layers(), bounds);
        for (const auto& object : layer.tileObjects()) {
            const long column = blockStart(object.column()), row = blockStart(object.row());
            if (bounds.empty) bounds = {column, row, column + kBlockCells, row + kBlockCells, false};
            bounds.left = std::min(bounds.left, column);
            bounds.top = std::min(bounds.top, row);
            bounds.right = std::max(bounds.right, column + kBlockCells);
            bounds.bottom = std::max(bounds.bottom, row + kBlockCells);
        }
    }
}

// The picture the editor's rasterizer makes of a map: the map's rectangle (for an infinite map,
// the blocks of cells that hold tiles; one cell when none does), widened on each side by the
// farthest any layer's offset moves it that way. Throws when it is not a sensible picture size.
PictureFrame pictureFrameOf(const tiled::Map& map) {
    const long tileWidth = map.tileSize().x, tileHeight = map.tileSize().y;
    PictureFrame frame{0, 0, long(map.size().x) * tileWidth, long(map.size().y) * tileHeight};
    if (map.isInfinite()) {
        CellBounds cells;
        addBlocks(map.layers(), cells);
        if (cells.empty) cells = {0, 0, 1, 1, false};
        frame = {cells.left * tileWidth, cells.top * tileHeight, (cells.right - cells.left) * tileWidth,
                 (cells.bottom - cells.top) * tileHeight};
    }
    OffsetMargins margins;
    widenByOffsets(map.layers(), {0, 0}, margins);
    frame.x -= margins.left;
    frame.y -= margins.top;
    frame.width += margins.left + margins.right;
    frame.height += margins.top + margins.bottom;
    if (frame.width < 1 || frame.height < 1 || frame.width > kMaxPreviewSide || frame.height > kMaxPreviewSide) {
        throw std::runtime_error(engine::textFormat("ERROR: cannot preview a map of %ld x %ld pixels (1 to %d a side)",
                                                    frame.width, frame.height, kMaxPreviewSide));
    }
    return frame;
}

void savePng(const std::vector<std::uint8_t>& rgba, int width, int height, const std::string& pngPath) {
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height, 32,
                                           width * kBytesPerPixel, SDL_PIXELFORMAT_RGBA32),
        SDL_FreeSurface);
    if (!surface || IMG_SavePNG(surface.get(), pngPath.c_str()) != 0) {
        throw std::runtime_error(engine::textFormat("ERROR: cannot write %s: %s", pngPath.c_str(), SDL_GetError()));
    }
}

}  // namespace

void renderMapPreview(const mapcheck::MapReport& report, const std::string& pngPath, std::chrono::milliseconds time) {
    // Always headless, so that a preview never opens a window on the designer's screen.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);

    // A map that could not be read gets a 1 x 1 window: its own loading then says why, in the game's words.
    const PictureFrame frame = report.map ? pictureFrameOf(*report.map) : PictureFrame{};
    const int width = int(frame.width);
    const int height = int(frame.height);
    const engine::Window window(width, height, "map preview");
    TileMap2D map(report.file.string());
    map.advanceTime(time);
    const engine::Camera2D camera{{0, 0}, {float(frame.x), float(frame.y)}, 0.0f, 1.0f};

    std::vector<std::uint8_t> rgba(std::size_t(width) * height * kBytesPerPixel);
    engine::beginDrawing();
    engine::clearBackground(engine::RAYWHITE);
    engine::beginMode2D(camera);
    map.draw(camera, engine::WHITE);
    engine::endMode2D();
    const bool read = engine::readPixels(0, 0, width, height, rgba.data());
    engine::endDrawing();
    if (!read) throw std::runtime_error("ERROR: cannot read the drawn preview back");
    savePng(rgba, width, height, pngPath);
}
