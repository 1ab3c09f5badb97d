// The window: opening and closing the engine's state, and one frame's end (present, pace, poll).
#include "engine/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/engine.hpp"
#include "engine/video/renderer_choice.hpp"
#include "engine/window/engine_state.hpp"
#include "engine/window/internal.hpp"

namespace engine {
namespace detail {

Video::Video(int width, int height, const std::string& title) {
    startVideo();
    setRendererHints();
    window_ = createFittedWindow(title, {width, height});
    renderer_ = window_ ? createRenderer(window_) : nullptr;
    if (renderer_ == nullptr) {
        const std::string reason = SDL_GetError();
        if (window_) SDL_DestroyWindow(window_);
        stopVideo();
        failToOpen(reason);
    }
}

Video::~Video() {
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    stopVideo();
}

Engine::Registration::Registration(Engine* engine) {
    if (open_ != nullptr) failToOpen("a window is already open");
    open_ = engine;
}

Engine::Registration::~Registration() { open_ = nullptr; }

Engine::Engine(int width, int height, const std::string& title)
    : video(width, height, title), presentation(video.window(), video.renderer(), {width, height}) {
    int shownWidth = 0;
    int shownHeight = 0;
    SDL_GetWindowSize(video.window(), &shownWidth, &shownHeight);
    logInfo("WINDOW: Opened \"%s\", %d x %d, drawing %d x %d", title.c_str(), shownWidth, shownHeight, width, height);
    logRenderer(video.renderer());
    presentation.chooseDrawTarget();
    // Controllers attached before start-up announce themselves in the first batch of events.
    pollEvents();
}

SDL_Window* sdlWindow() { return Engine::open() ? Engine::open()->video.window() : nullptr; }
SDL_Renderer* sdlRenderer() { return Engine::open() ? Engine::open()->video.renderer() : nullptr; }

bool isSoftwareRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 &&
           (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

bool isSoftwareRenderer() { return isSoftwareRenderer(sdlRenderer()); }

Uint32 windowPixelFormat() {
    if (SDL_Surface* surface = isSoftwareRenderer() ? SDL_GetWindowSurface(sdlWindow()) : nullptr) {
        return surface->format->format;
    }
    return SDL_GetWindowPixelFormat(sdlWindow());
}

void noteDrawing() {
    if (Engine* open = Engine::open()) open->drawing.drewThisFrame = true;
}

void finishFrameDrawing() {
    Engine* open = Engine::open();
    if (open != nullptr && open->keeping.recording() && open->presentation.drawingIntoShownFrame()) {
        open->keeping.finish(open->video.renderer(), open->presentation);
    }
}

// A frame that has recorded drawing with the texture is drawn while the texture still shows what
// it recorded, into the frame even while drawing is inside another target just now; the rest of
// the frame is then drawn as it comes.
void notePictureChanged(SDL_Texture* texture) {
    Engine* open = Engine::open();
    if (open == nullptr) return;
    if (open->keeping.draws(texture)) {
        SDL_Renderer* renderer = open->video.renderer();
        SDL_Texture* drawingInto = SDL_GetRenderTarget(renderer);
        SDL_SetRenderTarget(renderer, open->presentation.frameTarget());
        open->keeping.finish(renderer, open->presentation);
        SDL_SetRenderTarget(renderer, drawingInto);
    }
    open->keeping.pictureChanged(texture);
}

bool rendererTakes(Uint32 format) {
    SDL_RendererInfo info{};
    SDL_Renderer* renderer = sdlRenderer();
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0) return false;
    const Uint32* formats = info.texture_formats;
    const Uint32* formatsEnd = formats + info.num_texture_formats;
    return std::find(formats, formatsEnd, format) != formatsEnd;
}

}  // namespace detail

namespace {

detail::Engine* engine() { return detail::Engine::open(); }

// A page's canvas goes on showing what it was given last. There, a frame that drew nothing over
// the last one (a menu or a level standing still) is not presented again: presenting would
// copy the whole frame into the canvas for the same picture. A desktop window is presented
// anyway, since the window system may not keep its pixels.
#ifdef __EMSCRIPTEN__
constexpr bool kCanvasKeepsPixels = true;
#else
constexpr bool kCanvasKeepsPixels = false;
#endif

}  // namespace

Window::Window(int width, int height, const std::string& title)
    : engine_(std::make_unique<detail::Engine>(width, height, title)) {}

Window::~Window() {
    engine_.reset();
    logInfo("WINDOW: Closed");
}

bool isWindowReady() { return engine() != nullptr; }
bool windowShouldClose() { return engine() && engine()->input.closeRequested(); }
bool isWindowShown() { return engine() && !engine()->presentation.hidden(); }
float frameTime() { return engine() ? engine()->clock.frameSeconds() : 0.0f; }
int takeDueSteps() { return engine() ? engine()->clock.takeDueSteps() : 1; }
float stepTime() { return engine() ? engine()->clock.stepSeconds() : 0.0f; }
float frameGameTime() {
    return engine() ? static_cast<float>(engine()->clock.frameSteps()) * engine()->clock.stepSeconds() : 0.0f;
}
int screenWidth() { return engine() ? engine()->presentation.frameSize().x : 0; }
int screenHeight() { return engine() ? engine()->presentation.frameSize().y : 0; }

void setExitKey(int key) {
    if (engine()) engine()->input.exitKey = key;
}

void setTargetFps(int fps) {
    if (engine()) engine()->clock.setTargetFps(fps);
}

// Every frame starts in screen coordinates, also after a frame that was cut short (an
// exception thrown while drawing through a camera must not leave the next frame inside it).
void beginDrawing() { endMode2D(); }

Rectangle redrawnArea() {
    const SDL_Rect area = engine() ? engine()->keeping.redrawn() : SDL_Rect{};
    return {static_cast<float>(area.x), static_cast<float>(area.y), static_cast<float>(area.w),
            static_cast<float>(area.h)};
}

// A hidden or minimized window is neither drawn nor presented; its frames are still paced, so
// the game goes on at its own speed, asleep between them. The frame's drawing is carried out
// before the wait and only the finished picture is shown when the next step is due, so however
// long drawing took, frames appear evenly spaced.
void endDrawing() {
    detail::Engine* open = engine();
    if (open == nullptr) return;
    detail::finishFrameDrawing();
    const bool shown = !open->presentation.hidden();
    const bool stillShowing =
        kCanvasKeepsPixels && !open->drawing.drewThisFrame && open->presentation.lastFrameKeepable();
    const bool present = shown && !stillShowing;
    if (present) {
        open->presentation.drawFrameIntoWindow();
        SDL_RenderFlush(open->video.renderer());
    }
    open->clock.waitOutFrame(shown);
    if (present && !open->presentation.presentChangedPart()) SDL_RenderPresent(open->video.renderer());
    open->presentation.frameShown(shown);
    open->drawing.drewThisFrame = false;
    open->keeping.startFrame();
    open->clock.endFrame();
    pollEvents();
}

}  // namespace engine
