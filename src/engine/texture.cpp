// Textures: image files decoded by SDL_image and uploaded to the window's renderer.
#include "engine/texture.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <utility>

#include "engine/engine.hpp"
#include "engine/detail/internal.hpp"

namespace engine {
namespace {

// Textures currently holding a GPU texture; moved-from shells do not count.
int liveTextures = 0;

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
SDL_Surface* inWindowLayout(SDL_Renderer* renderer, SDL_Surface* surface, bool opaque) {
    SDL_RendererInfo info{};
    if (!opaque || SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) == 0) return nullptr;
    const Uint32 window = SDL_GetWindowPixelFormat(SDL_RenderGetWindow(renderer));
    const Uint32* formats = info.texture_formats;
    const Uint32* formatsEnd = formats + info.num_texture_formats;
    if (SDL_ISPIXELFORMAT_ALPHA(window) || std::find(formats, formatsEnd, window) == formatsEnd) return nullptr;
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
            if (p[0] == key.r && p[1] == key.g && p[2] == key.b && p[3] == SDL_ALPHA_OPAQUE) p[3] = SDL_ALPHA_TRANSPARENT;
        }
    }
    SDL_UnlockSurface(pixels);
    return pixels;
}

}  // namespace

Texture::Texture(const std::string& file) : Texture(file, std::nullopt) {}

Texture::Texture(const std::string& file, std::optional<Color> transparent) : file_(file) {
    const auto fail = [&] { return EngineError(textFormat("Failed to load Texture from file: %s", file.c_str())); };
    SDL_Renderer* renderer = detail::sdlRenderer();
    if (renderer == nullptr) throw fail();
    SurfacePtr surface(IMG_Load(file.c_str()));
    if (!surface) {
        logInfo("TEXTURE: could not load %s: %s", file.c_str(), IMG_GetError());
        throw fail();
    }
    if (transparent) {
        surface.reset(withColourKey(surface.get(), *transparent));
        if (!surface) {
            logInfo("TEXTURE: could not convert %s: %s", file.c_str(), SDL_GetError());
            throw fail();
        }
    }
    opaque_ = fullyOpaque(surface.get());
    const SurfacePtr uploaded(inWindowLayout(renderer, surface.get(), opaque_));
    handle_ = SDL_CreateTextureFromSurface(renderer, uploaded ? uploaded.get() : surface.get());
    if (handle_ == nullptr) {
        logInfo("TEXTURE: could not upload %s: %s", file.c_str(), SDL_GetError());
        throw fail();
    }
    // Blending for transparent pixels; nearest sampling keeps pixel art crisp when zoomed.
    SDL_SetTextureBlendMode(handle_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(handle_, SDL_ScaleModeNearest);
    width_ = surface->w;
    height_ = surface->h;
    ++liveTextures;
    logInfo("TEXTURE: loaded %s (%dx%d)", file.c_str(), width_, height_);
}

Texture::Texture(SDL_Texture* opaqueHandle, int width, int height, std::string name)
    : handle_(opaqueHandle), width_(width), height_(height), opaque_(true), file_(std::move(name)) {
    ++liveTextures;
}

Texture::~Texture() {
    if (handle_ == nullptr) return;
    // The renderer takes its textures with it when it closes; only a live one still owns ours.
    if (detail::sdlRenderer() != nullptr) SDL_DestroyTexture(handle_);
    --liveTextures;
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

int Texture::liveCount() { return liveTextures; }

}  // namespace engine
