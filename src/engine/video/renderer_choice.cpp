// Starting video and choosing the renderer: a GPU's when there is one, SDL's software one otherwise.
#include "engine/video/renderer_choice.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/engine.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine::detail {
namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK;
constexpr const char* kOpenFailure = "Failed to create Window";

// SDL's drivers that show nothing. SDL falls back on them when no display can be reached, so the
// game would run unseen; they are used only when SDL_VIDEODRIVER names them.
constexpr const char* kHeadlessDrivers[] = {"offscreen", "dummy", "evdev"};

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

// OpenGL drivers that rasterise on the CPU, as they name themselves in GL_RENDERER: Mesa's
// llvmpipe and softpipe, Mesa's older swrast, Apple's and Windows' fallbacks, and SwiftShader,
// which draws a browser's WebGL when there is no GPU.
constexpr const char* kCpuRasterisers[] = {
    "llvmpipe", "softpipe", "Software Rasterizer", "Apple Software Renderer", "GDI Generic", "SwiftShader"};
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
constexpr const char* kGpuDevices[] = {"/dev/dri",   "/dev/nvidiactl", "/dev/dxg",
                                       "/dev/mali0", "/dev/galcore",   "/dev/kgsl-3d0"};
#endif

// Why OpenGL can only rasterise on the CPU here, known without loading its driver; "" when a GPU
// may draw.
std::string noGpuReason() {
#if defined(__EMSCRIPTEN__)
    const std::string driver = webGlDriverName();
    return rasterisesOnCpu(driver) ? textFormat("WebGL runs on the CPU here (%s)", driver.c_str()) : "";
#elif defined(__linux__)
    std::error_code error;
    const bool device = std::any_of(std::begin(kGpuDevices), std::end(kGpuDevices), [&](const char* device) {
        return std::filesystem::exists(device, error) && !std::filesystem::is_empty(device, error);
    });
    return device ? "" : "no GPU device here";
#else
    return "";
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

}  // namespace

bool isHeadlessDriver(std::string_view driver) {
    return std::any_of(std::begin(kHeadlessDrivers), std::end(kHeadlessDrivers),
                       [&](const char* name) { return driver == name; });
}

[[noreturn]] void failToOpen(const std::string& reason) {
    logWarning("WINDOW: Could not open: %s", reason.c_str());
    throw EngineError(kOpenFailure, reason);
}

void startVideo() {
    if (SDL_InitSubSystem(kSubsystems) != 0) failToOpen(SDL_GetError());
    const bool driverAsked = SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr;
    if (!driverAsked && isHeadlessDriver(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(kSubsystems);
        failToOpen(noDisplayReason());
    }
}

void stopVideo() { SDL_QuitSubSystem(kSubsystems); }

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

// The renderer named in SDL_RENDER_DRIVER when the environment names one. Otherwise an
// accelerated one, unless OpenGL would run on the CPU (no GPU, as under Xvfb): SDL's own software
// renderer then draws the same pixels on one thread for a fraction of the CPU time that the GL
// rasteriser spends across all cores. With no GPU device at all, that is known without loading
// the GL driver, which would take most of start-up. Never vsynced: endDrawing paces frames.
RendererChoice createRenderer(SDL_Window* window) {
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) {
        if (SDL_Renderer* chosen = SDL_CreateRenderer(window, -1, 0)) return {chosen, ""};
    }
    const std::string noGpu = noGpuReason();
    if (!noGpu.empty()) return {SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE), noGpu};
    SDL_Renderer* renderer = createAcceleratedRenderer(window);
    if (renderer == nullptr) return {SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE), ""};
    const std::string glDriver = glDriverName(renderer);
    if (!rasterisesOnCpu(glDriver)) return {renderer, ""};
    SDL_DestroyRenderer(renderer);
    return {SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE),
            textFormat("OpenGL runs on the CPU here (%s)", glDriver.c_str())};
}

// What a player may want to know of how the game draws: which renderer, and why not a GPU's.
void logOpened(const RendererChoice& choice) {
    SDL_RendererInfo info{};
    const std::string why = choice.why.empty() ? "" : ": " + choice.why;
    if (SDL_GetRendererInfo(choice.renderer, &info) != 0) {
        logInfo("WINDOW: Opened, drawing with a renderer that does not say which (%s)%s", SDL_GetError(), why.c_str());
        return;
    }
    logInfo("WINDOW: Opened, drawing with the %s renderer%s", info.name, why.c_str());
}

}  // namespace engine::detail
