// The window, its renderer and the frame clock: opening, fitting, scaling, presenting, pacing.
#include <SDL.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine.hpp"
#include "engine/detail/internal.hpp"
#include "engine/render_target.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK;
constexpr const char* kOpenFailure = "Failed to create Window";
// Waking from an absolute-deadline sleep with the timer slack at its lowest takes tens of
// microseconds; this last stretch is spun so frames land on the deadline (see bench_frame_pacing
// for what each length of spin buys and costs).
constexpr auto kSpinMargin = std::chrono::microseconds(100);
constexpr unsigned long kTimerSlackNs = 1;  // the kernel's lowest: wake as close to a deadline as it can
// Window managers announce their frame's size a few milliseconds after the window shows; without
// one there is no frame, and the window keeps the size it opened with.
constexpr auto kFrameExtentsWait = std::chrono::seconds(1);
constexpr int kMinimumWindowDivisor = 8;  // the window may shrink to an eighth of the frame
// In a browser the page calls each frame at the display's refresh and shows it when the call
// returns: there is nothing to wait for there, and waiting would only hold the page up.
#ifdef __EMSCRIPTEN__
constexpr bool kPagePacesFrames = true;
#else
constexpr bool kPagePacesFrames = false;
#endif

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Point frameSize{};              // what the game draws, whatever the window's size
    std::optional<RenderTarget> frame;  // the frame, while the window's size differs from it
    SDL_Point loggedOutput{};           // the window's size when last logged
    bool shouldClose = false;
    int exitKey = KEY_ESCAPE;
    int targetFps = 0;
    bool deadlineSet = false;
    Clock::time_point deadline;       // when the current frame should end
    Clock::time_point lastFrameEnd;   // when the previous endDrawing finished waiting
    float frameSeconds = 0.0f;
    bool fitPending = false;          // the window manager's frame is not known yet
    bool lastFrameIntact = false;     // what was drawn last is still there to show again
    Clock::time_point openedAt;
};

WindowState state;

// ---- Opening: the video driver ------------------------------------------------------------

// SDL's drivers that show nothing. SDL falls back on them when no display can be reached, so the
// game would run unseen; they are used only when SDL_VIDEODRIVER names them.
constexpr const char* kHeadlessDrivers[] = {"offscreen", "dummy", "evdev"};

bool isHeadless(std::string_view driver) {
    return std::any_of(std::begin(kHeadlessDrivers), std::end(kHeadlessDrivers),
                       [&](const char* name) { return driver == name; });
}

// Why no display could be reached, for a player who started the game where there is none.
std::string noDisplayReason() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 != nullptr && *x11 != '\0';
    const bool hasWayland = wayland != nullptr && *wayland != '\0';
    if (!hasX11 && !hasWayland) return "no display: DISPLAY and WAYLAND_DISPLAY are unset";
    std::string tried;
    if (hasX11) tried += textFormat("DISPLAY=%s", x11);
    if (hasX11 && hasWayland) tried += " nor ";
    if (hasWayland) tried += textFormat("WAYLAND_DISPLAY=%s", wayland);
    return "no display: could not connect to " + tried;
}

[[noreturn]] void failToOpen(const std::string& reason) {
    logInfo("WINDOW: Could not open: %s", reason.c_str());
    throw EngineError(kOpenFailure, reason);
}

