// SDL's video, the window and its renderer: opening and closing them, and the renderer's pixel layouts.
#include "engine/video/video.hpp"

#include <algorithm>

#include "engine/video/renderer_choice.hpp"
#include "engine/video/window_fit.hpp"

namespace engine::detail {

Video::Video(int width, int height, const std::string& title) {
    startVideo();
    setRendererHints();
    window_ = createFittedWindow(title, {width, height});
    const RendererChoice choice = window_ ? createRenderer(window_) : RendererChoice{};
    renderer_ = choice.renderer;
    if (renderer_ == nullptr) {
        const std::string reason = SDL_GetError();
        if (window_) SDL_DestroyWindow(window_);
        stopVideo();
        failToOpen(reason);
    }
    software_ = isSoftwareRenderer(renderer_);
    logOpened(choice);
}

Video::~Video() {
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    stopVideo();
}

bool isSoftwareRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 &&
           (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

Uint32 Video::windowPixelFormat() const {
    if (SDL_Surface* surface = software_ ? SDL_GetWindowSurface(window_) : nullptr) return surface->format->format;
    return SDL_GetWindowPixelFormat(window_);
}

bool Video::takes(Uint32 format) const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0) return false;
    const Uint32* formats = info.texture_formats;
    const Uint32* formatsEnd = formats + info.num_texture_formats;
    return std::find(formats, formatsEnd, format) != formatsEnd;
}

// The window's own layout when the renderer can draw into it, so that what is drawn into a
// target goes through the very same pixel routines as drawing into the window would.
Uint32 Video::targetFormat() const {
    const Uint32 window = windowPixelFormat();
    return takes(window) ? window : Uint32{SDL_PIXELFORMAT_ARGB8888};
}

}  // namespace engine::detail
