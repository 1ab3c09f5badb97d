// Presentation: a window that fits the display, and where the frame shows in it.
#include "engine/frame/presentation.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/video/window_fit.hpp"

namespace engine::detail {
namespace {

// Window managers announce their frame's size a few milliseconds after the window shows; without
// one there is no frame, and the window keeps the size it opened with.
constexpr auto kFrameExtentsWait = std::chrono::seconds(1);

}  // namespace

Presentation::Presentation(SDL_Window* window, SDL_Point frameSize) : window_(window), frameSize_(frameSize) {}

// The window manager's frame around the window: left, top, right and bottom in x, y, w, h.
// Empty until the window manager has said, and always without one.
SDL_Rect Presentation::windowBorders() const {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) return {};
    return {left, top, right, bottom};
}

// Once the window manager's frame is known, the window shrinks (keeping its shape) and moves if
// frame and window together would not fit the usable area. Fitting waits for that answer
// rather than holding up start-up.
void Presentation::fitToDisplay() {
    if (!fitPending_) return;
    const SDL_Rect borders = windowBorders();
    const bool framed = borders.x != 0 || borders.y != 0 || borders.w != 0 || borders.h != 0;
    if (!framed) {
        if (std::chrono::steady_clock::now() - openedAt_ > kFrameExtentsWait) fitPending_ = false;
        return;
    }
    fitPending_ = false;
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) return;
    const SDL_Rect area = usableArea(frameSize_);
    const SDL_Point room{area.w - borders.x - borders.w, area.h - borders.y - borders.h};
    SDL_Point size{};
    SDL_GetWindowSize(window_, &size.x, &size.y);
    if (size.x <= room.x && size.y <= room.y) return;
    size = fittedSize(frameSize_, room);
    SDL_SetWindowSize(window_, size.x, size.y);
    const SDL_Point at = centredIn(area, size, borders);
    SDL_SetWindowPosition(window_, at.x, at.y);
    logInfo("WINDOW: Fitted to the display: %d x %d, with a frame of %d, %d, %d, %d", size.x, size.y, borders.x,
            borders.y, borders.w, borders.h);
}

// The window's drawing area in pixels (SDL's renderer would answer with its target's size).
SDL_Point Presentation::outputSize() const {
    SDL_Point size{};
    SDL_GetWindowSizeInPixels(window_, &size.x, &size.y);
    return size;
}

// Where the frame is shown in a window of `output` pixels: as large as fits, its shape kept, centred with bars.
SDL_Rect Presentation::shownArea(SDL_Point output) const {
    const SDL_Point size = scaledToFit(frameSize_, output);
    return {(output.x - size.x) / 2, (output.y - size.y) / 2, size.x, size.y};
}

// One line each time the window's size changes, saying how the frame fits into it.
void Presentation::logFrameArea(SDL_Point output) {
    if (output.x == loggedOutput_.x && output.y == loggedOutput_.y) return;
    loggedOutput_ = output;
    const SDL_Rect shown = shownArea(output);
    logInfo("WINDOW: Window is %d x %d; the frame shows at %d x %d from (%d, %d)", output.x, output.y, shown.w, shown.h,
            shown.x, shown.y);
}

bool Presentation::hidden() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

Vector2 Presentation::windowToFrame(Vector2 point, bool scaled) const {
    SDL_Point window{};
    SDL_GetWindowSize(window_, &window.x, &window.y);
    const SDL_Point output = outputSize();
    if (window.x <= 0 || window.y <= 0) return point;
    // Window coordinates are in points, which may be several output pixels on a dense display.
    const Vector2 pixel{point.x * output.x / window.x, point.y * output.y / window.y};
    if (!scaled) return pixel;
    const SDL_Rect shown = shownArea(output);
    return {(pixel.x - shown.x) * frameSize_.x / shown.w, (pixel.y - shown.y) * frameSize_.y / shown.h};
}

void Presentation::toggleFullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        logWarning("WINDOW: Could not %s full screen: %s", fullscreen ? "leave" : "enter", SDL_GetError());
        return;
    }
    logInfo("WINDOW: %s full screen", fullscreen ? "Left" : "Entered");
}

}  // namespace engine::detail