void startVideo() {
    if (SDL_InitSubSystem(kSubsystems) != 0) failToOpen(SDL_GetError());
    const bool driverAsked = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    if (!driverAsked && isHeadless(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(kSubsystems);
        failToOpen(noDisplayReason());
    }
}

// ---- Opening: the renderer ----------------------------------------------------------------

// OpenGL drivers that rasterise on the CPU, as they name themselves in GL_RENDERER: Mesa's
// llvmpipe and softpipe, Mesa's older swrast, Apple's and Windows' fallbacks, and SwiftShader,
// which draws a browser's WebGL when there is no GPU.
constexpr const char* kCpuRasterisers[] = {"llvmpipe", "softpipe", "Software Rasterizer",
                                           "Apple Software Renderer", "GDI Generic", "SwiftShader"};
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

#ifdef __EMSCRIPTEN__
// The driver behind the browser's WebGL. WebGL's own GL_RENDERER is a fixed name such as
// "WebKit WebGL"; the driver is told only by the debug-info extension (Chromium offers it). It
// is asked on a canvas of its own: a canvas keeps the first kind of context it is given, so a
// WebGL context on the game's canvas would rule out the software renderer's 2D one there.
EM_JS(void, readWebGlDriverName, (char* buffer, int size), {
    const gl = document.createElement("canvas").getContext("webgl");
    const info = gl ? gl.getExtension("WEBGL_debug_renderer_info") : null;
    stringToUTF8(info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "", buffer, size);
    const loser = gl ? gl.getExtension("WEBGL_lose_context") : null;
    if (loser) loser.loseContext();
});

std::string webGlDriverName() {
    char name[256] = "";
    readWebGlDriverName(name, sizeof name);
    return name;
}
#endif

#ifdef __linux__
// Device files through which OpenGL reaches a GPU on Linux: DRM (Mesa and most drivers),
// NVIDIA's own driver, WSL's GPU bridge and a few embedded drivers. With none of them, OpenGL
// can only rasterise on the CPU.
constexpr const char* kGpuDevices[] = {"/dev/dri", "/dev/nvidiactl", "/dev/dxg", "/dev/mali0", "/dev/galcore",
                                       "/dev/kgsl-3d0"};
#endif

bool mayHaveGpu() {
#if defined(__EMSCRIPTEN__)
    const std::string driver = webGlDriverName();
    if (rasterisesOnCpu(driver)) logInfo("WINDOW: WebGL runs on the CPU here (%s)", driver.c_str());
    return !rasterisesOnCpu(driver);
#elif defined(__linux__)
    std::error_code error;
    return std::any_of(std::begin(kGpuDevices), std::end(kGpuDevices), [&](const char* device) {
        return std::filesystem::exists(device, error) && !std::filesystem::is_empty(device, error);
    });
#else
    return true;
#endif
}

// Creates an accelerated renderer to ask which OpenGL driver it runs on. Mesa's CPU rasteriser
// starts a thread per core that would outlive the renderer, so while asking it is told to
// rasterise on the asking thread, unless the player set its thread count.
SDL_Renderer* createAcceleratedRenderer(SDL_Window* window) {
    constexpr const char* kRasteriserThreads = "LP_NUM_THREADS";
    const bool threadsChosen = std::getenv(kRasteriserThreads) != nullptr;
    if (!threadsChosen) setenv(kRasteriserThreads, "0", 1);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!threadsChosen) unsetenv(kRasteriserThreads);
    return renderer;
}

