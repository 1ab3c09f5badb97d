// The map checker's --render: the map drawn headless by the game's own code, saved as PNG.
#include "render.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/GameFiles.hpp"
#include "engine/engine.hpp"
#include "engine/window.hpp"
#include "output_file.hpp"
#include "scenes/PipwickScene.hpp"
#include "tiled/tiled.hpp"
#include "tilemap/TileMap2D.hpp"
#include "tilemap/map_frame.hpp"

namespace {

// Larger previews would need gigabytes for the window and the copy of its pixels.
constexpr int kMaxPreviewSide = 16384;
constexpr int kBytesPerPixel = 4;

// The world rectangle the picture shows, in pixels.
struct PictureFrame {
    long x = 0, y = 0, width = 1, height = 1;
};

void requireSensibleSize(long width, long height) {
    if (width < 1 || height < 1 || width > kMaxPreviewSide || height > kMaxPreviewSide) {
        throw std::runtime_error(engine::textFormat("ERROR: cannot preview a map of %ld x %ld pixels (1 to %d a side)",
                                                    width, height, kMaxPreviewSide));
    }
}

// The whole map's picture frame, as the editor frames it; throws when it is not a sensible picture size.
PictureFrame pictureFrameOf(const tiled::Map& map) {
    const tilemap::MapFrame frame = tilemap::wholeMapFrame(map);
    requireSensibleSize(frame.width, frame.height);
    return {frame.x, frame.y, frame.width, frame.height};
}

// The window the preview is drawn in: the frame itself, or for a map with parallax one centred
// on the map's middle and large enough to hold the frame, so that the game's parallax, which
// follows the view's middle, moves each layer as it does with the view centred on the map.
PictureFrame drawingAreaFor(const tiled::Map& map, const PictureFrame& frame) {
    if (!tilemap::usesParallax(map.layers())) return frame;
    const engine::Vector2 middle = tilemap::mapMiddle(map);
    const auto halfExtent = [](long middle, long start, long length) {
        return std::max({middle - start, start + length - middle, 1L});
    };
    const long halfWidth = halfExtent(long(middle.x), frame.x, frame.width);
    const long halfHeight = halfExtent(long(middle.y), frame.y, frame.height);
    requireSensibleSize(2 * halfWidth, 2 * halfHeight);
    return {long(middle.x) - halfWidth, long(middle.y) - halfHeight, 2 * halfWidth, 2 * halfHeight};
}

// SDL's PNG writer appends here, so that the picture reaches its file only once it is whole.
std::size_t appendToBytes(SDL_RWops* stream, const void* data, std::size_t size, std::size_t count) {
    auto& bytes = *static_cast<std::vector<std::uint8_t>*>(stream->hidden.unknown.data1);
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + size * count);
    return count;
}

// The stream only grows at its end: it cannot be measured, moved in or read.
Sint64 noSize(SDL_RWops*) { return -1; }
Sint64 noSeek(SDL_RWops*, Sint64, int) { return -1; }
std::size_t noRead(SDL_RWops*, void*, std::size_t, std::size_t) { return 0; }

int closeBytesStream(SDL_RWops* stream) {
    SDL_FreeRW(stream);
    return 0;
}

std::vector<std::uint8_t> encodePng(const std::vector<std::uint8_t>& rgba, int width, int height) {
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height, 32,
                                           width * kBytesPerPixel, SDL_PIXELFORMAT_RGBA32),
        SDL_FreeSurface);
    std::vector<std::uint8_t> png;
    SDL_RWops* stream = surface ? SDL_AllocRW() : nullptr;
    if (stream) {
        stream->type = SDL_RWOPS_UNKNOWN;
        stream->hidden.unknown.data1 = &png;
        stream->size = noSize;
        stream->seek = noSeek;
        stream->read = noRead;
        stream->write = appendToBytes;
        stream->close = closeBytesStream;
    }
    if (!stream || IMG_SavePNG_RW(surface.get(), stream, 1) != 0) {
        throw std::runtime_error(engine::textFormat("ERROR: cannot make the picture: %s", SDL_GetError()));
    }
    return png;
}

void savePng(const std::vector<std::uint8_t>& rgba, int width, int height, const std::string& pngPath) {
    mapcheck::writeWholeFile(pngPath, encodePng(rgba, width, height));
}

