// Render targets: textures the renderer draws into, and the scope that points drawing at one.
#include "engine/render_target.hpp"

#include <SDL.h>

#include "engine/engine.hpp"
#include "engine/window/internal.hpp"

namespace engine {
namespace detail {

// The window's own layout when the renderer can draw into it, so that what is drawn into a
// target goes through the very same pixel routines as drawing into the window would.
Uint32 targetFormat() {
    const Uint32 window = windowPixelFormat();
    return rendererTakes(window) ? window : Uint32{SDL_PIXELFORMAT_ARGB8888};
}

}  // namespace detail

namespace {

SDL_Texture* createTarget(int width, int height) {
    SDL_Renderer* renderer = detail::sdlRenderer();
    SDL_Texture* texture = renderer != nullptr && width > 0 && height > 0
                               ? SDL_CreateTexture(renderer, detail::targetFormat(), SDL_TEXTUREACCESS_TARGET, width, height)
                               : nullptr;
    if (texture == nullptr) {
        logInfo("TARGET: could not create %d x %d: %s", width, height, SDL_GetError());
        throw EngineError("Failed to create RenderTarget");
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return texture;
}

}  // namespace

RenderTarget::RenderTarget(int width, int height)
    : texture_(createTarget(width, height), width, height, textFormat("render target %d x %d", width, height)) {}

DrawingInto::DrawingInto(RenderTarget& target) : previous_(SDL_GetRenderTarget(detail::sdlRenderer())) {
    detail::drawingInto(target.texture().handle());
    if (SDL_SetRenderTarget(detail::sdlRenderer(), target.texture().handle()) != 0) {
        logInfo("TARGET: could not draw into it: %s", SDL_GetError());
        throw EngineError("Failed to draw into RenderTarget");
    }
}

DrawingInto::~DrawingInto() { SDL_SetRenderTarget(detail::sdlRenderer(), previous_); }

}  // namespace engine