// The renderer named in SDL_RENDER_DRIVER when the environment names one. Otherwise an
// accelerated one, unless OpenGL would run on the CPU (no GPU, as under Xvfb): SDL's own software
// renderer then draws the same pixels on one thread for a fraction of the CPU time that the GL
// rasteriser spends across all cores. With no GPU device at all, that is known without loading
// the GL driver, which would take most of start-up. Never vsynced: endDrawing paces frames.
SDL_Renderer* createRenderer(SDL_Window* window) {
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) {
        if (SDL_Renderer* chosen = SDL_CreateRenderer(window, -1, 0)) return chosen;
    }
    if (!mayHaveGpu()) {
        logInfo("WINDOW: No GPU device here; drawing with the software renderer");
        return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    SDL_Renderer* renderer = createAcceleratedRenderer(window);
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

// ---- Opening: a size that fits ------------------------------------------------------------

// The largest size of the frame's shape that fits in `room`, growing or shrinking it.
SDL_Point scaledToFit(SDL_Point frame, SDL_Point room) {
    const double scale = std::min(static_cast<double>(room.x) / frame.x, static_cast<double>(room.y) / frame.y);
    return {std::clamp(static_cast<int>(frame.x * scale + 0.5), 1, std::max(1, room.x)),
            std::clamp(static_cast<int>(frame.y * scale + 0.5), 1, std::max(1, room.y))};
}

// The frame's own size if it fits in `room`, otherwise the largest of its shape that does.
SDL_Point fittedSize(SDL_Point frame, SDL_Point room) {
    if (frame.x <= room.x && frame.y <= room.y) return frame;
    return scaledToFit(frame, room);
}

// Where the window's inside goes so that it and its frame (borders around it) sit centred in `area`.
SDL_Point centredIn(const SDL_Rect& area, SDL_Point size, const SDL_Rect& borders) {
    const int outerWidth = size.x + borders.x + borders.w;
    const int outerHeight = size.y + borders.y + borders.h;
    return {area.x + (area.w - outerWidth) / 2 + borders.x, area.y + (area.h - outerHeight) / 2 + borders.y};
}

// The part of the primary display that windows may use (without panels and docks); the whole
// display on a headless driver, whose display size means nothing.
SDL_Rect usableArea(SDL_Point frame) {
    SDL_Rect area{0, 0, frame.x, frame.y};
    if (isHeadless(SDL_GetCurrentVideoDriver()) || SDL_GetDisplayUsableBounds(0, &area) != 0) {
        return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, frame.x, frame.y};
    }
    return area;
}

SDL_Window* createWindow(const std::string& title, SDL_Point frame) {
    const SDL_Rect area = usableArea(frame);
    const SDL_Point size = fittedSize(frame, {area.w, area.h});
    const SDL_Point at = area.x == SDL_WINDOWPOS_CENTERED ? SDL_Point{area.x, area.y} : centredIn(area, size, {});
    SDL_Window* window = SDL_CreateWindow(title.c_str(), at.x, at.y, size.x, size.y,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window != nullptr) {
        SDL_SetWindowMinimumSize(window, std::max(1, frame.x / kMinimumWindowDivisor),
                                 std::max(1, frame.y / kMinimumWindowDivisor));
    }
    return window;
}

// The window manager's frame around the window: left, top, right and bottom in x, y, w, h.
// Empty until the window manager has said, and always without one.
SDL_Rect windowBorders() {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(state.window, &top, &left, &bottom, &right) != 0) return {};
    return {left, top, right, bottom};
}

// Once the window manager's frame is known, the window shrinks (keeping its shape) and moves if
// frame and window together would not fit the usable area. Fitting waits for that answer
// rather than holding up start-up.
void fitToDisplayOnceFramed() {
    if (!state.fitPending) return;
    const SDL_Rect borders = windowBorders();
    const bool framed = borders.x != 0 || borders.y != 0 || borders.w != 0 || borders.h != 0;
    if (!framed) {
        if (Clock::now() - state.openedAt > kFrameExtentsWait) state.fitPending = false;
        return;
    }
    state.fitPending = false;
    if ((SDL_GetWindowFlags(state.window) & SDL_WINDOW_FULLSCREEN) != 0) return;
    const SDL_Rect area = usableArea(state.frameSize);
    const SDL_Point room{area.w - borders.x - borders.w, area.h - borders.y - borders.h};
    SDL_Point size{};
    SDL_GetWindowSize(state.window, &size.x, &size.y);
    if (size.x <= room.x && size.y <= room.y) return;
    size = fittedSize(state.frameSize, room);
    SDL_SetWindowSize(state.window, size.x, size.y);
    const SDL_Point at = centredIn(area, size, borders);
    SDL_SetWindowPosition(state.window, at.x, at.y);
    logInfo("WINDOW: Fitted to the display: %d x %d, with a frame of %d, %d, %d, %d", size.x, size.y,
            borders.x, borders.y, borders.w, borders.h);
}

