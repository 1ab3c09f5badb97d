// Pipwick in a web page: the browser calls the game once per display refresh, since a page has
// to hand control back after every frame to get it drawn, and the page says when the game ends.
#include <emscripten.h>

#include <cstdlib>
#include <memory>

#include "app/FrameLoop.hpp"
#include "app/GameScenes.hpp"
#include "app/GameWindow.hpp"
#include "app/detail/LevelLab.hpp"
#include "engine/engine.hpp"

namespace {

// Everything the game holds while it runs; it outlives main(), which the page does not wait for.
struct Game {
    engine::Window window{kWindowWidth, kWindowHeight, kWindowTitle};
    engine::AudioDevice audio;
    FrameCaptures captures;
    FrameLoop loop{makeFirstScene, {&levelLabLevel(), &captures}};
};

std::unique_ptr<Game> game;

bool firstFrameShown = false;

void announceFirstFrame() {
    firstFrameShown = true;
    EM_ASM(if (Module.firstFrameShown) Module.firstFrameShown(););
}

// Every refresh of the display, whatever its rate: the frame loop runs the steps of 1/60 s that
// have come due by then, so the game keeps its speed at 45 Hz as at 144 Hz, and passes over a
// refresh that comes before the next step is due.
void runBrowserFrame() {
    const bool playing = game->loop.runFrame();
    if (!firstFrameShown) announceFirstFrame();
    if (playing) return;
    // The loop stops, the window and the audio device close, and then the page's onExit takes
    // over with the status: main() returned long ago, so only exit() can hand it to the page.
    const int status = game->loop.exitStatus();
    emscripten_cancel_main_loop();
    game.reset();
    std::exit(status);
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
    try {
        game = std::make_unique<Game>();
        registerGameScenes();
    } catch (const engine::EngineError& error) {
        reportStartupError(error);
        return 1;
    }
    // Frames follow the browser's display refresh; main() itself returns to the page now.
    emscripten_set_main_loop(runBrowserFrame, 0, true);
    return 0;
}
