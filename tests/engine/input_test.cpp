// Keyboard, mouse, gamepads and close requests, fed through SDL's own event queue.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "engine/engine.hpp"
#include "support/sdl_events.hpp"
#include "support/virtual_gamepad.hpp"

namespace {

using namespace testing_support;

// Pushes synthetic SDL events and simulated gamepad changes, then checks what the engine's input
// queries answer. Most tests follow one path: change the input, advance with nextFrame, then ask;
// a change made after that call shows only at the next read, which beginStep also performs for the
// keys. Held state carries over from frame to frame, while presses and mouse releases last for
// one. Tests outside this fixture open their own windows, because they need a new one per case or
// a pad attached beforehand.
class InputTest : public ::testing::Test {
protected:
    // Opened when gtest constructs the fixture, which it does anew for each test, and closed after
    // the test body's locals are gone. Pads created in a body therefore attach to an open window
    // and detach before it closes.
    engine::Window window{320, 240, "input test"};
};

TEST_F(InputTest, KeyIsDownWhileHeldButPressedOnlyInTheFrameItWentDown) {
    pushKey(SDL_SCANCODE_W, true);
    nextFrame();
    EXPECT_TRUE(engine::isKeyDown(engine::KEY_W));
    EXPECT_TRUE(engine::isKeyPressed(engine::KEY_W));

    // Nothing is pushed before this frame, so held has to persist from the earlier event while
    // pressed has to lapse by itself.
    nextFrame();
    EXPECT_TRUE(engine::isKeyDown(engine::KEY_W));
    EXPECT_FALSE(engine::isKeyPressed(engine::KEY_W));

    pushKey(SDL_SCANCODE_W, false);
    nextFrame();
    EXPECT_FALSE(engine::isKeyDown(engine::KEY_W));
    EXPECT_FALSE(engine::isKeyPressed(engine::KEY_W));
}

// Both edges are read in a single frame, and the key is already up at its end. Comparing held
// state between two frames would miss the tap, so the press has to be taken from the event itself.
TEST_F(InputTest, TapWithinOneFrameCountsAsPressedButNotHeld) {
    pushKey(SDL_SCANCODE_SPACE, true);
    pushKey(SDL_SCANCODE_SPACE, false);
    nextFrame();
    EXPECT_TRUE(engine::isKeyPressed(engine::KEY_SPACE));
    EXPECT_FALSE(engine::isKeyDown(engine::KEY_SPACE));
}

TEST_F(InputTest, EscapeHeldForManyFramesIsPressedOnce) {
    // With Escape as the exit key, the press would ask the window to close and the last check
    // would fail.
    engine::setExitKey(engine::KEY_NULL);
    constexpr int kHeldFrames = 90;
    int framesPressed = 0;
    int framesDown = 0;
    pushKey(SDL_SCANCODE_ESCAPE, true);
    for (int frame = 0; frame < kHeldFrames; ++frame) {
        // Frame 0 reads the real press pushed before the loop; the other 89 frames each get a
        // key-down marked as a repeat. Counting repeats as presses would give 90 instead of 1.
        if (frame > 0) pushKey(SDL_SCANCODE_ESCAPE, true, /*repeat=*/true);
        nextFrame();
        framesPressed += engine::isKeyPressed(engine::KEY_ESCAPE) ? 1 : 0;
        framesDown += engine::isKeyDown(engine::KEY_ESCAPE) ? 1 : 0;
    }
    EXPECT_EQ(framesPressed, 1);
    EXPECT_EQ(framesDown, kHeldFrames);
    EXPECT_FALSE(engine::windowShouldClose());
}

// A frame of several steps reads the keys before each: a press counts in the first step after it
// (a key pressed between two steps in the second), while the frame as a whole still has it.
TEST_F(InputTest, AKeyPressCountsInOneStepOfTheFrameAndInTheFrame) {
    engine::setExitKey(engine::KEY_NULL);
    pushKey(SDL_SCANCODE_ESCAPE, true);
    nextFrame();
    // The press was already read by nextFrame, so the first step has to hand it on rather than
    // clear it.
    engine::beginStep();
    EXPECT_TRUE(engine::isKeyPressed(engine::KEY_ESCAPE)) << "the press read at the frame's end, in its first step";
    pushKey(SDL_SCANCODE_SPACE, true);
    // Space was pushed after the first step began and no nextFrame has run since, so this call has
    // to read the queue itself.
    engine::beginStep();
    EXPECT_FALSE(engine::isKeyPressed(engine::KEY_ESCAPE)) << "the second step";
    EXPECT_TRUE(engine::isKeyPressed(engine::KEY_SPACE)) << "pressed between the steps";
    EXPECT_TRUE(engine::isKeyDown(engine::KEY_ESCAPE));
    // With no new event, the step's own presses run out. The frame still remembers both: Escape
    // from before its first step and Space from between two steps.
    engine::beginStep();
    EXPECT_FALSE(engine::isKeyPressed(engine::KEY_SPACE));
    EXPECT_TRUE(engine::isKeyPressedInFrame(engine::KEY_ESCAPE));
    EXPECT_TRUE(engine::isKeyPressedInFrame(engine::KEY_SPACE));

    pushKey(SDL_SCANCODE_ESCAPE, false);
    pushKey(SDL_SCANCODE_SPACE, false);
    // A new frame drops the presses remembered for the old one.
    nextFrame();
    EXPECT_FALSE(engine::isKeyPressedInFrame(engine::KEY_ESCAPE));
    EXPECT_FALSE(engine::isKeyDown(engine::KEY_SPACE));
}

struct KeyCase {
    int key;
    SDL_Scancode scancode;
};

// Every entry is held in turn while all 14 are asked, giving 196 checks, so a key added here is
// also tested against all the others. The two control keys are separate entries and must not
// answer for each other.
constexpr std::array kGameKeys{
    KeyCase{engine::KEY_W, SDL_SCANCODE_W},         KeyCase{engine::KEY_A, SDL_SCANCODE_A},
    KeyCase{engine::KEY_S, SDL_SCANCODE_S},         KeyCase{engine::KEY_D, SDL_SCANCODE_D},
    KeyCase{engine::KEY_UP, SDL_SCANCODE_UP},       KeyCase{engine::KEY_DOWN, SDL_SCANCODE_DOWN},
    KeyCase{engine::KEY_LEFT, SDL_SCANCODE_LEFT},   KeyCase{engine::KEY_RIGHT, SDL_SCANCODE_RIGHT},
    KeyCase{engine::KEY_SPACE, SDL_SCANCODE_SPACE}, KeyCase{engine::KEY_ENTER, SDL_SCANCODE_RETURN},
    KeyCase{engine::KEY_ESCAPE, SDL_SCANCODE_ESCAPE}, KeyCase{engine::KEY_F12, SDL_SCANCODE_F12},
    KeyCase{engine::KEY_LEFT_CONTROL, SDL_SCANCODE_LCTRL},
    KeyCase{engine::KEY_RIGHT_CONTROL, SDL_SCANCODE_RCTRL},
};

// Each physical key answers to its own code and to no other code the game reads.
TEST_F(InputTest, EachKeyCodeReadsItsOwnScancode) {
    engine::setExitKey(engine::KEY_NULL);
    for (const KeyCase& held : kGameKeys) {
        pushKey(held.scancode, true);
        nextFrame();
        for (const KeyCase& asked : kGameKeys) {
            EXPECT_EQ(engine::isKeyDown(asked.key), asked.key == held.key)
                << "holding " << SDL_GetScancodeName(held.scancode) << ", asking code " << asked.key;
        }
        // The key has to be up before the next one is held, or its code would still answer down
        // and fail the comparison.
        pushKey(held.scancode, false);
        nextFrame();
    }
}

TEST_F(InputTest, UnknownKeyCodesAreNeverDown) {
    // A real key is held while codes outside the known ones are asked: zero, a negative one and
    // one far too large. Each must answer false.
    pushKey(SDL_SCANCODE_W, true);
    nextFrame();
    EXPECT_FALSE(engine::isKeyDown(engine::KEY_NULL));
    EXPECT_FALSE(engine::isKeyDown(-1));
    EXPECT_FALSE(engine::isKeyPressed(100000));
}

TEST_F(InputTest, MouseReleaseIsReportedOnceWhereTheButtonWentUp) {
    pushMouseMotion(100, 50);
    pushMouseButton(100, 50, true);
    nextFrame();
    EXPECT_TRUE(engine::isMouseLeftDown());
    EXPECT_TRUE(engine::mouseReleases().empty());
    EXPECT_EQ(engine::mousePosition(), (engine::Vector2{100, 50}));

    // No motion event goes with this release, so the pointer's move from (100, 50) to (120, 60)
    // has to come from the button event.
    pushMouseButton(120, 60, false);
    nextFrame();
    EXPECT_FALSE(engine::isMouseLeftDown());
    EXPECT_EQ(engine::mouseReleases().size(), 1u);
    EXPECT_EQ(engine::mousePosition(), (engine::Vector2{120, 60}));

    nextFrame();
    EXPECT_TRUE(engine::mouseReleases().empty());
}

// Every release of a frame keeps where it was, wherever the pointer went after.
TEST_F(InputTest, ReleasesKeepWhereTheyWereWithinOneFrame) {
    // The press gets a frame of its own, so the next frame opens with the button held and can
    // begin with a release.
    pushMouseButton(10, 20, true);
    nextFrame();
    EXPECT_TRUE(engine::mouseReleases().empty());

    // Release, press, release and a move fall in one frame. The list must hold (30, 40) then (70,
    // 80), in that order, while the pointer ends at (200, 200).
    pushMouseButton(30, 40, false);
    pushMouseButton(50, 60, true);
    pushMouseButton(70, 80, false);
    pushMouseMotion(200, 200);
    nextFrame();
    const auto releases = engine::mouseReleases();
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_EQ(releases[0], (engine::Vector2{30, 40}));
    EXPECT_EQ(releases[1], (engine::Vector2{70, 80}));
    EXPECT_EQ(engine::mousePosition(), (engine::Vector2{200, 200}));

    nextFrame();
    EXPECT_TRUE(engine::mouseReleases().empty());
}

void pushWindowClose() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    // The event is addressed to the window with keyboard focus, so one must be open and focused
    // when this is called.
    event.window.windowID = SDL_GetWindowID(SDL_GetKeyboardFocus());
    SDL_PushEvent(&event);
}

