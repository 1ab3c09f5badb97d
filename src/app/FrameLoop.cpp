// The frame loop: scenes run, switched and drawn one frame per call; the error screen; start-up errors.
#include "app/FrameLoop.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/detail/TextWrap.hpp"
#include "core/Scene.hpp"
#include "engine/engine.hpp"
#include "tilemap/map_advice.hpp"

namespace {

constexpr int kTargetFps = 60;
constexpr int kNoExitKey = 0;
constexpr int kErrorScreenFontSize = 20;
constexpr int kErrorScreenMargin = 20;
constexpr int kErrorScreenLineHeight = 30;  // from the top of one line to the next
constexpr int kErrorExitStatus = 1;
constexpr const char* kUnknownError = "An unknown error occurred.";
[[maybe_unused]] constexpr const char* kStartupFailureTitle = "Pipwick could not start";  // no box in a browser
// The box is as wide as its longest line: wrapped, it stays readable and on a small screen.
[[maybe_unused]] constexpr std::size_t kStartupFailureColumns = 70;

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

// Makes `next` current: it is set up before the old scene is let go. Setting it up (its map
// read, its pictures decoded) is no play, so the game's steps are due from then on: the scene
// does not start with the steps that came due while it loaded.
void switchTo(std::shared_ptr<Scene>& current, std::shared_ptr<Scene> next) {
    next->init();
    next->start();
    current = std::move(next);
    engine::setTargetFps(kTargetFps);
}

}  // namespace

FrameLoop::FrameLoop(std::function<std::shared_ptr<Scene>()> makeFirstScene, std::vector<FrameHooks*> hooks)
    : makeFirstScene_(std::move(makeFirstScene)), hooks_(std::move(hooks)) {}

bool FrameLoop::runFrame() {
    if (error_) return showErrorFrame();
    try {
        if (!current_) {
            switchTo(current_, makeFirstScene_());
            engine::setExitKey(kNoExitKey);  // Escape is the game's back command, not a way out
        }
        return playFrame();
    } catch (...) {
        fail();
        return true;
    }
}

// The world moves in steps of 1/60 s of real time: a frame runs those that are due (none when the
// display refreshes early, two or more when it refreshes late) and then shows the result.
bool FrameLoop::playFrame() {
    const int steps = engine::takeDueSteps();
    if (steps == 0) return true;
    bool quit = false;
    for (int step = 0; step < steps && !quit; ++step) quit = playStep();

    // A minimized or hidden window shows nothing, so nothing is drawn; play goes on.
    engine::beginDrawing();
    if (engine::isWindowShown()) {
        current_->draw();
        for (FrameHooks* hook : hooks_) hook->drawOver(*current_);
        endFrame();
    }
    engine::endDrawing();
    return !quit;
}

// One step of the world: commands from the input as it is now, the update, and the switch to the
// next scene. True once the game is to end.
bool FrameLoop::playStep() {
    engine::beginStep();
    input_.handleInput(*current_);
    next_ = current_->update();
    if (next_) switchTo(current_, next_);
    next_.reset();
    for (FrameHooks* hook : hooks_) hook->afterUpdate(*current_);
    return engine::windowShouldClose() || current_->shouldQuit();
}

void FrameLoop::endFrame() noexcept {
    for (FrameHooks* hook : hooks_) hook->endFrame();
}

// Drops the scenes first, so their textures and sounds are gone before the error screen takes
// over; the exception itself stays alive while the screen shows it. Both lines go to the log.
// A scene whose destructor throws is dropped all the same.
void FrameLoop::fail() noexcept {
    error_ = std::current_exception();
    errorText_ = describeError(error_);
    reasonText_ = describeReason(error_);
    try {
        next_.reset();
        current_.reset();
        belowText_ = describeDetails(error_);
        engine::logError("ERROR SCREEN: %.*s", static_cast<int>(errorText_.size()), errorText_.data());
        std::istringstream below(belowText_);
        for (std::string line; std::getline(below, line);) engine::logError("ERROR SCREEN: %s", line.c_str());
    } catch (...) {
        belowText_.clear();
    }
    engine::setExitKey(engine::KEY_ESCAPE);
}

