// Textures: image files decoded by SDL_image and uploaded to the window's renderer.
#include "engine/texture.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <memory>
#include <utility>

#include "engine/engine.hpp"
#include "engine/internal.hpp"

namespace engine {
namespace {

// Textures currently holding a GPU texture; moved-from shells do not count.
int liveTextures = 0;

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace

Texture::Texture(const std::string& file) : file_(file) {
    const auto fail = [&] { return EngineError(textFormat("Failed to load Texture from file: %s", file.c_str())); };
    SDL_Renderer* renderer = detail::sdlRenderer();
    if (renderer == nullptr) throw fail();
    const SurfacePtr surface(IMG_Load(file.c_str()));
    if (!surface) {
        logInfo("TEXTURE: could not load %s: %s", file.c_str(), IMG_GetError());
        throw fail();
    }
    handle_ = SDL_CreateTextureFromSurface(renderer, surface.get());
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
      file_(std::move(other.file_)) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        Texture old(std::move(*this));
        handle_ = std::exchange(other.handle_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        file_ = std::move(other.file_);
    }
    return *this;
}

int Texture::liveCount() { return liveTextures; }

}  // namespace engine
