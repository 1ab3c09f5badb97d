// The frame loop and the error screen: everything between opening and closing the window, and
// what is said when the window or the audio device cannot be opened.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capture/captures.hpp"
#include "core/InputHandler.hpp"

class Scene;
namespace engine {
class EngineError;
}

// What may be added to every frame, around whichever scene is current. Hooks are called in the
// order they were given.
class FrameHooks {
public:
    virtual ~FrameHooks() = default;
    virtual void afterUpdate(Scene& /*current*/) {}  ///< after each step's update and any switch to the next scene
    virtual void drawOver(Scene& /*current*/) {}     ///< after the scene's draw, before the frame is shown
    /// every frame shown, the error screen's too, once all of it is drawn and before it is shown;
    /// it must not throw, since the error screen calls it as well
    virtual void endFrame() noexcept {}
};

// Takes the captures the player asks for (F12, Control+F12) of every frame shown; attached
// last, so that they hold whatever the other hooks drew over the scene.
class FrameCaptures final : public FrameHooks {
public:
    void endFrame() noexcept override;  ///< takes this frame's captures

private:
    capture::Captures captures_;  ///< the recording under way, if any
};

// The game's frames, one per call: the steps of 1/60 s that are due (each: commands, update, scene
// switch), then the drawing. A call that comes before the next step is due does nothing. Any
// exception ends play on the error screen, which lasts until the window is closed. A host that
// owns the loop itself (a web page) calls runFrame once per display refresh; runFrameLoop loops on it.
class FrameLoop {
public:
    /// Keeps `makeFirstScene`, which the first frame calls, and `hooks` for every frame. Needs an
    /// open window.
    explicit FrameLoop(std::function<std::shared_ptr<Scene>()> makeFirstScene, std::vector<FrameHooks*> hooks = {});

    bool runFrame();          ///< plays one frame, or nothing when no step is due yet; false once the game is over
    int exitStatus() const;   ///< once over: 0 after quitting or closing the window, 1 after the error screen

private:
    bool playFrame();
    bool playStep();
    bool showErrorFrame() noexcept;
    void fail() noexcept;
    void endFrame() noexcept;

    std::function<std::shared_ptr<Scene>()> makeFirstScene_;
    std::vector<FrameHooks*> hooks_;
    InputHandler input_;
    std::shared_ptr<Scene> current_;
    std::shared_ptr<Scene> next_;
    std::exception_ptr error_;          // what ended play, once something failed
    std::string_view errorText_;        // its lines on the error screen, valid while error_ lives
    std::string_view reasonText_;
    std::string belowText_;             // describeDetails, as the screen shows it
};

// Creates the first scene with `makeFirstScene`, then runs it (init, start) and every scene
// it leads to until the window closes or a scene asks to quit. Any exception ends play on
// the error screen, until the window is closed. Needs an open window. `hooks` are called on
// every frame. Returns the exit status: 0 after quitting or closing, 1 after the error screen.
int runFrameLoop(const std::function<std::shared_ptr<Scene>()>& makeFirstScene, std::vector<FrameHooks*> hooks = {});

// The text the error screen shows for an exception caught by the frame loop: a runtime
// error's what(), a thrown C string itself, or a fixed text for anything else. The
// pointer stays valid while `error` is alive.
const char* describeError(const std::exception_ptr& error);

// Why the failure happened, in the words of the library or system that refused: an engine
// error's reason(), or "" for anything else (a map's errors carry their cause in their text).
const char* describeReason(const std::exception_ptr& error);

// What the error screen and the watch's banner show below an error's own text: its reason
// (describeReason), then the map checker's words that a map's failure carries (tilemap::MapAdvice:
// one line for each layer the game cannot draw, saying what to do about it); "" when it has neither.
std::string describeDetails(const std::exception_ptr& error);

// Reports why the game could not start (the window or the audio device was refused) as
// reportStartupFailure does: "pipwick: what: reason", or "pipwick: what" when the reason is not known.
void reportStartupError(const engine::EngineError& error);

// Prints why the game could not start on stderr, as "pipwick: " and `text`, on one line. When
// stderr is not a terminal (a game started from a desktop's menu), the same text also shows in a
// message box, wrapped between words at about 70 characters, and this returns once the player
// has closed it.
void reportStartupFailure(const std::string& text);

// Draws the error screen's picture for `message` and `reason` into the frame being drawn: red
// on black, wrapped within the frame's margins (wrapTextWithin), the reason (if not empty) on the
// line after the message's last; only as many lines as the frame holds, the last of them saying
// how much was cut when the text needs more. One frame of the error screen, which the end-to-end
// tests also use as their reference.
void drawErrorScreen(std::string_view message, std::string_view reason = {});