// The error screen, until the window is closed. It is the last line of defence: whatever fails
// in it (memory, say) costs at most the picture of one frame, never the game.
bool FrameLoop::showErrorFrame() noexcept {
    if (engine::windowShouldClose()) return false;
    if (engine::takeDueSteps() == 0) return true;  // nothing new to show yet
    try {
        engine::beginDrawing();
        if (engine::isWindowShown()) {
            drawErrorScreen(errorText_, belowText_.empty() ? reasonText_ : std::string_view(belowText_));
            endFrame();
        }
        engine::endDrawing();
    } catch (...) {
    }
    return true;
}

int FrameLoop::exitStatus() const { return error_ ? kErrorExitStatus : 0; }

int runFrameLoop(const std::function<std::shared_ptr<Scene>()>& makeFirstScene, std::vector<FrameHooks*> hooks) {
    FrameLoop loop(makeFirstScene, std::move(hooks));
    while (loop.runFrame()) {
    }
    return loop.exitStatus();
}

void FrameCaptures::endFrame() noexcept { captures_.takeFrame(); }

const char* describeError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::runtime_error& runtimeError) {
        return runtimeError.what();
    } catch (const char* message) {
        return message;
    } catch (...) {
        return kUnknownError;
    }
}

const char* describeReason(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const engine::EngineError& engineError) {
        return engineError.reason().c_str();
    } catch (...) {
        return "";
    }
}

std::string describeDetails(const std::exception_ptr& error) {
    std::vector<std::string> lines;
    if (const char* reason = describeReason(error); reason[0] != '\0') lines.emplace_back(reason);
    try {
        std::rethrow_exception(error);
    } catch (const tilemap::MapAdvice& advice) {
        lines.insert(lines.end(), advice.advice().begin(), advice.advice().end());
    } catch (...) {
    }
    return joinedLines(lines);
}

void reportStartupError(const engine::EngineError& error) {
    reportStartupFailure(error.reason().empty() ? std::string(error.what())
                                                : std::string(error.what()) + ": " + error.reason());
}

void reportStartupFailure(const std::string& text) {
    const std::string line = "pipwick: " + text;
    std::fprintf(stderr, "%s\n", line.c_str());
#ifndef __EMSCRIPTEN__
    // Started from a desktop's menu, nobody reads stderr: the player gets the line in a box.
    if (::isatty(STDERR_FILENO) == 0) {
        engine::showErrorBox(kStartupFailureTitle, joinedLines(wrapToColumns(line, kStartupFailureColumns)));
    }
#endif
}

namespace {

// As many lines as fit above the bottom margin.
std::size_t errorScreenLines() {
    const int room = engine::screenHeight() - 2 * kErrorScreenMargin - kErrorScreenFontSize;
    return room < 0 ? 1 : static_cast<std::size_t>(room / kErrorScreenLineHeight + 1);
}

}  // namespace

// Each line wrapped within the frame's margins; the first line stays where it always was. Only
// the lines the screen holds are wrapped and drawn, the last of them saying what was cut, so that
// however long the text, a frame costs what a screenful of it costs.
void drawErrorScreen(std::string_view message, std::string_view reason) {
    engine::clearBackground(engine::BLACK);
    const float width = static_cast<float>(engine::screenWidth() - 2 * kErrorScreenMargin);
    const WrappedText shown = wrapTextWithin(message, reason, kErrorScreenFontSize, width, errorScreenLines());
    int y = kErrorScreenMargin;
    for (const std::string& line : shown.lines) {
        engine::drawText(line, kErrorScreenMargin, y, kErrorScreenFontSize, engine::RED);
        y += kErrorScreenLineHeight;
    }
}
