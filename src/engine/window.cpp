// The window, its renderer and the frame clock: opening, closing, presenting and pacing.
#include <SDL.h>

#include <chrono>
#include <thread>

#include "engine/engine.hpp"
#include "engine/internal.hpp"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK;
// Sleeping is coarse (the scheduler may oversleep by a millisecond); the last stretch before a
// deadline is spun so frames land on time without keeping a core busy the whole frame.
constexpr auto kSpinMargin = std::chrono::microseconds(1500);

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool shouldClose = false;
    int exitKey = KEY_ESCAPE;
    int targetFps = 0;
    bool deadlineSet = false;
    Clock::time_point deadline;       // when the current frame should end
    Clock::time_point lastFrameEnd;   // when the previous endDrawing finished waiting
    float frameSeconds = 0.0f;
};

WindowState state;

// Accelerated when the platform has it, else the software renderer; never vsynced, since
// endDrawing paces frames itself.
SDL_Renderer* createRenderer(SDL_Window* window) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer;
}

void logRenderer(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    logInfo("WINDOW: Renderer opened: driver %s, size %d x %d", info.name, width, height);
}

void waitUntil(Clock::time_point deadline) {
    const auto sleepUntil = deadline - kSpinMargin;
    if (Clock::now() < sleepUntil) std::this_thread::sleep_until(sleepUntil);
    while (Clock::now() < deadline) {
    }
}

// Deadlines follow each other by exactly one period, so rounding never adds up to drift;
// a frame that ran more than a whole period late starts a fresh schedule instead of racing.
void waitOutFrame() {
    if (state.targetFps <= 0) {
        state.deadlineSet = false;
        return;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / state.targetFps));
    const auto now = Clock::now();
    state.deadline = state.deadlineSet ? state.deadline + period : state.lastFrameEnd + period;
    state.deadlineSet = true;
    if (now > state.deadline + period) {
        state.deadline = now;
        return;
    }
    waitUntil(state.deadline);
}

}  // namespace

Window::Window(int width, int height, const std::string& title) {
    if (state.window != nullptr) {
        logInfo("WINDOW: Could not open: a window is already open");
        throw EngineError("Failed to create Window");
    }
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        logInfo("WINDOW: Could not start video: %s", SDL_GetError());
        throw EngineError("Failed to create Window");
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    state.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width, height, SDL_WINDOW_SHOWN);
    state.renderer = state.window ? createRenderer(state.window) : nullptr;
    if (state.renderer == nullptr) {
        logInfo("WINDOW: Could not open: %s", SDL_GetError());
        if (state.window) SDL_DestroyWindow(state.window);
        state.window = nullptr;
        SDL_QuitSubSystem(kSubsystems);
        throw EngineError("Failed to create Window");
    }
    logInfo("WINDOW: Opened \"%s\", %d x %d", title.c_str(), width, height);
    logRenderer(state.renderer);
    state.shouldClose = false;
    state.exitKey = KEY_ESCAPE;
    state.targetFps = 0;
    state.deadlineSet = false;
    state.lastFrameEnd = Clock::now();
    state.frameSeconds = 0.0f;
    // Controllers attached before start-up announce themselves in the first batch of events.
    pollEvents();
}

Window::~Window() {
    detail::finishRecording();
    detail::closeAllGamepads();
    detail::forgetHeldInput();
    detail::releaseTextCache();
    SDL_DestroyRenderer(state.renderer);
    SDL_DestroyWindow(state.window);
    state.renderer = nullptr;
    state.window = nullptr;
    SDL_QuitSubSystem(kSubsystems);
    logInfo("WINDOW: Closed");
}

bool isWindowReady() { return state.window != nullptr && state.renderer != nullptr; }
bool windowShouldClose() { return state.shouldClose; }
void setExitKey(int key) { state.exitKey = key; }
float frameTime() { return state.frameSeconds; }

void setTargetFps(int fps) {
    state.targetFps = fps;
    state.deadlineSet = false;
}

int screenWidth() {
    int width = 0;
    if (state.window) SDL_GetWindowSize(state.window, &width, nullptr);
    return width;
}

int screenHeight() {
    int height = 0;
    if (state.window) SDL_GetWindowSize(state.window, nullptr, &height);
    return height;
}

// Every frame starts in screen coordinates, also after a frame that was cut short (an
// exception thrown while drawing through a camera must not leave the next frame inside it).
void beginDrawing() { endMode2D(); }

void endDrawing() {
    detail::handleCaptureKeys();
    detail::recordFrameIfRecording();
    SDL_RenderPresent(state.renderer);
    waitOutFrame();
    const auto now = Clock::now();
    state.frameSeconds = std::chrono::duration<float>(now - state.lastFrameEnd).count();
    state.lastFrameEnd = now;
    pollEvents();
}

void pollEvents() {
    detail::resetFrameInput();
    SDL_Event event;
    while (SDL_PollEvent(&event)) detail::handleInputEvent(event);
}

namespace detail {

SDL_Window* sdlWindow() { return state.window; }
SDL_Renderer* sdlRenderer() { return state.renderer; }
void requestClose() { state.shouldClose = true; }
int exitKey() { return state.exitKey; }

}  // namespace detail
}  // namespace engine
