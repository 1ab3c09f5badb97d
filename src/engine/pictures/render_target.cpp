// Render targets: textures the renderer draws into, and the scope that points drawing at one.
#include "engine/render_target.hpp"

#include <SDL.h>

#include "engine/engine.hpp"
#include "engine/frame/shown_frame.hpp"
#include "engine/video/video.hpp"

namespace engine {
namespace {

SDL_Texture* createTarget(int width, int height) {
    detail::Video* video = detail::openVideo();
    SDL_Texture* texture =
        video != nullptr && width > 0 && height > 0
            ? SDL_CreateTexture(video->renderer(), video->targetFormat(), SDL_TEXTUREACCESS_TARGET, width, height)
            : nullptr;
    if (texture == nullptr) {
        logWarning("TARGET: could not create %d x %d: %s", width, height, SDL_GetError());
        throw EngineError("Failed to create RenderTarget");
    }
    video->failures().check(SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest) == 0, "set how a target is drawn");
    return texture;
}

}  // namespace

RenderTarget::RenderTarget(int width, int height)
    : texture_(createTarget(width, height), width, height, textFormat("render target %d x %d", width, height)) {}

DrawingInto::DrawingInto(RenderTarget& target) : previous_(SDL_GetRenderTarget(detail::sdlRenderer())) {
    if (detail::ShownFrame* frame = detail::openFrame()) frame->drawingInto(target.texture().handle());
    if (SDL_SetRenderTarget(detail::sdlRenderer(), target.texture().handle()) != 0) {
        logWarning("TARGET: could not draw into it: %s", SDL_GetError());
        throw EngineError("Failed to draw into RenderTarget");
    }
}

// Drawing that then goes astray is no longer the frame's: the failure is logged, and the next
// frame is drawn whole.
DrawingInto::~DrawingInto() {
    detail::Video* video = detail::openVideo();
    const bool handedBack = SDL_SetRenderTarget(detail::sdlRenderer(), previous_) == 0;
    if (video != nullptr) video->failures().check(handedBack, "hand drawing back from a target");
}

}  // namespace engine
