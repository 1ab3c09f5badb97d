// What a frame of the level costs against a frame of the main menu, both drawn headless in this
// one process (SDL's dummy video driver and software renderer, a 1600x900 window, frames not
// paced): the CPU time of this thread per frame, in the menu, in Level 1 standing still, and
// while Pipwick walks to and fro across the middle of the view, always in it; for comparison also
// the level drawn whole every frame, where the engine can keep nothing of the last frame. Rounds
// of all four take turns, and each figure is the lowest of its rounds, since other work on the
// machine only ever adds to it; each says how many of that round's frames drew something, so
// that a figure taken on frames that drew nothing shows as such.
// Headless, presenting costs nothing, so a frame that is kept (the menu's, the level's standing
// still) costs next to nothing and the ratios say little; bench-game compares the same frames
// under Xvfb, where presenting costs what it does on a desktop.
// Runs from the repository root (it reads Data/). Prints figures, never fails.
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/InputHandler.hpp"
#include "core/TrackingCamera2D.hpp"
#include "engine/engine.hpp"
#include "engine/inspection/frame_report.hpp"
#include "scenes/MainMenuScene.hpp"
#include "scenes/PipwickScene.hpp"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kWarmUpFrames = 30;
constexpr int kFramesPerRound = 240;
constexpr int kRounds = 5;
// Pipwick turns round where he reaches these, well inside the 1600 px view.
constexpr float kWalkLeftmost = 400.0f;
constexpr float kWalkRightmost = 1200.0f;
constexpr double kGoalStill = 1.5;
constexpr double kGoalWalking = 2.0;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Holds a key down or lets it go through SDL's event queue, as a keyboard would.
void sendKey(SDL_Scancode key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    SDL_PushEvent(&event);
}

// One frame as the frame loop runs it: input, the scene's update, its drawing, the present.
void runFrame(InputHandler& input, Scene& scene, const std::function<void()>& draw) {
    input.handleInput(scene);
    scene.update();
    engine::beginDrawing();
    draw();
    engine::endDrawing();
}

// One round's figure: CPU milliseconds per frame, and how many of its frames drew something.
struct Round {
    double ms = 1e9;
    int drawnFrames = 0;
};

// One round of `frame(i)`.
Round measureRound(const std::function<void(int)>& frame) {
    for (int i = 0; i < kWarmUpFrames; ++i) frame(i);
    Round round;
    const double start = threadCpuMs();
    for (int i = 0; i < kFramesPerRound; ++i) {
        frame(kWarmUpFrames + i);
        if (engine::inspection::redrawnArea().width > 0) ++round.drawnFrames;
    }
    round.ms = (threadCpuMs() - start) / kFramesPerRound;
    return round;
}

// The lower of two rounds.
Round lower(const Round& a, const Round& b) { return b.ms < a.ms ? b : a; }

// The level as its scene draws it, over a background whose colour changes every frame, so that
// the engine, finding the whole frame changed, draws all of it again.
void drawLevelWhole(PipwickScene& level, int frame) {
    constexpr engine::Color kOtherWhite{244, 245, 245, 255};
    engine::clearBackground(frame % 2 == 0 ? engine::RAYWHITE : kOtherWhite);
    engine::beginMode2D(*level.camera);
    level.tileMap->draw(*level.camera, engine::WHITE);
    for (const auto& actor : level.actors) actor->draw();
    engine::endMode2D();
}

}  // namespace

int main() {
    constexpr int kKeepCallersChoice = 0;
    setenv("SDL_VIDEODRIVER", "dummy", kKeepCallersChoice);
    setenv("SDL_AUDIODRIVER", "dummy", kKeepCallersChoice);
    setenv("SDL_RENDER_DRIVER", "software", kKeepCallersChoice);
    if (!std::filesystem::exists("Data/Level 1.tmj")) {
        std::printf("bench_level_frame: no Data/Level 1.tmj here; run it from the repository root\n");
        return 0;
    }
    engine::Window window(kWidth, kHeight, "level frame");
    engine::AudioDevice audio;
    engine::setTargetFps(0);
    InputHandler input;
    MainMenuScene menu;
    menu.init();
    menu.start();
    PipwickScene level;
    level.init();
    level.start();

    const auto menuFrame = [&](int) { runFrame(input, menu, [&] { menu.draw(); }); };
    const auto stillFrame = [&](int) { runFrame(input, level, [&] { level.draw(); }); };
    const auto wholeFrame = [&](int i) { runFrame(input, level, [&] { drawLevelWhole(level, i); }); };
    // Pipwick walks from wherever he stands, and turns round at either end of his stretch.
    bool walkingRight = level.player->position.x < kWalkRightmost;
    const auto walkingFrame = [&](int) {
        const float x = level.player->position.x;
        if (walkingRight ? x >= kWalkRightmost : x <= kWalkLeftmost) {
            sendKey(walkingRight ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_LEFT, false);
            walkingRight = !walkingRight;
            sendKey(walkingRight ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_LEFT, true);
        }
        runFrame(input, level, [&] { level.draw(); });
    };
    const auto stopWalking = [&] {
        sendKey(SDL_SCANCODE_RIGHT, false);
        sendKey(SDL_SCANCODE_LEFT, false);
        for (int i = 0; i < kWarmUpFrames; ++i) stillFrame(i);
    };
    const auto startWalking = [&] { sendKey(walkingRight ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_LEFT, true); };

    Round menuRound, stillRound, walkingRound, wholeRound;
    stopWalking();
    for (int round = 0; round < kRounds; ++round) {
        menuRound = lower(menuRound, measureRound(menuFrame));
        stillRound = lower(stillRound, measureRound(stillFrame));
        startWalking();
        walkingRound = lower(walkingRound, measureRound(walkingFrame));
        stopWalking();
        wholeRound = lower(wholeRound, measureRound(wholeFrame));
    }
    const double menuMs = menuRound.ms;
    std::printf(
        "level against menu, CPU of the drawing thread per frame (headless, software renderer, %dx%d,\n"
        "unpaced; lowest of %d rounds of %d frames, with how many of them drew something)\n",
        kWidth, kHeight, kRounds, kFramesPerRound);
    std::printf("  main menu:                          %6.3f ms                    (%3d drew)\n", menuMs,
                menuRound.drawnFrames);
    std::printf("  Level 1, standing still:            %6.3f ms = %6.2f x the menu (%3d drew)\n", stillRound.ms,
                stillRound.ms / menuMs, stillRound.drawnFrames);
    std::printf("  Level 1, Pipwick walking:           %6.3f ms = %6.2f x the menu (%3d drew)\n", walkingRound.ms,
                walkingRound.ms / menuMs, walkingRound.drawnFrames);
    std::printf(
        "  Level 1, drawn whole every frame:   %6.3f ms = %6.2f x the menu (%3d drew; nothing of the last "
        "frame kept)\n",
        wholeRound.ms, wholeRound.ms / menuMs, wholeRound.drawnFrames);
    std::printf("  (the goals, at most %.1f x the menu standing still and %.1f x walking, are for frames that are\n"
                "  presented: bench-game measures them under Xvfb)\n", kGoalStill, kGoalWalking);
    return 0;
}
