// The window: opening and closing the engine's state, and one frame's end (present, pace, poll).
#include "engine/window.hpp"

#include <SDL.h>

#include <string>

#include "engine/engine.hpp"
#include "engine/inspection/frame_report.hpp"
#include "engine/video/renderer_choice.hpp"
#include "engine/window/engine_state.hpp"

namespace engine {
namespace detail {

Engine::Registration::Registration(Engine* engine) {
    if (open_ != nullptr) failToOpen("a window is already open");
    open_ = engine;
}

Engine::Registration::~Registration() { open_ = nullptr; }

Engine::Engine(int width, int height, const std::string& title)
    : video(width, height, title), presentation(video.window(), {width, height}) {
    frame.chooseTarget();
    // Controllers attached before start-up announce themselves in the first batch of events.
    pollEvents();
}

// The game's way in to the open window's parts.
Video* openVideo() { return Engine::open() ? &Engine::open()->video : nullptr; }
SDL_Window* sdlWindow() { return Engine::open() ? Engine::open()->video.window() : nullptr; }
SDL_Renderer* sdlRenderer() { return Engine::open() ? Engine::open()->video.renderer() : nullptr; }
ShownFrame* openFrame() { return Engine::open() ? &Engine::open()->frame : nullptr; }
DrawState* openDrawing() { return Engine::open() ? &Engine::open()->drawing : nullptr; }
TextCache* openText() { return Engine::open() ? &Engine::open()->text : nullptr; }
Input* openInput() { return Engine::open() ? &Engine::open()->input : nullptr; }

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

Rectangle inspection::redrawnArea() {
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
