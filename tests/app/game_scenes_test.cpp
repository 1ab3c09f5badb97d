// The game's scene wiring: play opens on the menu, back from any scene leads to a new menu, and the
// menu leads into the level and out of the game by the keyboard and by a gamepad.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/FrameLoop.hpp"
#include "app/GameScenes.hpp"
#include "core/BackScene.hpp"
#include "core/Scene.hpp"
#include "engine/engine.hpp"
#include "scenes/MainMenuScene.hpp"
#include "scenes/PipwickScene.hpp"
#include "support/sdl_events.hpp"
#include "support/virtual_gamepad.hpp"

namespace {

TEST(GameScenesTest, PlayOpensOnTheMenuAndBackLeadsToANewMenuEachTime) {
    engine::Window window{1600, 900, "game scenes"};
    registerGameScenes();
    EXPECT_NE(std::dynamic_pointer_cast<MainMenuScene>(makeFirstScene()), nullptr);

    Scene level;
    level.onBack();
    const auto first = level.update();
    level.onBack();
    const auto second = level.update();
    EXPECT_NE(std::dynamic_pointer_cast<MainMenuScene>(first), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<MainMenuScene>(second), nullptr);
    EXPECT_NE(first, second);
    setBackSceneFactory(nullptr);
}

// A player who does one thing after each step of the game's own loop, and notes which scene
// each step left current. Should the game outlast the script, the player closes the window.
class ScriptedPlayer final : public FrameHooks {
public:
    explicit ScriptedPlayer(std::vector<std::function<void()>> script) : script_(std::move(script)) {}

    void afterUpdate(Scene& current) override {
        const char* now = dynamic_cast<MainMenuScene*>(&current)  ? "menu"
                          : dynamic_cast<PipwickScene*>(&current) ? "level"
                                                                  : "?";
        if (scenes.empty() || scenes.back() != now) scenes.push_back(now);
        if (next_ < script_.size()) {
            script_[next_++]();
        } else if (!outlasted && !current.shouldQuit()) {
            outlasted = true;
            testing_support::pushQuit();
        }
    }

    std::vector<std::string> scenes;  // each scene in turn, as the steps found it
    bool outlasted = false;           // the script ran out before the game ended

private:
    std::vector<std::function<void()>> script_;
    std::size_t next_ = 0;
};

// A key tapped within one step.
std::function<void()> tap(SDL_Scancode key) {
    return [key] {
        testing_support::pushKey(key, true);
        testing_support::pushKey(key, false);
    };
}

// Into the level and back out, then out of the game, through the loop as the game runs it; each
// input is given one step to itself, and the level a few to load.
TEST(GameScenesTest, TheMenuStartsTheGameAndQuitsItByTheKeyboardAndByAGamepad) {
    using testing_support::VirtualGamepad;
    using Script = std::vector<std::function<void()>>;
    const auto wait = [] {};
    // A pad button held for one step, let go in the next.
    const auto push = [](VirtualGamepad& pad, SDL_GameControllerButton button, Script& script) {
        script.push_back([&pad, button] { pad.set(button, true); });
        script.push_back([&pad, button] { pad.set(button, false); });
    };
    struct Case {
        const char* how;
        std::function<Script(VirtualGamepad&)> script;
    };
    const Case cases[] = {
        {"Return starts, Escape leads back, Down Down Return quits",
         [&](VirtualGamepad&) {
             return Script{tap(SDL_SCANCODE_RETURN),
                           wait,
                           wait,
                           tap(SDL_SCANCODE_ESCAPE),
                           wait,
                           tap(SDL_SCANCODE_DOWN),
                           tap(SDL_SCANCODE_DOWN),
                           tap(SDL_SCANCODE_RETURN)};
         }},
        {"S W Space starts, Escape leads back, S S Space quits",
         [&](VirtualGamepad&) {
             return Script{tap(SDL_SCANCODE_S),
                           tap(SDL_SCANCODE_W),
                           tap(SDL_SCANCODE_SPACE),
                           wait,
                           wait,
                           tap(SDL_SCANCODE_ESCAPE),
                           wait,
                           tap(SDL_SCANCODE_S),
                           tap(SDL_SCANCODE_S),
                           tap(SDL_SCANCODE_SPACE)};
         }},
        {"the pad's south button starts, Escape leads back, D-pad down twice and south quits",
         [&](VirtualGamepad& pad) {
             Script script;
             push(pad, SDL_CONTROLLER_BUTTON_A, script);
             script.insert(script.end(), {wait, wait, tap(SDL_SCANCODE_ESCAPE), wait});
             push(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, script);
             push(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, script);
             push(pad, SDL_CONTROLLER_BUTTON_A, script);
             return script;
         }},
    };
    engine::AudioDevice audio;
    registerGameScenes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        engine::Window window{1600, 900, "menu keys"};
        VirtualGamepad pad;
        ASSERT_TRUE(pad.attached()) << SDL_GetError();
        ScriptedPlayer player(c.script(pad));
        EXPECT_EQ(runFrameLoop(makeFirstScene, {&player}), 0);
        EXPECT_EQ(player.scenes, (std::vector<std::string>{"menu", "level", "menu"}));
        EXPECT_FALSE(player.outlasted) << "the menu did not quit";
    }
    setBackSceneFactory(nullptr);
}

}  // namespace