// ---- Drawing: the frame and how it is shown -----------------------------------------------

// The window's drawing area in pixels (SDL's renderer would answer with its target's size).
SDL_Point outputSize() {
    SDL_Point size{};
    SDL_GetWindowSizeInPixels(state.window, &size.x, &size.y);
    return size;
}

bool outputIsFrameSized() {
    const SDL_Point output = outputSize();
    return output.x == state.frameSize.x && output.y == state.frameSize.y;
}

// Where the frame is shown in the window: as large as fits, its shape kept, centred with bars.
SDL_Rect shownArea() {
    const SDL_Point output = outputSize();
    const SDL_Point size = scaledToFit(state.frameSize, output);
    return {(output.x - size.x) / 2, (output.y - size.y) / 2, size.x, size.y};
}

// One line each time the window's size changes, saying how the frame fits into it.
void logWhereTheFrameShows() {
    const SDL_Point output = outputSize();
    if (output.x == state.loggedOutput.x && output.y == state.loggedOutput.y) return;
    state.loggedOutput = output;
    const SDL_Rect shown = shownArea();
    logInfo("WINDOW: Window is %d x %d; the frame shows at %d x %d from (%d, %d)", output.x, output.y, shown.w,
            shown.h, shown.x, shown.y);
}

std::optional<RenderTarget> createFrameTarget() {
    try {
        std::optional<RenderTarget> frame(std::in_place, state.frameSize.x, state.frameSize.y);
        // Smooth scaling keeps thin lines and text steady, and costs a GPU nothing; on the CPU it
        // would cost three times as much as the nearest texel (about 4 ms against 1 ms a frame).
        const bool onCpu = detail::isSoftwareRenderer();
        SDL_SetTextureScaleMode(frame->texture().handle(), onCpu ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(frame->texture().handle(), SDL_BLENDMODE_NONE);
        return frame;
    } catch (const EngineError&) {
        return std::nullopt;  // the frame is then drawn into the window's corner, unscaled
    }
}

// The next frame is drawn straight into the window when the window is just its size, which costs
// nothing extra; otherwise into a target of the frame's size, which presenting then scales. The
// target is set again each frame: SDL's software renderer forgets it when the window is resized.
void chooseDrawTarget() {
    SDL_SetRenderTarget(state.renderer, nullptr);
    logWhereTheFrameShows();
    if (outputIsFrameSized()) {
        if (state.frame) state.lastFrameIntact = false;
        state.frame.reset();
        return;
    }
    if (!state.frame) {
        state.frame = createFrameTarget();
        state.lastFrameIntact = false;
    }
    if (state.frame) SDL_SetRenderTarget(state.renderer, state.frame->texture().handle());
}

// Bars where the frame does not reach, then the frame scaled into the rest.
void drawFrameIntoWindow() {
    if (!state.frame) return;
    SDL_SetRenderTarget(state.renderer, nullptr);
    const SDL_Rect shown = shownArea();
    const SDL_Point output = outputSize();
    const SDL_Rect bars[] = {{0, 0, output.x, shown.y},
                             {0, shown.y + shown.h, output.x, output.y - shown.y - shown.h},
                             {0, shown.y, shown.x, shown.h},
                             {shown.x + shown.w, shown.y, output.x - shown.x - shown.w, shown.h}};
    SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderFillRects(state.renderer, bars, static_cast<int>(std::size(bars)));
    SDL_RenderCopy(state.renderer, state.frame->texture().handle(), nullptr, &shown);
}

// Whether the last frame can be shown again without drawing it: a frame target keeps its pixels
// on every renderer, the software renderer's window surface too; a GPU's back buffer does not.
bool lastFrameKeepable() {
    if (!state.lastFrameIntact) return false;
    return state.frame || detail::isSoftwareRenderer();
}

// Events after which the window's pixels may be gone: a new size, the window system asking for
// them again, a window coming back from hiding.
void forgetLastFrameOn(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
        state.lastFrameIntact = false;
        break;
    default:
        break;
    }
}