// Each case opens a window of its own: a close request, once made, stays made.
TEST(CloseRequest, CloseButtonAndQuitEventBothAskToClose) {
    for (auto pushCloseRequest : {pushWindowClose, pushQuit}) {
        engine::Window window{320, 240, "close test"};
        engine::setExitKey(engine::KEY_NULL);
        nextFrame();
        EXPECT_FALSE(engine::windowShouldClose());
        pushCloseRequest();
        nextFrame();
        EXPECT_TRUE(engine::windowShouldClose());
    }
}

struct ExitKeyCase {
    int exitKey;
    SDL_Scancode pushed;
    bool closes;
};

TEST(CloseRequest, OnlyTheExitKeyClosesAndZeroMeansNone) {
    constexpr std::array kCases{
        ExitKeyCase{engine::KEY_NULL, SDL_SCANCODE_ESCAPE, false},
        ExitKeyCase{engine::KEY_ESCAPE, SDL_SCANCODE_ESCAPE, true},
        ExitKeyCase{engine::KEY_ESCAPE, SDL_SCANCODE_W, false},
        ExitKeyCase{engine::KEY_W, SDL_SCANCODE_W, true},
    };
    for (const ExitKeyCase& c : kCases) {
        // The third case expects no close request straight after the second has made one, so
        // sharing a window would break it.
        engine::Window window{320, 240, "exit key test"};
        engine::setExitKey(c.exitKey);
        pushKey(c.pushed, true);
        nextFrame();
        EXPECT_EQ(engine::windowShouldClose(), c.closes)
            << "exit key " << c.exitKey << ", pushed " << SDL_GetScancodeName(c.pushed);
    }
}

