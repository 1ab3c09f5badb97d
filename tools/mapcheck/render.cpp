// The map checker's --render: the map drawn headless by the game's own code, saved as PNG.
#include "render.hpp"

#include <SDL.h>
#include <SDL_image.h>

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

// The map's size in pixels, or 1 x 1 when it could not be read (the map's own loading then
// reports why, with the game's text).
engine::Vector2 pixelSizeOf(const tiled::Map* map) {
    if (map == nullptr) return {1, 1};
    const long width = long(map->size().x) * map->tileSize().x;
    const long height = long(map->size().y) * map->tileSize().y;
    if (width < 1 || height < 1 || width > kMaxPreviewSide || height > kMaxPreviewSide) {
        throw std::runtime_error(engine::textFormat("ERROR: cannot preview a map of %ld x %ld pixels (1 to %d a side)",
                                                    width, height, kMaxPreviewSide));
    }
    return {float(width), float(height)};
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

void renderMapPreview(const mapcheck::MapReport& report, const std::string& pngPath) {
    // Always headless, so that a preview never opens a window on the designer's screen.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);

    const engine::Vector2 size = pixelSizeOf(report.map.get());
    const int width = int(size.x);
    const int height = int(size.y);
    const engine::Window window(width, height, "map preview");
    const TileMap2D map(report.file.string());
    const engine::Camera2D atOrigin{{0, 0}, {0, 0}, 0.0f, 1.0f};

    std::vector<std::uint8_t> rgba(std::size_t(width) * height * kBytesPerPixel);
    engine::beginDrawing();
    engine::clearBackground(engine::RAYWHITE);
    engine::beginMode2D(atOrigin);
    map.draw(atOrigin, engine::WHITE);
    engine::endMode2D();
    const bool read = engine::readPixels(0, 0, width, height, rgba.data());
    engine::endDrawing();
    if (!read) throw std::runtime_error("ERROR: cannot read the drawn preview back");
    savePng(rgba, width, height, pngPath);
}
