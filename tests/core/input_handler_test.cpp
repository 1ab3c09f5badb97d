// Keys and gamepad buttons held in a frame turn into the commands of that frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/InputHandler.hpp"
#include "engine/engine.hpp"
#include "recording_listener.hpp"
#include "support/sdl_events.hpp"
#include "support/virtual_gamepad.hpp"

using testing_support::nextFrame;
using testing_support::pushKey;
using testing_support::VirtualGamepad;

namespace {

// The window is declared before the handler, so it is constructed first and destroyed last.
// GoogleTest builds a new fixture for each test, so no handler state passes from one test to
// another.
class InputHandlerTest : public ::testing::Test {
protected:
    engine::Window window{320, 200, "input"};
    InputHandler input;

    // Holds `keys` down for one frame and returns the commands that frame delivers.
    std::vector<std::string> commandsWhileHolding(const std::vector<SDL_Scancode>& keys) {
        // The key events have to be queued before nextFrame() for the handler to find the keys
        // held in that frame.
        for (SDL_Scancode key : keys) pushKey(key, true);
        nextFrame();
        RecordingListener listener;
        input.handleInput(listener);
        // Releasing the keys and running one more frame keeps a table row from leaking into the
        // next: an Up key left held would win over the Down of a later row.
        for (SDL_Scancode key : keys) pushKey(key, false);
        nextFrame();
        return listener.log;
    }
};

// The commands are listed in the order of delivery, and the whole list is compared, so an extra or
// misplaced command fails as well as a missing one.
struct HeldKeysCase {
    const char* name;
    std::vector<SDL_Scancode> keys;
    std::vector<std::string> commands;
};

// The rows fix these rules: the vertical command comes before the horizontal one, up beats down,
// right beats left, and idle is sent only when there is no direction. Action comes last and does
// not count as a direction, so space alone gives idle and then action.
TEST_F(InputHandlerTest, HeldKeysGiveTheCommandsOfTheTable) {
    const std::vector<HeldKeysCase> cases = {
        {"nothing held", {}, {"idle"}},
        {"up arrow", {SDL_SCANCODE_UP}, {"up"}},
        {"W", {SDL_SCANCODE_W}, {"up"}},
        {"down arrow", {SDL_SCANCODE_DOWN}, {"down"}},
        {"S", {SDL_SCANCODE_S}, {"down"}},
        {"right arrow", {SDL_SCANCODE_RIGHT}, {"right"}},
        {"D", {SDL_SCANCODE_D}, {"right"}},
        {"left arrow", {SDL_SCANCODE_LEFT}, {"left"}},
        {"A", {SDL_SCANCODE_A}, {"left"}},
        {"up wins over down", {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}, {"up"}},
        {"right wins over left", {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}, {"right"}},
        {"up and right, no idle", {SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT}, {"up", "right"}},
        {"down and left", {SDL_SCANCODE_S, SDL_SCANCODE_A}, {"down", "left"}},
        {"space alone is idle then action", {SDL_SCANCODE_SPACE}, {"idle", "action"}},
        {"enter is action", {SDL_SCANCODE_RETURN}, {"idle", "action"}},
        {"walking with action", {SDL_SCANCODE_D, SDL_SCANCODE_SPACE}, {"right", "action"}},
        {"other keys do nothing", {SDL_SCANCODE_Q, SDL_SCANCODE_F1}, {"idle"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commandsWhileHolding(c.keys), c.commands) << c.name;
    }
}

// The key goes down once and no repeat events are pushed, so the action in each of the five frames
// must come from the key being held, not from a new press.
TEST_F(InputHandlerTest, HoldingSpaceRepeatsActionEveryFrame) {
    pushKey(SDL_SCANCODE_SPACE, true);
    for (int frame = 0; frame < 5; ++frame) {
        nextFrame();
        RecordingListener listener;
        input.handleInput(listener);
        EXPECT_EQ(listener.log, (std::vector<std::string>{"idle", "action"})) << "frame " << frame;
    }
}

// Back follows the press and not the held state, unlike action: 30 frames of holding count as one.
TEST_F(InputHandlerTest, EscapeHeldGivesOneBackPerPress) {
    int backs = 0;
    pushKey(SDL_SCANCODE_ESCAPE, true);
    for (int frame = 0; frame < 30; ++frame) {
        // Frame 0 has the real press; the other 29 frames each bring a repeat event, which must
        // not count as a new press.
        if (frame > 0) pushKey(SDL_SCANCODE_ESCAPE, true, /*repeat=*/true);  // the OS's key repeat
        nextFrame();
        RecordingListener listener;
        input.handleInput(listener);
        for (const auto& command : listener.log) backs += command == "back";
    }
    EXPECT_EQ(backs, 1);

    // Release and press are queued within the same frame, so the key is down at the end of both
    // frames. The new press must still give a back, sent after idle.
    pushKey(SDL_SCANCODE_ESCAPE, false);
    pushKey(SDL_SCANCODE_ESCAPE, true);
    nextFrame();
    RecordingListener listener;
    input.handleInput(listener);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"idle", "back"}));
}

TEST_F(InputHandlerTest, EscapeNeverClosesTheWindowWithoutAnExitKey) {
    engine::setExitKey(0);
    pushKey(SDL_SCANCODE_ESCAPE, true);
    nextFrame();
    EXPECT_FALSE(engine::windowShouldClose());
    pushKey(SDL_SCANCODE_ESCAPE, false);
    nextFrame();
}

// Needs no name field, since SDL's own name for the button labels a failure.
struct PadCase {
    SDL_GameControllerButton button;
    std::vector<std::string> commands;
};

// Uses the handler's default gamepad index. The A button is in the table to show that a button
// without a command leaves just idle.
TEST_F(InputHandlerTest, GamepadZeroButtonsGiveCommands) {
    VirtualGamepad pad;
    // Stops the test here, with SDL's reason, as every row would otherwise fail for want of a pad.
    ASSERT_TRUE(pad.attached()) << SDL_GetError();
    // Gives the engine a frame to notice the new pad before any button is pressed.
    nextFrame();
    const std::vector<PadCase> cases = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, {"up"}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {"down"}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {"right"}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {"left"}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {"idle", "action"}},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {"idle", "action"}},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, {"idle", "action"}},
        {SDL_CONTROLLER_BUTTON_A, {"idle"}},
    };
    for (const auto& c : cases) {
        pad.set(c.button, true);
        nextFrame();
        RecordingListener listener;
        input.handleInput(listener);
        EXPECT_EQ(listener.log, c.commands) << SDL_GameControllerGetStringForButton(c.button);
        // The button is let go for a frame so that the next row starts with nothing held.
        pad.set(c.button, false);
        nextFrame();
    }
}

TEST_F(InputHandlerTest, OnlyGamepadZeroIsRead) {
    VirtualGamepad pad;
    ASSERT_TRUE(pad.attached()) << SDL_GetError();
    nextFrame();
    // The handler now looks at index 1 while the button is pressed on the pad at index 0, so idle
    // alone shows that it reads just the pad it is set to.
    input.gamepad = 1;  // no second pad is connected
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    nextFrame();
    RecordingListener listener;
    input.handleInput(listener);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"idle"}));
    pad.set(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
}

}  // namespace
