// The main menu: its title and buttons where a player expects them, clicks and Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "scenes/MainMenuScene.hpp"
#include "scenes/PipwickScene.hpp"
#include "support/frame.hpp"
#include "support/sdl_events.hpp"

using namespace testing_support;

namespace {

// The pixel positions in the tests below are worked out from this size: the title's line is 900 /
// 4 = 225, the first button's top 900 / 2 = 450. A new size means new positions.
constexpr int kWidth = 1600;
constexpr int kHeight = 900;

// The window is declared before the menu, so it is open when the menu is built and closes only
// after the menu is gone.
class MainMenuTest : public ::testing::Test {
protected:
    engine::Window window{kWidth, kHeight, "menu"};
    MainMenuScene menu;

    // Draws one frame of the menu and returns its pixels.
    Frame drawFrame() {
        return captureFrame([&] { menu.draw(); });
    }

    // Presses and releases the left button at (x, y), one frame each, drawing each frame.
    void clickAt(int x, int y) {
        // Pushed events take effect at nextFrame, so each step pushes, advances, then draws. The
        // menu is reached only through draw(), so that is where the click is noticed and the
        // request flags are set.
        pushMouseMotion(x, y);
        pushMouseButton(x, y, true);
        nextFrame();
        drawFrame();
        pushMouseButton(x, y, false);
        nextFrame();
        drawFrame();
    }
};

// Green and blue must be low as well, which keeps greys out: the buttons' 0xc9 is 201 in each
// channel, enough for the red test but too much for the other two.
bool isTitleRed(engine::Color c) { return c.r > 180 && c.g < 120 && c.b < 120; }

// Finds the smallest box around the red pixels and compares its middle with the expected point.
TEST_F(MainMenuTest, TitleIsCentredOnTheUpperQuarterLine) {
    const auto pixels = drawFrame();
    // The box starts inside out, so the first red pixel sets all four sides, and right stays -1
    // when there is none.
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    // The scan stops at y 450, where the first button begins, so only the title's half is
    // searched.
    for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (isTitleRed(pixels.at(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "no red title drawn";
    EXPECT_NEAR((left + right) / 2.0, 800.0, 6.0);
    // Glyphs sit inside a box as tall as the font size; the box's middle is at y 225.
    EXPECT_GT(bottom - top, 80);
    EXPECT_NEAR((top + bottom) / 2.0, 225.0, 30.0);
    EXPECT_GT(top, 225 - 80);
    EXPECT_LT(bottom, 225 + 80);
}

// The buttons are 280 x 70: left is (1600 - 280) / 2 = 660, and the last pixel is 279 to the right
// and 69 down. Checking the pixels just inside and just outside fixes the edges exactly.
TEST_F(MainMenuTest, ButtonsAreWhereTheLayoutPutsThem) {
    pushMouseMotion(5, 5);  // keep the pointer off the buttons
    nextFrame();
    const auto pixels = drawFrame();
    const engine::Color border{0x83, 0x83, 0x83, 255};
    const engine::Color base{0xc9, 0xc9, 0xc9, 255};
    for (int top : {450, 530}) {
        EXPECT_EQ(pixels.at(660, top), border) << "top-left corner of the button at " << top;
        EXPECT_EQ(pixels.at(660 + 279, top + 69), border) << "bottom-right corner at " << top;
        EXPECT_EQ(pixels.at(665, top + 5), base) << "inside the button at " << top;
        EXPECT_EQ(pixels.at(659, top + 5), engine::RAYWHITE) << "left of the button at " << top;
        EXPECT_EQ(pixels.at(660 + 280, top + 5), engine::RAYWHITE) << "right of the button at " << top;
    }
    // The first button ends at y 519 and the second begins at 530, so 525 lies between them.
    EXPECT_EQ(pixels.at(700, 525), engine::RAYWHITE) << "the gap between the buttons";
}

TEST_F(MainMenuTest, HoveringChangesTheButtonsLook) {
    // (800, 485) is the middle of Start Game: 660 + 140 and 450 + 35. The colours are read 5
    // pixels in from the corner, clear of the border.
    pushMouseMotion(800, 485);
    nextFrame();
    const auto hovered = drawFrame();
    EXPECT_EQ(hovered.at(665, 455), (engine::Color{0xc9, 0xef, 0xfe, 255}));
    EXPECT_EQ(hovered.at(665, 535), (engine::Color{0xc9, 0xc9, 0xc9, 255})) << "Quit is not hovered";
    pushMouseButton(800, 485, true);
    nextFrame();
    const auto pressed = drawFrame();
    EXPECT_EQ(pressed.at(665, 455), (engine::Color{0x97, 0xe8, 0xff, 255}));
    // The release is taken in as well, so the button is not still held when the test ends.
    pushMouseButton(800, 485, false);
    nextFrame();
}

// Standing still, the menu shows its last frame again; whatever changes a button's look is drawn.
TEST_F(MainMenuTest, KeptFramesMatchDrawnOnesAndFollowTheButtonsLooks) {
    const engine::Color normal{0xc9, 0xc9, 0xc9, 255};
    const engine::Color hovered{0xc9, 0xef, 0xfe, 255};
    pushMouseMotion(800, 485);
    nextFrame();
    const Frame first = drawFrame();
    const Frame second = drawFrame();
    std::string where;
    EXPECT_EQ(second.differences(first, where), 0) << "first at " << where;
    EXPECT_EQ(second.at(665, 455), hovered);

    // (800, 565) is the middle of Quit. This one move changes both buttons, so a kept frame that
    // refreshed only one of them would show up here.
    pushMouseMotion(800, 565);
    nextFrame();
    const Frame onQuit = drawFrame();
    EXPECT_EQ(onQuit.at(665, 455), normal) << "Start Game still looks hovered";
    EXPECT_EQ(onQuit.at(665, 535), hovered) << "Quit does not look hovered";
    const Frame stillOnQuit = drawFrame();
    EXPECT_EQ(stillOnQuit.differences(onQuit, where), 0) << "first at " << where;

    // A press and release within one frame leaves the look as it was, and is still a click.
    pushMouseButton(800, 565, true);
    // Both events go in before a single nextFrame, so no frame is ever drawn with the button down.
    pushMouseButton(800, 565, false);
    nextFrame();
    drawFrame();
    EXPECT_TRUE(menu.quitRequested);
}

TEST_F(MainMenuTest, StartGameClickLeadsToANewLevel) {
    EXPECT_EQ(menu.update(), nullptr);
    clickAt(800, 485);
    EXPECT_TRUE(menu.startRequested);
    EXPECT_FALSE(menu.shouldQuit());
    // The request is not cleared by update(), so each further call builds another level. Both are
    // held here, so differing pointers prove two separate objects.
    auto first = menu.update();
    auto second = menu.update();
    EXPECT_NE(std::dynamic_pointer_cast<PipwickScene>(first), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<PipwickScene>(second), nullptr);
    EXPECT_NE(first, second);
}

TEST_F(MainMenuTest, QuitClickAndEscapeBothAskToQuit) {
    clickAt(800, 565);
    EXPECT_TRUE(menu.quitRequested);
    EXPECT_TRUE(menu.shouldQuit());
    EXPECT_EQ(menu.update(), nullptr);

    // A fresh menu, because the first one already wants to quit after the click.
    MainMenuScene other;
    other.onBack();
    EXPECT_TRUE(other.shouldQuit());
}

// One thing the mouse does: a move, a press or a release at (x, y), or the end of a frame.
struct MouseStep {
    enum Kind { Move, Press, Release, Frame } kind;
    int x = 0;
    int y = 0;
};

struct ClickCase {
    const char* name;
    std::vector<MouseStep> steps;
    bool startsTheGame;
    friend void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }
};

class MenuClick : public MainMenuTest, public testing::WithParamInterface<ClickCase> {};

// Start Game counts a release over it as a click, wherever the press was, judged where the
// release happened however the events fall into frames and wherever the pointer is when the
// frame reads them.
TEST_P(MenuClick, CountsWhereTheReleaseWas) {
    pushMouseMotion(5, 5);
    nextFrame();
    drawFrame();
    for (const MouseStep& step : GetParam().steps) {
        switch (step.kind) {
            case MouseStep::Move:
                pushMouseMotion(step.x, step.y);
                break;
            case MouseStep::Press:
                pushMouseButton(step.x, step.y, true);
                break;
            case MouseStep::Release:
                pushMouseButton(step.x, step.y, false);
                break;
            case MouseStep::Frame:
                nextFrame();
                drawFrame();
                break;
        }
    }
    EXPECT_EQ(menu.startRequested, GetParam().startsTheGame);
    EXPECT_FALSE(menu.quitRequested);
}

using Step = MouseStep;
INSTANTIATE_TEST_SUITE_P(
    Clicks, MenuClick,
    testing::Values(
        ClickCase{"PressReleaseAndMoveAwayInOneFrame",
                  {{Step::Press, 800, 485}, {Step::Release, 800, 485}, {Step::Move, 5, 5}, {Step::Frame}},
                  true},
        ClickCase{"ReleaseAndMoveAwayInOneFrame",
                  {{Step::Move, 800, 485},
                   {Step::Press, 800, 485},
                   {Step::Frame},
                   {Step::Release, 810, 490},
                   {Step::Move, 5, 5},
                   {Step::Frame}},
                  true},
        ClickCase{"PressOverItLeaveAndComeBack",
                  {{Step::Press, 800, 485},
                   {Step::Frame},
                   {Step::Move, 5, 5},
                   {Step::Frame},
                   {Step::Move, 800, 485},
                   {Step::Release, 800, 485},
                   {Step::Frame}},
                  true},
        ClickCase{
            "PressOutsideReleaseOverIt",
            {{Step::Press, 100, 100}, {Step::Frame}, {Step::Move, 800, 485}, {Step::Release, 800, 485}, {Step::Frame}},
            true},
        ClickCase{
            "PressOverItReleaseOutside",
            {{Step::Press, 800, 485}, {Step::Frame}, {Step::Move, 100, 100}, {Step::Release, 100, 100}, {Step::Frame}},
            false},
        ClickCase{"PressOverItReleaseOutsideInOneFrameThenMoveBack",
                  {{Step::Press, 800, 485}, {Step::Release, 100, 100}, {Step::Move, 800, 485}, {Step::Frame}},
                  false},
        ClickCase{
            "PressOnQuitReleaseOnStartGame",
            {{Step::Press, 800, 565}, {Step::Frame}, {Step::Move, 800, 485}, {Step::Release, 800, 485}, {Step::Frame}},
            true}),
    [](const auto& info) { return info.param.name; });

// FNV-1a over a frame's bytes: a fingerprint of a whole picture.
std::uint64_t fingerprint(const Frame& frame) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : frame.rgba) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// The menu as it has always looked, pointer off the buttons, at 1600 x 900.
constexpr std::uint64_t kUntouchedMenu = 5314883287159817621ull;

// Until a menu key or pad button is pressed, the menu is today's picture, pixel for pixel: the
// mouse, and keys that do nothing in the menu, leave no focus behind.
TEST_F(MainMenuTest, AMenuUntouchedByItsKeysIsTheMenuAsItAlwaysLooked) {
    pushMouseMotion(5, 5);
    nextFrame();
    EXPECT_EQ(fingerprint(drawFrame()), kUntouchedMenu);

    pushMouseMotion(800, 485);
    nextFrame();
    drawFrame();
    for (const SDL_Scancode key :
         {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_A, SDL_SCANCODE_D, SDL_SCANCODE_X, SDL_SCANCODE_TAB}) {
        pushKey(key, true);
        pushKey(key, false);
        nextFrame();
        engine::beginStep();
        EXPECT_EQ(menu.update(), nullptr);
    }
    pushMouseMotion(5, 5);
    nextFrame();
    EXPECT_EQ(fingerprint(drawFrame()), kUntouchedMenu);
}

// A key tapped, as one frame of the game's loop reads it in its step: the events, then update.
std::shared_ptr<Scene> tapInStep(MainMenuScene& menu, SDL_Scancode key) {
    pushKey(key, true);
    pushKey(key, false);
    nextFrame();
    engine::beginStep();
    return menu.update();
}

struct MenuKeysCase {
    const char* name;
    std::vector<SDL_Scancode> keys;
    bool starts;  // else it quits
    friend void PrintTo(const MenuKeysCase& c, std::ostream* os) { *os << c.name; }
};

class MenuKeys : public MainMenuTest, public testing::WithParamInterface<MenuKeysCase> {};

// Down and Up (S and W) move the focus, the first press only showing it on Start Game; Return
// and Space press the focused button, Start Game while no key has moved the focus.
TEST_P(MenuKeys, PressTheFocusedButton) {
    std::shared_ptr<Scene> next;
    for (const SDL_Scancode key : GetParam().keys) next = tapInStep(menu, key);
    EXPECT_EQ(menu.startRequested, GetParam().starts);
    EXPECT_EQ(menu.quitRequested, !GetParam().starts);
    EXPECT_EQ(std::dynamic_pointer_cast<PipwickScene>(next) != nullptr, GetParam().starts);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeys,
    testing::Values(
        MenuKeysCase{"ReturnAtOnceStarts", {SDL_SCANCODE_RETURN}, true},
        MenuKeysCase{"SpaceAtOnceStarts", {SDL_SCANCODE_SPACE}, true},
        MenuKeysCase{"TheFirstDownOnlyShowsTheFocus", {SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}, true},
        MenuKeysCase{"TheFirstUpOnlyShowsTheFocus", {SDL_SCANCODE_UP, SDL_SCANCODE_RETURN}, true},
        MenuKeysCase{"DownDownQuits", {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN}, false},
        MenuKeysCase{"DownStaysOnQuit", {SDL_SCANCODE_S, SDL_SCANCODE_S, SDL_SCANCODE_S, SDL_SCANCODE_SPACE}, false},
        MenuKeysCase{"UpComesBack", {SDL_SCANCODE_S, SDL_SCANCODE_S, SDL_SCANCODE_W, SDL_SCANCODE_SPACE}, true}),
    [](const auto& info) { return info.param.name; });

// The focus is drawn as a ring just outside its button, which takes the hovered look; the other
// button keeps its own.
TEST_F(MainMenuTest, TheFocusIsARingAroundItsButton) {
    const engine::Color ring{0x04, 0x92, 0xc7, 255};
    const engine::Color normal{0xc9, 0xc9, 0xc9, 255};
    const engine::Color hovered{0xc9, 0xef, 0xfe, 255};
    pushMouseMotion(5, 5);
    nextFrame();
    drawFrame();
    struct Look {
        const char* after;
        SDL_Scancode key;
        int focusedTop;
        int otherTop;
    };
    for (const Look& look :
         {Look{"the first Down", SDL_SCANCODE_DOWN, 450, 530}, Look{"the second Down", SDL_SCANCODE_DOWN, 530, 450},
          Look{"Up", SDL_SCANCODE_UP, 450, 530}}) {
        SCOPED_TRACE(look.after);
        tapInStep(menu, look.key);
        const Frame frame = drawFrame();
        for (const auto& [x, y] : {std::pair{655, look.focusedTop + 35}, std::pair{660 + 280 + 4, look.focusedTop + 35},
                                   std::pair{800, look.focusedTop - 4}, std::pair{800, look.focusedTop + 70 + 3}}) {
            EXPECT_EQ(frame.at(x, y), ring) << "at (" << x << ", " << y << ")";
        }
        EXPECT_EQ(frame.at(660 - 2, look.focusedTop + 35), engine::RAYWHITE) << "the gap inside the ring";
        EXPECT_EQ(frame.at(665, look.focusedTop + 5), hovered);
        EXPECT_EQ(frame.at(665, look.otherTop + 5), normal);
        EXPECT_EQ(frame.at(655, look.otherTop + 35), engine::RAYWHITE) << "no ring around the other button";
    }
    EXPECT_FALSE(menu.startRequested || menu.quitRequested);
}

// Of the menu's commands, onBack is left out because it does ask to quit.
TEST_F(MainMenuTest, DirectionAndActionCommandsDoNothing) {
    menu.onUp();
    menu.onDown();
    menu.onLeft();
    menu.onRight();
    menu.onIdle();
    menu.onAction();
    EXPECT_FALSE(menu.startRequested);
    EXPECT_FALSE(menu.quitRequested);
    EXPECT_EQ(menu.update(), nullptr);
}

}  // namespace

// The layout follows the window: odd sizes truncate toward zero.
TEST(MainMenuLayoutTest, OddWindowSizeTruncates) {
    // (1601 - 280) / 2 is 660.5 and 901 / 2 is 450.5. Rounding up would leave (660, 450) as
    // background, so the border colour there shows that the halves are dropped.
    engine::Window window(1601, 901, "menu");
    MainMenuScene menu;
    pushMouseMotion(5, 5);
    nextFrame();
    const Frame frame = captureFrame([&] { menu.draw(); });
    ASSERT_EQ(frame.width, 1601);
    EXPECT_EQ(frame.at(660, 450), (engine::Color{0x83, 0x83, 0x83, 255}));
    EXPECT_EQ(frame.at(660, 530), (engine::Color{0x83, 0x83, 0x83, 255}));
    EXPECT_EQ(frame.at(659, 450), engine::RAYWHITE);
}
