// SDL's video, the window and its renderer, and what the renderer draws in.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/video/sdl_failures.hpp"

namespace engine::detail {

// SDL's video, the window and its renderer: opened together, closed together.
class Video {
public:
    Video(int width, int height, const std::string& title);  ///< throws EngineError "Failed to create Window"
    ~Video();                                                ///< the renderer, the window, then SDL's video
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    SDL_Window* window() const { return window_; }        ///< never null
    SDL_Renderer* renderer() const { return renderer_; }  ///< never null
    bool software() const { return software_; }           ///< the renderer is SDL's software one, drawing on the CPU
    /// The layout of the window's pixels that drawing ends in: the software renderer's window surface
    /// (in a browser it differs from what SDL_GetWindowPixelFormat says), else the window's own.
    Uint32 windowPixelFormat() const;
    bool takes(Uint32 format) const;  ///< the renderer makes textures in this pixel layout
    Uint32 targetFormat() const;      ///< the layout render targets are made in, so they draw as the window does
    SdlFailures& failures() { return failures_; }  ///< where every part checks its SDL calls

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool software_ = false;
    SdlFailures failures_;
};

struct TextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }  ///< SDL_DestroyTexture
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;  ///< owns one of the renderer's textures

bool isSoftwareRenderer(SDL_Renderer* renderer);  ///< this renderer is SDL's software one (false for null)

// The game's way in: the open window's video, for the free functions of engine.hpp and the public
// classes (the engine's parts are handed what they need when they are made). Defined with the
// engine, which opens it.
Video* openVideo();           ///< null while no window is open
SDL_Window* sdlWindow();      ///< the open window, or null
SDL_Renderer* sdlRenderer();  ///< its renderer, or null

}  // namespace engine::detail
