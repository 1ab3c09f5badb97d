// The frame loop: scenes run, switched and drawn one frame at a time; the error screen.
#include "app/FrameLoop.hpp"

#include <cstdlib>
#include <stdexcept>

#include "core/InputHandler.hpp"
#include "core/Scene.hpp"
#include "engine/engine.hpp"

namespace {

constexpr int kTargetFps = 60;
constexpr int kNoExitKey = 0;
constexpr int kErrorScreenFontSize = 20;
constexpr int kErrorScreenMargin = 20;
constexpr int kErrorScreenLineHeight = 30;  // the reason's line sits below the message
constexpr int kErrorExitStatus = 1;
constexpr const char* kUnknownError = "An unknown error occurred.";

// Makes `next` current: it is set up before the old scene is let go.
void switchTo(std::shared_ptr<Scene>& current, std::shared_ptr<Scene> next) {
    next->init();
    next->start();
    current = std::move(next);
}

void runScenes(std::shared_ptr<Scene>& current, std::shared_ptr<Scene>& next,
               const std::function<std::shared_ptr<Scene>()>& makeFirstScene, FrameHooks* hooks) {
    InputHandler input;
    switchTo(current, makeFirstScene());
    engine::setTargetFps(kTargetFps);
    engine::setExitKey(kNoExitKey);  // Escape is the game's back command, not a way out

    bool quit = false;
    while (!quit) {
        input.handleInput(*current);
        next = current->update();
        if (next) switchTo(current, next);
        if (hooks) hooks->afterUpdate(*current);
        quit = engine::windowShouldClose() || current->shouldQuit();

        // A minimized or hidden window shows nothing, so nothing is drawn; play goes on.
        engine::beginDrawing();
        if (engine::isWindowShown()) {
            current->draw();
            if (hooks) hooks->drawOver(*current);
        }
        engine::endDrawing();
        next.reset();
    }
}

}  // namespace

void runFrameLoop(const std::function<std::shared_ptr<Scene>()>& makeFirstScene, FrameHooks* hooks) {
    std::shared_ptr<Scene> current;
    std::shared_ptr<Scene> next;
    try {
        runScenes(current, next, makeFirstScene, hooks);
    } catch (...) {
        // Drop the scenes first, so their textures and sounds are gone before the error
        // screen takes over; the exception itself stays alive while the screen shows it.
        const std::exception_ptr error = std::current_exception();
        next.reset();
        current.reset();
        showErrorScreen(describeError(error), describeReason(error));
    }
}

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

void showErrorScreen(const char* message, const char* reason) {
    const bool hasReason = reason != nullptr && reason[0] != '\0';
    engine::logInfo("ERROR SCREEN: %s", message);
    if (hasReason) engine::logInfo("ERROR SCREEN: %s", reason);
    engine::setExitKey(engine::KEY_ESCAPE);
    while (!engine::windowShouldClose()) {
        engine::beginDrawing();
        drawErrorScreen(message, reason);
        engine::endDrawing();
    }
    std::exit(kErrorExitStatus);
}

void drawErrorScreen(const char* message, const char* reason) {
    engine::clearBackground(engine::BLACK);
    engine::drawText(message, kErrorScreenMargin, kErrorScreenMargin, kErrorScreenFontSize, engine::RED);
    if (reason != nullptr && reason[0] != '\0') {
        engine::drawText(reason, kErrorScreenMargin, kErrorScreenMargin + kErrorScreenLineHeight, kErrorScreenFontSize,
                         engine::RED);
    }
}
