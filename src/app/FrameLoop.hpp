// The frame loop and the error screen: everything between opening and closing the window.
#pragma once

#include <exception>
#include <functional>
#include <memory>

class Scene;

// What may be added to every frame, around whichever scene is current.
class FrameHooks {
public:
    virtual ~FrameHooks() = default;
    virtual void afterUpdate(Scene& current) = 0;  ///< after the scene's update and any switch to the next one
    virtual void drawOver(Scene& current) = 0;     ///< after the scene's draw, before the frame is shown
};

// Creates the first scene with `makeFirstScene`, then runs it (init, start) and every scene
// it leads to until the window closes or a scene asks to quit. Any exception ends play on
// the error screen, which exits with status 1. Needs an open window. `hooks`, when given,
// are called on every frame.
void runFrameLoop(const std::function<std::shared_ptr<Scene>()>& makeFirstScene, FrameHooks* hooks = nullptr);

// The text the error screen shows for an exception caught by the frame loop: a runtime
// error's what(), a thrown C string itself, or a fixed text for anything else. The
// pointer stays valid while `error` is alive.
const char* describeError(const std::exception_ptr& error);

// Why the failure happened, in the words of the library or system that refused: an engine
// error's reason(), or "" for anything else (a map's errors carry their cause in their text).
const char* describeReason(const std::exception_ptr& error);

// Shows `message` in red on black, with `reason` (if not empty) on a second line, until the
// window is closed, then exits with status 1. Both lines go to the log as well.
[[noreturn]] void showErrorScreen(const char* message, const char* reason = "");

// Draws the error screen's picture for `message` and `reason` into the frame being drawn; one
// frame of showErrorScreen, which the end-to-end tests also use as their reference.
void drawErrorScreen(const char* message, const char* reason = "");
