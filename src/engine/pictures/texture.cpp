// Textures: image files decoded by SDL_image and uploaded to the window's renderer.
#include "engine/texture.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "engine/engine.hpp"
#include "engine/pictures/picture_file.hpp"
#include "engine/window/internal.hpp"
#include "files/picture_header.hpp"

namespace engine {
namespace {

using detail::SurfacePtr;

// Whether every pixel of the picture has full alpha. Read from a 32-bit copy, since a decoded
// file may come palettised or keyed, with its transparency in the palette or the key.
bool fullyOpaque(SDL_Surface* surface) {
    constexpr int kBytesPerPixel = 4;  // RGBA32 holds R, G, B, A in that order in memory
    constexpr int kAlphaByte = 3;
    const SurfacePtr pixels(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
    if (!pixels || SDL_LockSurface(pixels.get()) != 0) return false;
    bool opaque = true;
    for (int y = 0; y < pixels->h && opaque; ++y) {
        const auto* row = static_cast<const Uint8*>(pixels->pixels) + static_cast<std::ptrdiff_t>(y) * pixels->pitch;
        for (int x = 0; x < pixels->w && opaque; ++x) opaque = row[kBytesPerPixel * x + kAlphaByte] == SDL_ALPHA_OPAQUE;
    }
    SDL_UnlockSurface(pixels.get());
    return opaque;
}

// For SDL's software renderer, an opaque picture as a copy in the window's own pixel layout
// (without alpha), which it then copies to the window row by row instead of converting and
// blending every pixel each frame. Null when the picture stays as it is.
SDL_Surface* inWindowLayout(SDL_Surface* surface, bool opaque) {
    if (!opaque || !detail::isSoftwareRenderer()) return nullptr;
    const Uint32 window = detail::windowPixelFormat();
    if (SDL_ISPIXELFORMAT_ALPHA(window) || !detail::rendererTakes(window)) return nullptr;
    return SDL_ConvertSurfaceFormat(surface, window, 0);
}

// The picture as RGBA with the opaque pixels of the key's colour made clear; null when it cannot be converted.
SDL_Surface* withColourKey(SDL_Surface* surface, Color key) {
    constexpr int kBytesPerPixel = 4;
    SDL_Surface* pixels = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (pixels == nullptr || SDL_LockSurface(pixels) != 0) {
        SDL_FreeSurface(pixels);
        return nullptr;
    }
    for (int y = 0; y < pixels->h; ++y) {
        auto* row = static_cast<Uint8*>(pixels->pixels) + static_cast<std::ptrdiff_t>(y) * pixels->pitch;
        for (int x = 0; x < pixels->w; ++x) {
            Uint8* p = row + kBytesPerPixel * x;
            if (p[0] == key.r && p[1] == key.g && p[2] == key.b && p[3] == SDL_ALPHA_OPAQUE)
                p[3] = SDL_ALPHA_TRANSPARENT;
        }
    }
    SDL_UnlockSurface(pixels);
    return pixels;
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
        logInfo("TEXTURE: could not load %s: %s", file.c_str(), reason.c_str());
        return EngineError(textFormat("Failed to load Texture from file: %s", file.c_str()), reason);
    };
    SDL_Renderer* renderer = detail::sdlRenderer();
    if (renderer == nullptr) throw fail("no window is open");
    // The size is checked before decoding: a huge picture is refused at once, instead of
    // after seconds of decoding into gigabytes.
    std::string reason;
    SurfacePtr surface = detail::decodedPicture(file, largestTexture(renderer), reason);
    if (!surface) throw fail(reason);
    if (transparent) {
        surface.reset(withColourKey(surface.get(), *transparent));
        if (!surface) throw fail(SDL_GetError());
    }
    opaque_ = fullyOpaque(surface.get());
    const SurfacePtr uploaded(inWindowLayout(surface.get(), opaque_));
    handle_ = SDL_CreateTextureFromSurface(renderer, uploaded ? uploaded.get() : surface.get());
    if (handle_ == nullptr) throw fail(SDL_GetError());
    // Blending for transparent pixels; nearest sampling keeps pixel art crisp when zoomed.
    SDL_SetTextureBlendMode(handle_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(handle_, SDL_ScaleModeNearest);
    width_ = surface->w;
    height_ = surface->h;
    ++live_;
    logInfo("TEXTURE: loaded %s (%dx%d)", file.c_str(), width_, height_);
}

Texture::Texture(SDL_Texture* opaqueHandle, int width, int height, std::string name)
    : handle_(opaqueHandle), width_(width), height_(height), opaque_(true), file_(std::move(name)) {
    ++live_;
    // Paired with the destructor's "unloaded" line, so that the log alone tells what is alive.
    logInfo("TEXTURE: created %s (%dx%d)", file_.c_str(), width_, height_);
}

Texture::~Texture() {
    if (handle_ == nullptr) return;
    // The renderer takes its textures with it when it closes; only a live one still owns ours.
    detail::notePictureChanged(handle_);
    if (detail::sdlRenderer() != nullptr) SDL_DestroyTexture(handle_);
    --live_;
    logInfo("TEXTURE: unloaded %s", file_.c_str());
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

int Texture::liveCount() { return live_; }

}  // namespace engine
