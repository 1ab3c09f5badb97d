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
    : video(width, height, title), presentation(video.window(), {width, height}), frame(video.renderer(), presentation) {
    int shownWidth = 0;
    int shownHeight = 0;
    SDL_GetWindowSize(video.window(), &shownWidth, &shownHeight);
    logInfo("WINDOW: Opened \"%s\", %d x %d, drawing %d x %d", title.c_str(), shownWidth, shownHeight, width, height);
    logRenderer(video.renderer());
    frame.chooseTarget();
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

// The renderer takes its textures with it when it closes; only a live one still owns them.
void releaseTexture(SDL_Texture* texture) {
    if (Engine* open = Engine::open()) open->frame.release(texture);
}

void drawingInto(SDL_Texture* target) {
    if (Engine* open = Engine::open()) open->frame.drawingInto(target);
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
int screenWidth() { return engine() ? engine()->frame.size().x : 0; }
int screenHeight() { return engine() ? engine()->frame.size().y : 0; }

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
    const SDL_Rect area = engine() ? engine()->frame.redrawn() : SDL_Rect{};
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
    open->frame.finish();
    const bool shown = !open->presentation.hidden();
    const bool present = open->frame.scaleIntoWindow(shown);
    open->clock.waitOutFrame(shown);
    if (present) open->frame.present();
    open->frame.startFrame(shown);
    open->clock.endFrame();
    pollEvents();
}

}  // namespace engine
