// How the frame reaches the window: fitting the window to the display, the frame-sized target
// that the game draws into while the window's size differs, and scaling it in with bars.
#pragma once

#include <SDL.h>

#include <chrono>
#include <optional>
#include <string>

#include "engine/frame/frame_scaler.hpp"
#include "engine/render_target.hpp"
#include "engine/types.hpp"

namespace engine::detail {

// The part of the frame drawn over since it was last shown: one rectangle around all of it.
class ChangedArea {
public:
    void add(const SDL_Rect& drawn);         ///< something was drawn there (clipped to the frame later)
    void addAll() { all_ = true; }           ///< the whole frame may have changed
    void clear();                            ///< the frame was shown as it is now
    SDL_Rect within(SDL_Point frame) const;  ///< what changed, inside a frame of that size (may be empty)

private:
    SDL_Rect bounds_{};  ///< around everything added; empty when nothing was
    bool all_ = false;   ///< addAll since the last clear
};

/// A window of `title` for a frame of `frame` pixels: the frame's own size when the display has
/// room, otherwise the largest of its shape that does, centred; null (SDL says why) on failure.
SDL_Window* createFittedWindow(const std::string& title, SDL_Point frame);

// The frame's way into the window. The game always draws a frame of one size; drawn straight
// into the window when the window is just that size, otherwise into a target of that size that
// presenting scales into the window, keeping its shape, with black bars.
class Presentation {
public:
    Presentation(SDL_Window* window, SDL_Renderer* renderer, SDL_Point frameSize);  ///< chooses the first target
    ~Presentation();  ///< drawing goes back to the window before the target goes

    SDL_Point frameSize() const { return frameSize_; }  ///< what the game draws, whatever the window's size
    void chooseDrawTarget();     ///< the next frame's target: the window itself, or the frame-sized one
    void drawFrameIntoWindow();  ///< bars, then the frame scaled into the rest (nothing when drawn in place)
    /// What the frame is drawn into: the frame-sized target, or null for the window itself.
    SDL_Texture* frameTarget() const { return frame_ ? frame_->texture().handle() : nullptr; }
    bool drawingIntoShownFrame() const;    ///< drawing goes into the frame (the target or the window itself)
    void noteDrawn(const SDL_Rect& area);  ///< drawing touched these pixels of the renderer's target
    void noteDrawnEverywhere();            ///< drawing touched all of the renderer's target
    void fitToDisplay();         ///< once the window manager's frame is known, shrinks a window that overflows
    Vector2 windowToFrame(Vector2 point) const;  ///< a window position (as SDL reports it) in frame pixels
    void toggleFullscreen();                     ///< desktop full screen on or off
    bool hidden() const;                         ///< minimized or hidden: nothing drawn now is seen

    bool lastFrameKeepable() const;                            ///< what was shown last is still there to show again
    void frameShown(bool shown);                               ///< a frame was presented (or not)
    bool presentChangedPart();  ///< in a page, shows only what changed in the window; false: present it all
    void forgetLastFrameOn(const SDL_Event& event);            ///< after events that lose the window's pixels

private:
    SDL_Point outputSize() const;
    SDL_Rect shownArea(SDL_Point output) const;
    SDL_Rect windowBorders() const;
    void logFrameArea(SDL_Point output);
    void createFrameTarget();

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Point frameSize_;
    std::optional<RenderTarget> frame_;  ///< the frame, while the window's size differs from it
    FrameScaler scaler_;                 ///< scales frame_ into the window, where it changed
    ChangedArea changed_;                ///< drawn over in the frame, wherever it is, since it was last shown
    SDL_Point loggedOutput_{};           ///< the window's size when last logged
    bool fitPending_ = true;             ///< the window manager's frame is not known yet
    bool lastFrameIntact_ = false;       ///< what was drawn last is still there to show again
    std::chrono::steady_clock::time_point openedAt_ = std::chrono::steady_clock::now();
};

}  // namespace engine::detail
