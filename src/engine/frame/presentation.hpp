// Where the frame goes in the window: fitting the window to the display, full screen, and the
// place of the frame in the window, as large as fits with its shape kept.
#pragma once

#include <SDL.h>

#include <chrono>

#include "engine/types.hpp"

namespace engine::detail {

// The window that shows the frame. The game always draws a frame of one size, which is shown as
// large as the window holds with its shape kept, centred, with black bars.
class Presentation {
public:
    Presentation(SDL_Window* window, SDL_Point frameSize);  ///< shows frames of `frameSize` pixels in `window`

    SDL_Point frameSize() const { return frameSize_; }  ///< what the game draws, whatever the window's size
    SDL_Point outputSize() const;                       ///< the window's drawing area, in pixels
    SDL_Rect shownArea(SDL_Point output) const;         ///< where the frame shows in a window of that size
    void logFrameArea(SDL_Point output);                ///< one log line each time the window's size changes
    void fitToDisplay();  ///< once the window manager's frame is known, shrinks a window that overflows
    /// A window position (as SDL reports it) in frame pixels; `scaled`: the frame is scaled into the
    /// window, else it is drawn there as it is, from the corner.
    Vector2 windowToFrame(Vector2 point, bool scaled) const;
    void toggleFullscreen();  ///< desktop full screen on or off
    bool hidden() const;      ///< minimized or hidden: nothing drawn now is seen

private:
    SDL_Rect windowBorders() const;

    SDL_Window* window_;
    SDL_Point frameSize_;
    SDL_Point loggedOutput_{};  ///< the window's size when last logged
    bool fitPending_ = true;    ///< the window manager's frame is not known yet
    std::chrono::steady_clock::time_point openedAt_ = std::chrono::steady_clock::now();
};

}  // namespace engine::detail
