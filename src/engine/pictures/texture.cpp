// Textures: picture files decoded and uploaded to the window's renderer.
#include "engine/texture.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "engine/engine.hpp"
#include "engine/frame/shown_frame.hpp"
#include "engine/pictures/picture_file.hpp"
#include "engine/video/surface.hpp"
#include "engine/video/video.hpp"
#include "files/picture_header.hpp"

namespace engine {
namespace {

// Textures holding a GPU texture now; moved-from shells do not count.
int& liveTextures() {
    static int live = 0;
    return live;
}

using detail::SurfacePtr;

// A picture is converted and uploaded a strip of rows at a time: a whole converted copy of a
// large picture would cost as much memory again as its texture.
constexpr int kStripRows = 64;

// Rows [top, top + rows) of `surface` in `format`: a view of them where the surface already is
// in it, else a converted copy; null when SDL cannot convert them.
SurfacePtr convertedStrip(SDL_Surface* surface, int top, int rows, Uint32 format) {
    auto* first = static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(top) * surface->pitch;
    SurfacePtr strip(SDL_CreateRGBSurfaceWithFormatFrom(first, surface->w, rows, surface->format->BitsPerPixel,
                                                        surface->pitch, surface->format->format));
    if (!strip || surface->format->format == format) return strip;
    if (surface->format->palette != nullptr && SDL_SetSurfacePalette(strip.get(), surface->format->palette) != 0) {
        return nullptr;
    }
    return SurfacePtr(SDL_ConvertSurfaceFormat(strip.get(), format, 0));
}

// Calls `use(strip, top)` with each strip of `surface` converted to `format`, top first, while it
// returns true; false when a strip could not be converted or `use` stopped.
template <typename Use>
bool forEachStrip(SDL_Surface* surface, Uint32 format, Use use) {
    for (int top = 0; top < surface->h; top += kStripRows) {
        const SurfacePtr strip = convertedStrip(surface, top, std::min(kStripRows, surface->h - top), format);
        if (!strip || !use(*strip, top)) return false;
    }
    return true;
}

// Whether every pixel of the picture has full alpha. Read as RGBA, since a decoded file may come
// palettised or keyed, with its transparency in the palette or the key.
bool fullyOpaque(SDL_Surface* surface) {
    constexpr int kBytesPerPixel = 4;  // RGBA32 holds R, G, B, A in that order in memory
    constexpr int kAlphaByte = 3;
    if (!SDL_ISPIXELFORMAT_ALPHA(surface->format->format) && surface->format->palette == nullptr) return true;
    return forEachStrip(surface, SDL_PIXELFORMAT_RGBA32, [](const SDL_Surface& strip, int) {
        for (int y = 0; y < strip.h; ++y) {
            const auto* row = static_cast<const Uint8*>(strip.pixels) + static_cast<std::ptrdiff_t>(y) * strip.pitch;
            for (int x = 0; x < strip.w; ++x) {
                if (row[kBytesPerPixel * x + kAlphaByte] != SDL_ALPHA_OPAQUE) return false;
            }
        }
        return true;
    });
}

// The layout the texture is made in. For SDL's software renderer, an opaque picture goes into the
// window's own layout (without alpha), which it then copies to the window row by row instead of
// converting and blending every pixel each frame. Otherwise the picture's own layout where the
// renderer takes it, else the first layout with alpha that it takes.
Uint32 textureFormat(const detail::Video& video, SDL_Surface* surface, bool opaque) {
    const Uint32 window = video.windowPixelFormat();
    if (opaque && video.software() && !SDL_ISPIXELFORMAT_ALPHA(window) && video.takes(window)) {
        return window;
    }
    const Uint32 own = surface->format->format;
    if (SDL_ISPIXELFORMAT_ALPHA(own) && video.takes(own)) return own;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(video.renderer(), &info) == 0) {
        for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
            const Uint32 format = info.texture_formats[i];
            if (SDL_ISPIXELFORMAT_ALPHA(format) && !SDL_ISPIXELFORMAT_FOURCC(format)) return format;
        }
    }
    return SDL_PIXELFORMAT_ARGB8888;
}