// Always headless, so that a picture never opens a window on the designer's screen, nor sounds.
void goHeadless() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// A map the level scene can load in the place of one it refuses: one cell, no layers, no images.
// The scene's view and Pipwick's start follow from the frame alone, so the stand-in changes
// nothing but the map, which is then replaced as the level watch replaces a reloaded one.
class StandInMap {
public:
    StandInMap() : path_((std::filesystem::temp_directory_path() / "pipwick-mapcheck-XXXXXX.tmj").string()) {
        const int fd = ::mkstemps(path_.data(), 4);
        if (fd < 0) throw std::runtime_error("ERROR: cannot make a stand-in map: " + std::string(std::strerror(errno)));
        const std::string_view text =
            R"({"width":1,"height":1,"tilewidth":1,"tileheight":1,"layers":[],"tilesets":[]})";
        const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        ::close(fd);
        if (!written) {
            ::unlink(path_.c_str());
            throw std::runtime_error("ERROR: cannot make a stand-in map");
        }
    }
    ~StandInMap() { ::unlink(path_.c_str()); }
    StandInMap(const StandInMap&) = delete;
    StandInMap& operator=(const StandInMap&) = delete;

    const std::string& path() const { return path_; }  ///< the file

private:
    std::string path_;
};

// The level as the game makes it current with the map at `mapPath`; or, leaving out the layers
// the game cannot draw, with the map read without them in the place of the stand-in.
void startLevel(PipwickScene& level, const std::string& mapPath, const std::string& dataFolder,
                bool leaveOutUndrawable) {
    if (!leaveOutUndrawable) {
        setGameFiles({dataFolder, mapPath});
        level.init();
        level.start();
        return;
    }
    const StandInMap standIn;
    setGameFiles({dataFolder, standIn.path()});
    level.init();
    level.start();
    const tiled::ReadOptions options{.lzma = tiled::isLzmaFileName(mapPath), .skipUndrawable = true};
    level.tileMap = std::make_shared<TileMap2D>(tiled::parse(mapPath, options), mapPath);
}

}  // namespace

void renderLevelView(const std::string& mapPath, const std::string& dataFolder, const std::string& pngPath, int width,
                     int height, bool leaveOutUndrawable) {
    goHeadless();
    const engine::Window window(width, height, "level view");
    const engine::AudioDevice audio;  // Pipwick's footsteps are loaded with him
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * kBytesPerPixel);
    bool read = false;
    {
        // As the game makes the level current and draws its first frame, before any step.
        PipwickScene level;
        startLevel(level, mapPath, dataFolder, leaveOutUndrawable);
        engine::beginDrawing();
        level.draw();
        read = engine::readPixels(0, 0, width, height, rgba.data());
        engine::endDrawing();
    }
    if (!read) throw std::runtime_error("ERROR: cannot read the drawn view back");
    savePng(rgba, width, height, pngPath);
}

void renderMapPreview(mapreport::MapReport&& report, const std::string& pngPath, std::chrono::milliseconds time) {
    goHeadless();

    // A map that the game refuses gets a 1 x 1 window: reading it again then says why, in the game's
    // words. One refused only for layers the game cannot draw is drawn without them.
    const bool drawable = report.picturable();
    const PictureFrame frame = drawable ? pictureFrameOf(*report.map) : PictureFrame{};
    const PictureFrame area = drawable ? drawingAreaFor(*report.map, frame) : frame;
    const engine::Window window(int(area.width), int(area.height), "map preview");
    const std::string path = report.file.string();
    TileMap2D map(drawable ? std::move(report.map) : TileMap2D::readMap(path), path);
    map.advanceTime(time);
    // Repeating image layers fill the band the game's frame gives them, whatever this window's size.
    map.setRepeatBand({float(mapreport::kGameFrameWidth), float(mapreport::kGameFrameHeight)});
    const engine::Camera2D camera{{0, 0}, {float(area.x), float(area.y)}, 0.0f, 1.0f};

    const int width = int(frame.width);
    const int height = int(frame.height);
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * kBytesPerPixel);
    engine::beginDrawing();
    engine::clearBackground(engine::RAYWHITE);
    engine::beginMode2D(camera);
    map.draw(camera, engine::WHITE);
    engine::endMode2D();
    const bool read = engine::readPixels(int(frame.x - area.x), int(frame.y - area.y), width, height, rgba.data());
    engine::endDrawing();
    if (!read) throw std::runtime_error("ERROR: cannot read the drawn preview back");
    savePng(rgba, width, height, pngPath);
}
