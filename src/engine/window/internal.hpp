// What the engine's own .cpp files share beyond the open window's state. Not part of the public API.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/types.hpp"

namespace engine::detail {

SDL_Window* sdlWindow();      ///< the open window, or null
SDL_Renderer* sdlRenderer();  ///< its renderer, or null
bool isSoftwareRenderer();    ///< the renderer is SDL's software one, drawing on the CPU
bool isSoftwareRenderer(SDL_Renderer* renderer);  ///< this renderer is SDL's software one (false for null)
/// The layout of the window's pixels that drawing ends in: the software renderer's window surface
/// (in a browser it differs from what SDL_GetWindowPixelFormat says), else the window's own.
Uint32 windowPixelFormat();
bool rendererTakes(Uint32 format);  ///< the renderer makes textures in this pixel layout
Uint32 targetFormat();              ///< the layout render targets are made in, so they draw as the window does
void releaseTexture(SDL_Texture* texture);  ///< its owner is done with it (ShownFrame::release); nothing without a window
void drawingInto(SDL_Texture* target);      ///< drawing is about to go into the target (ShownFrame::drawingInto)

// The transform that drawing applies: identity outside beginMode2D/endMode2D.
Vector2 toScreen(Vector2 world);     ///< applies the active camera (identity when none)

// An SDL surface that frees itself.
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }  ///< SDL_FreeSurface
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;  ///< owns one SDL surface

}  // namespace engine::detail
