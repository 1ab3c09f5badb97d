// The frame loop's order of calls, its scene switch and its three error handlers.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/FrameLoop.hpp"
#include "core/Scene.hpp"
#include "engine/engine.hpp"
#include "support/sdl_events.hpp"

namespace {

using Log = std::vector<std::string>;

// A scene that writes every call it gets into a shared log. It hands over to `next`
// in its first update, and asks to quit from its `quitAfterUpdates`-th update on.
struct RecordingScene : Scene {
    std::string name;
    Log& log;
    std::shared_ptr<Scene> next;
    int quitAfterUpdates = 1;
    int updates = 0;

    RecordingScene(std::string n, Log& l) : name(std::move(n)), log(l) {}
    ~RecordingScene() override { log.push_back(name + ":destroyed"); }

    void note(const char* what) { log.push_back(name + ":" + what); }
    void onUp() override { note("up"); }
    void onIdle() override { note("idle"); }
    void onBack() override { note("back"); }
    void init() override { note("init"); }
    void start() override { note("start"); }
    std::shared_ptr<Scene> update() override {
        note("update");
        ++updates;
        return std::exchange(next, nullptr);
    }
    bool shouldQuit() override {
        note("shouldQuit");
        return updates >= quitAfterUpdates;
    }
    void draw() override { note("draw"); }
};

class FrameLoopTest : public ::testing::Test {
protected:
    engine::Window window{640, 360, "frame loop"};
};

TEST_F(FrameLoopTest, SwitchSetsUpTheNewSceneBeforeTheOldOneGoes) {
    Log log;
    runFrameLoop([&log] {
        auto first = std::make_shared<RecordingScene>("A", log);
        auto second = std::make_shared<RecordingScene>("B", log);
        second->quitAfterUpdates = 1;
        first->next = second;
        first->quitAfterUpdates = 99;
        return first;
    });
    const Log expected = {
        "A:init", "A:start",
        // frame 1: A gets the commands and the update, B takes over and is drawn un-updated
        "A:idle", "A:update", "B:init", "B:start", "A:destroyed", "B:shouldQuit", "B:draw",
        // frame 2: B's own first frame; it asks to quit, and is still drawn
        "B:idle", "B:update", "B:shouldQuit", "B:draw",
        "B:destroyed",
    };
    EXPECT_EQ(log, expected);
}

TEST_F(FrameLoopTest, WindowCloseEndsTheLoopAfterTheFrameIsDrawn) {
    Log log;
    testing_support::pushQuit();
    testing_support::nextFrame();
    runFrameLoop([&log] {
        auto scene = std::make_shared<RecordingScene>("A", log);
        scene->quitAfterUpdates = 99;
        return scene;
    });
    // The close request short-cuts the scene's own quit question.
    EXPECT_EQ(log, (Log{"A:init", "A:start", "A:idle", "A:update", "A:draw", "A:destroyed"}));
}

// The engine's one window, found as any SDL program could find it: by trying window ids.
SDL_Window* theOpenWindow() {
    constexpr Uint32 kIdsTried = 10000;
    for (Uint32 id = 1; id < kIdsTried; ++id) {
        if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
    }
    return nullptr;
}

TEST_F(FrameLoopTest, HiddenWindowKeepsUpdatingWithoutDrawing) {
    Log log;
    ASSERT_NE(theOpenWindow(), nullptr);
    SDL_HideWindow(theOpenWindow());
    runFrameLoop([&log] {
        auto scene = std::make_shared<RecordingScene>("A", log);
        scene->quitAfterUpdates = 3;
        return scene;
    });
    EXPECT_EQ(std::count(log.begin(), log.end(), "A:update"), 3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A:draw"), 0);
}

// A scene whose first update stalls for longer than a handful of steps, with Escape pressed
// meanwhile, as a frame held up by a slow disk or a dragged window.
struct StallingScene : RecordingScene {
    using RecordingScene::RecordingScene;
    std::shared_ptr<Scene> update() override {
        if (updates == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            testing_support::pushKey(SDL_SCANCODE_ESCAPE, true);
        }
        return RecordingScene::update();
    }
};

// The frame after a stall runs the steps that came due, at most five, each with the input as it
// is then; a key pressed during the stall counts once, in the first of them.
TEST_F(FrameLoopTest, AFrameAfterAStallRunsAHandfulOfStepsEachWithItsInput) {
    Log log;
    runFrameLoop([&log] {
        auto scene = std::make_shared<StallingScene>("A", log);
        scene->quitAfterUpdates = 6;
        return scene;
    });
    testing_support::pushKey(SDL_SCANCODE_ESCAPE, false);
    testing_support::nextFrame();
    Log expected = {"A:init", "A:start", "A:idle", "A:update", "A:shouldQuit",
                    "A:draw", "A:idle",  "A:back", "A:update", "A:shouldQuit"};
    for (int step = 2; step <= 5; ++step) expected.insert(expected.end(), {"A:idle", "A:update", "A:shouldQuit"});
    expected.insert(expected.end(), {"A:draw", "A:destroyed"});
    EXPECT_EQ(log, expected);
}

// A scene that takes as long to set up as a dozen steps, as a level reading its map does.
struct SlowLoadingScene : RecordingScene {
    using RecordingScene::RecordingScene;
    void init() override {
        RecordingScene::init();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
};

// The time a new scene takes to load is not played: it starts with one step a frame, instead of
// a handful at once in the frame after its load.
TEST_F(FrameLoopTest, ANewSceneDoesNotCatchUpTheStepsOfItsLoading) {
    Log log;
    runFrameLoop([&log] {
        auto first = std::make_shared<RecordingScene>("A", log);
        auto second = std::make_shared<SlowLoadingScene>("B", log);
        second->quitAfterUpdates = 5;
        first->next = second;
        first->quitAfterUpdates = 99;
        return first;
    });
    // Caught up, all five of B's updates would come in the one frame after its load.
    EXPECT_GE(std::count(log.begin(), log.end(), "B:draw"), 4);
}

struct ErrorCase {
    const char* name;
    void (*raise)();
    std::string text;
    std::string reason = "";  // the error screen's second line
};

TEST(DescribeErrorTest, EachKindOfFailureHasItsText) {
    const std::vector<ErrorCase> cases = {
        {"runtime error", [] { throw std::runtime_error("Failed to load tile-map x. Error: y"); },
         "Failed to load tile-map x. Error: y"},
        {"engine error", [] { throw engine::EngineError("Failed to load Texture from file: a.png"); },
         "Failed to load Texture from file: a.png"},
        {"engine error with its reason",
         [] { throw engine::EngineError("Failed to load Texture from file: a.png", "Unsupported image format"); },
         "Failed to load Texture from file: a.png", "Unsupported image format"},
        {"bare C string", [] { throw "not a base64 digit"; }, "not a base64 digit"},
        {"logic error", [] { throw std::out_of_range("index"); }, "An unknown error occurred."},
        {"bad alloc", [] { throw std::bad_alloc(); }, "An unknown error occurred."},
        {"not an exception", [] { throw 42; }, "An unknown error occurred."},
    };
    for (const auto& c : cases) {
        std::exception_ptr error;
        try {
            c.raise();
        } catch (...) {
            error = std::current_exception();
        }
        EXPECT_EQ(std::string(describeError(error)), c.text) << c.name;
        EXPECT_EQ(std::string(describeReason(error)), c.reason) << c.name;
    }
}

// A scene that fails in its update. When it is destroyed it says so and closes the
// window: if the error screen came up before the scene was released, it would never end.
struct FailingScene : Scene {
    std::shared_ptr<Scene> update() override { throw std::runtime_error("broken level"); }
    ~FailingScene() override {
        std::fputs("failing scene released\n", stderr);
        testing_support::pushQuit();
    }
};

TEST(FrameLoopDeathTest, AFailureReleasesTheScenesThenShowsTheErrorScreenAndExitsWithOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int status = 0;
            {
                engine::Window window(640, 360, "error");
                status = runFrameLoop([] { return std::make_shared<FailingScene>(); });
            }
            std::exit(status);
        },
        ::testing::ExitedWithCode(1), "failing scene released");
}

}  // namespace