struct ButtonCase {
    int button;
    SDL_GameControllerButton sdlButton;
};

// Pairs each engine button code with the SDL button expected to drive it; the gamepad tests hold
// and ask in these terms.
constexpr std::array kGameButtons{
    ButtonCase{engine::GAMEPAD_BUTTON_LEFT_FACE_UP, SDL_CONTROLLER_BUTTON_DPAD_UP},
    ButtonCase{engine::GAMEPAD_BUTTON_LEFT_FACE_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    ButtonCase{engine::GAMEPAD_BUTTON_LEFT_FACE_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    ButtonCase{engine::GAMEPAD_BUTTON_LEFT_FACE_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    ButtonCase{engine::GAMEPAD_BUTTON_RIGHT_FACE_DOWN, SDL_CONTROLLER_BUTTON_A},
    ButtonCase{engine::GAMEPAD_BUTTON_LEFT_TRIGGER_1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    ButtonCase{engine::GAMEPAD_BUTTON_RIGHT_TRIGGER_1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    ButtonCase{engine::GAMEPAD_BUTTON_LEFT_THUMB, SDL_CONTROLLER_BUTTON_LEFTSTICK},
};

TEST_F(InputTest, MissingGamepadAnswersFalse) {
    EXPECT_FALSE(engine::isGamepadAvailable(0));
    for (const ButtonCase& c : kGameButtons) EXPECT_FALSE(engine::isGamepadButtonDown(0, c.button));
    EXPECT_FALSE(engine::isGamepadButtonDown(-1, engine::GAMEPAD_BUTTON_LEFT_FACE_UP));
}

TEST_F(InputTest, EachGameButtonReadsItsControllerButtonOnTheFirstGamepadOnlyAndIsPressedOnce) {
    VirtualGamepad first;
    VirtualGamepad second;
    ASSERT_TRUE(first.attached() && second.attached()) << SDL_GetError();
    // The pads were attached after the window opened, so a frame passes before their slots are
    // asked about.
    nextFrame();
    ASSERT_TRUE(engine::isGamepadAvailable(0));
    ASSERT_TRUE(engine::isGamepadAvailable(1));

    for (const ButtonCase& held : kGameButtons) {
        first.set(held.sdlButton, true);
        nextFrame();
        for (const ButtonCase& asked : kGameButtons) {
            EXPECT_EQ(engine::isGamepadButtonDown(0, asked.button), asked.button == held.button)
                << "holding " << SDL_GameControllerGetStringForButton(held.sdlButton)
                << ", asking button " << asked.button;
            // The second pad is never touched. A true answer here would mean the two slots share
            // state.
            EXPECT_FALSE(engine::isGamepadButtonDown(1, asked.button));
            EXPECT_EQ(engine::isGamepadButtonPressed(0, asked.button), asked.button == held.button);
            EXPECT_FALSE(engine::isGamepadButtonPressed(1, asked.button));
        }
        // The button stays held through a second frame, which separates down from pressed.
        nextFrame();
        EXPECT_TRUE(engine::isGamepadButtonDown(0, held.button));
        EXPECT_FALSE(engine::isGamepadButtonPressed(0, held.button)) << "pressed only in the frame it went down";
        first.set(held.sdlButton, false);
        nextFrame();
    }
    EXPECT_FALSE(engine::isGamepadButtonDown(0, 0)) << "button 0 is not one the game reads";
}

TEST_F(InputTest, UnpluggedGamepadStopsAnsweringAndItsSlotIsReused) {
    auto pad = std::make_unique<VirtualGamepad>();
    ASSERT_TRUE(pad->attached()) << SDL_GetError();
    pad->set(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    nextFrame();
    EXPECT_TRUE(engine::isGamepadButtonDown(0, engine::GAMEPAD_BUTTON_LEFT_FACE_UP));

    // The pad goes away with its button still held and no release set, so the slot has to stop
    // answering because the pad is gone.
    pad.reset();
    nextFrame();
    EXPECT_FALSE(engine::isGamepadAvailable(0));
    EXPECT_FALSE(engine::isGamepadButtonDown(0, engine::GAMEPAD_BUTTON_LEFT_FACE_UP));

    VirtualGamepad replacement;
    // A different button from the first pad's, so a true answer has to come from the replacement
    // in slot 0 and not from leftover state.
    replacement.set(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    nextFrame();
    EXPECT_TRUE(engine::isGamepadButtonDown(0, engine::GAMEPAD_BUTTON_LEFT_FACE_LEFT));
}

TEST(GamepadAtStartUp, PadAttachedBeforeTheWindowOpensIsReadyInTheFirstFrame) {
    // The pad is created before any window, so the test starts the joystick subsystem itself. SDL
    // counts these starts, and the matching quit below gives back this one.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    {
        // The inner scope destroys the window first, then the pad, and both before the subsystem
        // is released.
        VirtualGamepad pad;
        ASSERT_TRUE(pad.attached()) << SDL_GetError();
        pad.set(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
        engine::Window window{320, 240, "gamepad start-up test"};
        // There is no nextFrame before these checks: opening the window must already have found
        // the pad and read its held button.
        EXPECT_TRUE(engine::isGamepadAvailable(0));
        EXPECT_TRUE(engine::isGamepadButtonDown(0, engine::GAMEPAD_BUTTON_LEFT_FACE_DOWN));
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
