// The window, its renderer and the frame clock: opening, closing, presenting and pacing.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include "engine/engine.hpp"
#include "engine/detail/internal.hpp"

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

// OpenGL drivers that rasterise on the CPU, as they name themselves in GL_RENDERER: Mesa's
// llvmpipe and softpipe, Mesa's older swrast, Apple's and Windows' fallbacks.
constexpr const char* kCpuRasterisers[] = {"llvmpipe", "softpipe", "Software Rasterizer",
                                           "Apple Software Renderer", "GDI Generic"};
constexpr unsigned kGlRenderer = 0x1F01;  // glGetString's name for the driver

// The name of the OpenGL driver behind an OpenGL renderer, or "" for any other renderer. SDL
// leaves the renderer's context current, so glGetString answers for it.
std::string glDriverName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name).find("opengl") != 0) return "";
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

bool rasterisesOnCpu(const std::string& glDriver) {
    return std::any_of(std::begin(kCpuRasterisers), std::end(kCpuRasterisers),
                       [&](const char* name) { return glDriver.find(name) != std::string::npos; });
}

// The renderer named in SDL_RENDER_DRIVER when the environment names one. Otherwise an
// accelerated one, unless its OpenGL runs on the CPU (no GPU, as under Xvfb): SDL's own software
// renderer then draws the same pixels on one thread for a fraction of the CPU time that the GL
// rasteriser spends across all cores. Never vsynced, since endDrawing paces frames itself.
SDL_Renderer* createRenderer(SDL_Window* window) {
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) {
        if (SDL_Renderer* chosen = SDL_CreateRenderer(window, -1, 0)) return chosen;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer != nullptr) {
        const std::string glDriver = glDriverName(renderer);
        if (!rasterisesOnCpu(glDriver)) return renderer;
        logInfo("WINDOW: OpenGL runs on the CPU here (%s); drawing with the software renderer", glDriver.c_str());
        SDL_DestroyRenderer(renderer);
    }
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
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
    // SDL turns batching off when SDL_RENDER_DRIVER names a renderer; the engine draws only
    // through SDL's renderer, so batching is always safe, and it saves a flush per draw.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // The software renderer's window surface: on X11, SDL would otherwise present it through
    // an OpenGL texture, which loads the GL driver (on the CPU under Xvfb, with a thread per
    // core) just to copy a picture that X can take directly. The environment may still say.
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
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
    // The frame's drawing is carried out before the wait and only the finished picture is shown
    // at the deadline, so however long drawing took, frames appear evenly spaced.
    SDL_RenderFlush(state.renderer);
    waitOutFrame();
    SDL_RenderPresent(state.renderer);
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