// A texture of the picture, filled strip by strip; null, with SDL's error set, when it cannot be made.
SDL_Texture* uploaded(SDL_Renderer* renderer, SDL_Surface* surface, Uint32 format) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STATIC, surface->w, surface->h);
    if (texture == nullptr) return nullptr;
    const bool filled = forEachStrip(surface, format, [&](const SDL_Surface& strip, int top) {
        const SDL_Rect area{0, top, strip.w, strip.h};
        return SDL_UpdateTexture(texture, &area, strip.pixels, strip.pitch) == 0;
    });
    if (!filled) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

// The largest picture the renderer takes, within the game's own limit.
files::PictureSize largestTexture(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    files::PictureSize largest{files::kLargestPictureSide, files::kLargestPictureSide};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return largest;
    // A renderer that names no limit (the software one) has none of its own.
    if (info.max_texture_width > 0) largest.width = std::min<unsigned long>(largest.width, info.max_texture_width);
    if (info.max_texture_height > 0) largest.height = std::min<unsigned long>(largest.height, info.max_texture_height);
    return largest;
}

}  // namespace

Texture::Texture(const std::string& file) : Texture(file, std::nullopt) {}

Texture::Texture(const std::string& file, std::optional<Color> transparent) : file_(file) {
    const auto fail = [&](const std::string& reason) {
        logWarning("TEXTURE: could not load %s: %s", file.c_str(), reason.c_str());
        // Built whole: a path may be longer than a formatted text holds.
        return EngineError("Failed to load Texture from file: " + file, reason);
    };
    detail::Video* video = detail::openVideo();
    if (video == nullptr) throw fail("no window is open");
    SDL_Renderer* renderer = video->renderer();
    // The size is checked before decoding: a huge picture is refused at once, instead of
    // after seconds of decoding into gigabytes.
    std::string reason;
    SurfacePtr surface = detail::decodedPicture(file, largestTexture(renderer), reason);
    if (!surface) throw fail(reason);
    if (transparent) {
        surface = detail::withColourKey(std::move(surface), *transparent);
        if (!surface) throw fail(SDL_GetError());
    }
    opaque_ = fullyOpaque(surface.get());
    handle_ = uploaded(renderer, surface.get(), textureFormat(*video, surface.get(), opaque_));
    if (handle_ == nullptr) throw fail(SDL_GetError());
    // Blending for transparent pixels; nearest sampling keeps pixel art crisp when zoomed.
    video->failures().check(SDL_SetTextureBlendMode(handle_, SDL_BLENDMODE_BLEND) == 0 &&
                                SDL_SetTextureScaleMode(handle_, SDL_ScaleModeNearest) == 0,
                            "set how a texture is drawn");
    width_ = surface->w;
    height_ = surface->h;
    ++liveTextures();
    logDetail("TEXTURE: loaded %s (%dx%d)", file.c_str(), width_, height_);
}

Texture::Texture(SDL_Texture* opaqueHandle, int width, int height, std::string name)
    : handle_(opaqueHandle), width_(width), height_(height), opaque_(true), file_(std::move(name)) {
    ++liveTextures();
    // Paired with the destructor's "unloaded" line, so that the log alone tells what is alive.
    logDetail("TEXTURE: created %s (%dx%d)", file_.c_str(), width_, height_);
}

Texture::~Texture() {
    if (handle_ == nullptr) return;
    // The renderer takes its textures with it when it closes; only a live one still owns ours.
    if (detail::ShownFrame* frame = detail::openFrame()) frame->release(handle_);
    --liveTextures();
    logDetail("TEXTURE: unloaded %s", file_.c_str());
}

Texture::Texture(Texture&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      opaque_(std::exchange(other.opaque_, false)),
      file_(std::move(other.file_)) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        Texture old(std::move(*this));
        handle_ = std::exchange(other.handle_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        opaque_ = std::exchange(other.opaque_, false);
        file_ = std::move(other.file_);
    }
    return *this;
}

int Texture::liveCount() { return liveTextures(); }

}  // namespace engine