bool windowHidden() {
    return (SDL_GetWindowFlags(state.window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

// ---- The frame clock ----------------------------------------------------------------------

// steady_clock is CLOCK_MONOTONIC on Linux, so its time points can be handed to the kernel.
timespec monotonicTimespec(Clock::time_point when) {
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    return {static_cast<std::time_t>(seconds.count()), static_cast<long>((sinceEpoch - seconds).count())};
}

void sleepUntil(Clock::time_point when) {
    const timespec deadline = monotonicTimespec(when);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

// Sleeps to just before the deadline, then spins the rest. Frames nobody sees need no precision.
void waitUntil(Clock::time_point deadline, bool precise) {
    if (kPagePacesFrames) return;
    const auto spinFrom = precise ? deadline - kSpinMargin : deadline;
    if (Clock::now() < spinFrom) sleepUntil(spinFrom);
    while (Clock::now() < deadline) {
    }
}

// Deadlines follow each other by exactly one period, so rounding never adds up to drift;
// a frame that ran more than a whole period late starts a fresh schedule instead of racing.
void waitOutFrame(bool precise) {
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
    waitUntil(state.deadline, precise);
}

void resetFrameState() {
    state.shouldClose = false;
    state.exitKey = KEY_ESCAPE;
    state.targetFps = 0;
    state.deadlineSet = false;
    state.lastFrameEnd = Clock::now();
    state.frameSeconds = 0.0f;
}

void setRendererHints() {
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
}

}  // namespace

Window::Window(int width, int height, const std::string& title) {
    if (state.window != nullptr) failToOpen("a window is already open");
    startVideo();
    setRendererHints();
    state.frameSize = {width, height};
    state.window = createWindow(title, state.frameSize);
    state.renderer = state.window ? createRenderer(state.window) : nullptr;
    if (state.renderer == nullptr) {
        const std::string reason = SDL_GetError();
        if (state.window) SDL_DestroyWindow(state.window);
        state.window = nullptr;
        SDL_QuitSubSystem(kSubsystems);
        failToOpen(reason);
    }
    // The frame clock's sleeps end on time only if the kernel does not round their wake-ups.
    if constexpr (!kPagePacesFrames) prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
    int shownWidth = 0;
    int shownHeight = 0;
    SDL_GetWindowSize(state.window, &shownWidth, &shownHeight);
    logInfo("WINDOW: Opened \"%s\", %d x %d, drawing %d x %d", title.c_str(), shownWidth, shownHeight, width, height);
    logRenderer(state.renderer);
    resetFrameState();
    state.fitPending = true;
    state.openedAt = Clock::now();
    state.loggedOutput = {};
    state.lastFrameIntact = false;
    chooseDrawTarget();
    // Controllers attached before start-up announce themselves in the first batch of events.
    pollEvents();
}

Window::~Window() {
    detail::finishRecording();
    detail::closeAllGamepads();
    detail::forgetHeldInput();
    detail::releaseTextCache();
    SDL_SetRenderTarget(state.renderer, nullptr);
    state.frame.reset();
    SDL_DestroyRenderer(state.renderer);
    SDL_DestroyWindow(state.window);
    state.renderer = nullptr;
    state.window = nullptr;
    SDL_QuitSubSystem(kSubsystems);
    logInfo("WINDOW: Closed");
}

bool isWindowReady() { return state.window != nullptr && state.renderer != nullptr; }
bool windowShouldClose() { return state.shouldClose; }
bool isWindowShown() { return state.window != nullptr && !windowHidden(); }
void setExitKey(int key) { state.exitKey = key; }
float frameTime() { return state.frameSeconds; }

void setTargetFps(int fps) {
    state.targetFps = fps;
    state.deadlineSet = false;
}

int screenWidth() { return state.window ? state.frameSize.x : 0; }
int screenHeight() { return state.window ? state.frameSize.y : 0; }

// Every frame starts in screen coordinates, also after a frame that was cut short (an
// exception thrown while drawing through a camera must not leave the next frame inside it).
void beginDrawing() { endMode2D(); }

bool keepLastFrame() { return state.window != nullptr && lastFrameKeepable(); }

void forgetLastFrame() { state.lastFrameIntact = false; }

// A hidden or minimized window is neither drawn nor presented; its frames are still paced, so
// the game goes on at its own speed, asleep between them.
void endDrawing() {
    const bool shown = !windowHidden();
    if (shown) {
        detail::handleCaptureKeys();
        detail::recordFrameIfRecording();
        drawFrameIntoWindow();
        // The frame's drawing is carried out before the wait and only the finished picture is
        // shown at the deadline, so however long drawing took, frames appear evenly spaced.
        SDL_RenderFlush(state.renderer);
    }
    waitOutFrame(shown);
    if (shown) SDL_RenderPresent(state.renderer);
    state.lastFrameIntact = shown;
    const auto now = Clock::now();
    state.frameSeconds = std::chrono::duration<float>(now - state.lastFrameEnd).count();
    state.lastFrameEnd = now;
    pollEvents();
}

void pollEvents() {
    detail::resetFrameInput();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        forgetLastFrameOn(event);
        detail::handleInputEvent(event);
    }
    fitToDisplayOnceFramed();
    chooseDrawTarget();
}

namespace detail {

SDL_Window* sdlWindow() { return state.window; }

bool isSoftwareRenderer() {
    SDL_RendererInfo info{};
    return state.renderer != nullptr && SDL_GetRendererInfo(state.renderer, &info) == 0 &&
           (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

Uint32 windowPixelFormat() {
    if (SDL_Surface* surface = isSoftwareRenderer() ? SDL_GetWindowSurface(state.window) : nullptr) {
        return surface->format->format;
    }
    return SDL_GetWindowPixelFormat(state.window);
}

bool rendererTakes(Uint32 format) {
    SDL_RendererInfo info{};
    if (state.renderer == nullptr || SDL_GetRendererInfo(state.renderer, &info) != 0) return false;
    const Uint32* formats = info.texture_formats;
    const Uint32* formatsEnd = formats + info.num_texture_formats;
    return std::find(formats, formatsEnd, format) != formatsEnd;
}

SDL_Renderer* sdlRenderer() { return state.renderer; }
void requestClose() { state.shouldClose = true; }
int exitKey() { return state.exitKey; }

SDL_Point frameSize() { return state.frameSize; }

bool readFramePixels(Uint32 format, void* pixels, int pitch) {
    return state.renderer != nullptr && SDL_RenderReadPixels(state.renderer, nullptr, format, pixels, pitch) == 0;
}

Vector2 windowToFrame(Vector2 point) {
    if (state.window == nullptr) return point;
    SDL_Point window{};
    SDL_GetWindowSize(state.window, &window.x, &window.y);
    const SDL_Point output = outputSize();
    if (window.x <= 0 || window.y <= 0) return point;
    // Window coordinates are in points, which may be several output pixels on a dense display.
    const Vector2 pixel{point.x * output.x / window.x, point.y * output.y / window.y};
    if (!state.frame) return pixel;
    const SDL_Rect shown = shownArea();
    return {(pixel.x - shown.x) * state.frameSize.x / shown.w, (pixel.y - shown.y) * state.frameSize.y / shown.h};
}

void toggleFullscreen() {
    if (state.window == nullptr) return;
    const bool fullscreen = (SDL_GetWindowFlags(state.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(state.window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        logInfo("WINDOW: Could not %s full screen: %s", fullscreen ? "leave" : "enter", SDL_GetError());
        return;
    }
    logInfo("WINDOW: %s full screen", fullscreen ? "Left" : "Entered");
}

}  // namespace detail
}  // namespace engine
