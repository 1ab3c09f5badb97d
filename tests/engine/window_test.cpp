// Opening and closing the window, and its failure text.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/inspection/frame_report.hpp"
#include "engine/video/video.hpp"
#include "support/errors.hpp"
#include "support/frame.hpp"
#include "support/sdl_events.hpp"

namespace {

using namespace testing_support;

// The inner block ends the window's life, so the checks after it see the state its destructor
// leaves: not ready, and neither an SDL window nor a renderer to be had.
TEST(Window, OpensWithTheAskedSizeAndClosesCompletely) {
    EXPECT_FALSE(engine::isWindowReady());
    {
        engine::Window window(400, 300, "window test");
        EXPECT_TRUE(engine::isWindowReady());
        EXPECT_EQ(engine::screenWidth(), 400);
        EXPECT_EQ(engine::screenHeight(), 300);
        EXPECT_NE(engine::detail::sdlRenderer(), nullptr);
        EXPECT_FALSE(engine::windowShouldClose());
    }
    EXPECT_FALSE(engine::isWindowReady());
    EXPECT_EQ(engine::detail::sdlWindow(), nullptr);
    EXPECT_EQ(engine::detail::sdlRenderer(), nullptr);
}

// The failed attempt must not take the first window down with it, hence the check after the throw.
TEST(Window, SecondWindowWhileOneIsOpenFails) {
    engine::Window window(200, 100, "first");
    EXPECT_THROW(engine::Window(200, 100, "second"), engine::EngineError);
    EXPECT_TRUE(engine::isWindowReady());
}

TEST(Window, UnknownVideoDriverFailsWithTheGamesText) {
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    // Copied into a string before setenv, which may overwrite or free the text that getenv's
    // pointer refers to.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("SDL_VIDEODRIVER", "no-such-video-driver", 1);
    EXPECT_EQ(
        testing_support::thrownMessage<engine::EngineError>([] { engine::Window window(200, 100, "window test"); }),
        "Failed to create Window");
    // Put back for the tests that open windows later in the same process. A variable that was not
    // set is removed, because an empty value is not the same as none.
    if (saved) {
        setenv("SDL_VIDEODRIVER", saved->c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
    EXPECT_FALSE(engine::isWindowReady());
}

// ---- The frame and the window it is shown in ---------------------------------------------

constexpr int kFrameWidth = 160;
constexpr int kFrameHeight = 90;
constexpr engine::Color kSky{20, 90, 200, 255};
constexpr engine::Color kBlock{230, 41, 55, 255};

// The block covers x 10 to 39 and y 60 to 89, so the frame's centre (80, 45) is sky. The tests
// that probe the middle of the window count on that; keep the centre clear when changing the
// scene.
void drawScene() {
    engine::clearBackground(kSky);
    engine::drawRectangle({10, 60, 30, 30}, kBlock);
}

// The frame run after the size change lets the engine take it in, so callers draw and probe at the
// new size.
void resizeWindow(int width, int height) {
    SDL_SetWindowSize(engine::detail::sdlWindow(), width, height);
    nextFrame();
}

// The window as last presented, on the dummy driver, whose window surface keeps what was shown.
engine::Color shownPixel(int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(engine::detail::sdlWindow());
    Uint32 pixel = 0;
    SDL_LockSurface(surface);
    // The pitch is in bytes and may include padding, so it is divided by the four bytes of a pixel
    // instead of using the width. With a pitch of 800, pixel (3, 2) is at 2 * 800 / 4 + 3 = 403.
    // This holds only for a surface of 32-bit pixels.
    pixel = static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
    SDL_UnlockSurface(surface);
    engine::Color colour{};
    SDL_GetRGBA(pixel, surface->format, &colour.r, &colour.g, &colour.b, &colour.a);
    // Alpha is forced to opaque, so the result can be compared with the opaque constants whatever
    // the surface keeps in that byte.
    colour.a = 255;
    return colour;
}

// GoogleTest builds the fixture anew for each test, so each one starts with a fresh window and no
// frame kept from the test before.
class WindowFrameTest : public ::testing::Test {
protected:
    engine::Window window{kFrameWidth, kFrameHeight, "frame test"};
};

TEST_F(WindowFrameTest, AnyWindowSizeDrawsTheSameFrameAndShowsItWithBars) {
    const Frame asOpened = captureFrame(drawScene);
    // An exact double, a window too wide, one too tall, and one slightly too tall whose scale is
    // no whole number.
    for (const SDL_Point size : {SDL_Point{320, 180}, SDL_Point{200, 50}, SDL_Point{80, 120}, SDL_Point{97, 61}}) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        resizeWindow(size.x, size.y);
        EXPECT_EQ(engine::screenWidth(), kFrameWidth);
        EXPECT_EQ(engine::screenHeight(), kFrameHeight);
        const Frame resized = captureFrame(drawScene);
        std::string where;
        EXPECT_EQ(resized.differences(asOpened, where), 0) << "first at " << where;
        // The frame shown centred and as large as fits; black wherever it does not reach.
        EXPECT_EQ(shownPixel(size.x / 2, size.y / 2), kSky);
        // Compares the two aspect ratios by cross-multiplying, without rounding. 200 x 50 gives
        // 18000 - 8000 > 0: bars left and right, so the left edge is probed. 80 x 120 gives 7200 -
        // 19200 < 0: bars above and below, so the top edge is probed. 320 x 180 gives 0 and has no
        // bars.
        const int wider = size.x * kFrameHeight - size.y * kFrameWidth;
        if (wider != 0) {
            EXPECT_EQ(wider > 0 ? shownPixel(0, size.y / 2) : shownPixel(size.x / 2, 0), engine::BLACK);
        }
    }
}

TEST_F(WindowFrameTest, PointerIsReadInFramePixelsWhateverTheWindowSize) {
    const engine::Vector2 target{40, 30};
    for (const SDL_Point size : {SDL_Point{kFrameWidth, kFrameHeight}, SDL_Point{320, 180}, SDL_Point{200, 50},
                                 SDL_Point{80, 120}}) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        resizeWindow(size.x, size.y);
        // Works out independently where the frame lies in the window. For 200 x 50 the scale is
        // min(1.25, 0.556) = 0.556, the left bar is about 55.6 wide and there is none on top, so
        // the target (40, 30) is pushed as window pixel (77, 16) after truncation. The tolerance
        // there is about 2.8 frame pixels.
        const float scale = std::min(float(size.x) / kFrameWidth, float(size.y) / kFrameHeight);
        const float left = (size.x - kFrameWidth * scale) / 2;
        const float top = (size.y - kFrameHeight * scale) / 2;
        pushMouseMotion(static_cast<int>(left + target.x * scale), static_cast<int>(top + target.y * scale));
        nextFrame();
        // A window pixel covers up to 1 / scale frame pixels, plus the bars' rounding.
        const float tolerance = 1.0f / scale + 1.0f;
        EXPECT_NEAR(engine::mousePosition().x, target.x, tolerance);
        EXPECT_NEAR(engine::mousePosition().y, target.y, tolerance);
    }
}

// The modifiers travel in the event itself: SDL_PushEvent does not touch the keyboard state that
// SDL_GetModState reports.
void pushKeyWith(SDL_Scancode scancode, bool down, Uint16 modifiers) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

bool fullscreen() {
    // SDL_WINDOW_FULLSCREEN_DESKTOP is made of more than one bit and includes
    // SDL_WINDOW_FULLSCREEN, so the whole mask is compared; a test for non-zero would also accept
    // the other full-screen mode.
    return (SDL_GetWindowFlags(engine::detail::sdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
}

TEST_F(WindowFrameTest, F11AndAltEnterSwitchFullScreenAndThatEnterIsNotTheGames) {
    struct Case {
        const char* name;
        SDL_Scancode key;
        Uint16 modifiers;
        bool switches;
        bool enterPressed;
    };
    const Case cases[] = {
        {"F11", SDL_SCANCODE_F11, KMOD_NONE, true, false},
        {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, true, false},
        {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, true, false},
        {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, false, true},
        {"Control+Enter", SDL_SCANCODE_RETURN, KMOD_LCTRL, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode carries over from case to case: F11 turns it on, Alt+Enter off, Alt+keypad
        // Enter on again, and the last two cases leave it on. Each result is therefore judged
        // against the state just before it.
        const bool before = fullscreen();
        pushKeyWith(c.key, true, c.modifiers);
        // Press and release arrive within the same frame, and the plain Enter cases still expect
        // the press to be reported.
        pushKeyWith(c.key, false, c.modifiers);
        nextFrame();
        EXPECT_EQ(fullscreen(), c.switches ? !before : before);
        EXPECT_EQ(engine::isKeyPressed(engine::KEY_ENTER), c.enterPressed);
        EXPECT_EQ(engine::screenWidth(), kFrameWidth);
    }
}

TEST_F(WindowFrameTest, HiddenWindowIsNotPresentedButItsFramesAreStillPaced) {
    resizeWindow(2 * kFrameWidth, 2 * kFrameHeight);
    captureFrame(drawScene);
    // The window must show sky first: the hidden frames below are filled with the block's colour,
    // so one that got presented would change this very pixel.
    ASSERT_EQ(shownPixel(kFrameWidth, kFrameHeight / 2), kSky);
    EXPECT_TRUE(engine::isWindowShown());

    SDL_HideWindow(engine::detail::sdlWindow());
    nextFrame();
    EXPECT_FALSE(engine::isWindowShown());
    constexpr int kFps = 60;
    // Six frames are sure to span only five full intervals, since the first may start without a
    // wait: 1000000 * 5 / 60 = 83333 microseconds at least.
    constexpr int kFrames = 6;
    engine::setTargetFps(kFps);
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        captureFrame([] { engine::clearBackground(kBlock); });
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(shownPixel(kFrameWidth, kFrameHeight / 2), kSky) << "a hidden window was presented";
    // Deadlines are never early, so this holds on any machine, however slow.
    EXPECT_GE(elapsed, std::chrono::microseconds(1'000'000 * (kFrames - 1) / kFps));

    // Once shown again, the same pixel has to take the block's colour, which proves that
    // presenting resumes and that the probe can see it.
    SDL_ShowWindow(engine::detail::sdlWindow());
    nextFrame();
    captureFrame([] { engine::clearBackground(kBlock); });
    EXPECT_EQ(shownPixel(kFrameWidth, kFrameHeight / 2), kBlock);
}

// The engine keeps the last frame while what is drawn stays the same, and draws only what changed.
bool keptWhole() { return engine::inspection::redrawnArea().width == 0; }
// The position is checked as well as the size. A width of 0 is the other extreme, a frame kept
// without drawing anything.
bool drawnWhole() {
    const engine::Rectangle area = engine::inspection::redrawnArea();
    return area.x == 0 && area.y == 0 && area.width == kFrameWidth && area.height == kFrameHeight;
}

// Each size gets one drawn frame followed by two identical ones. Both repeats are compared with
// the drawn frame, not with each other, so a slow drift from one kept frame to the next would
// show.
TEST_F(WindowFrameTest, KeptFrameShowsTheLastOneAgainUntilTheWindowChanges) {
    captureFrame(drawScene);
    EXPECT_TRUE(drawnWhole()) << "nothing drawn yet";
    for (const SDL_Point size : {SDL_Point{kFrameWidth, kFrameHeight}, SDL_Point{2 * kFrameWidth, kFrameHeight}}) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        resizeWindow(size.x, size.y);
        const Frame drawn = captureFrame(drawScene);
        const Frame kept = captureFrame(drawScene);
        EXPECT_TRUE(keptWhole());
        std::string where;
        EXPECT_EQ(kept.differences(drawn, where), 0) << "first at " << where;
        EXPECT_EQ(shownPixel(size.x / 2, size.y / 2), kSky);
        const Frame keptAgain = captureFrame(drawScene);
        EXPECT_TRUE(keptWhole());
        EXPECT_EQ(keptAgain.differences(drawn, where), 0) << "first at " << where;
    }
    // After a resize, or while hidden, the window's pixels are not to be trusted: draw again.
    resizeWindow(kFrameWidth, kFrameHeight);
    captureFrame(drawScene);
    EXPECT_TRUE(drawnWhole());
    captureFrame(drawScene);
    // The scene is the same before hiding and after showing, so a full redraw at the end cannot
    // come from a change in the scene itself. The frame in between, while hidden, draws nothing.
    SDL_HideWindow(engine::detail::sdlWindow());
    nextFrame();
    captureFrame([] {});
    SDL_ShowWindow(engine::detail::sdlWindow());
    nextFrame();
    captureFrame(drawScene);
    EXPECT_TRUE(drawnWhole());
}

TEST_F(WindowFrameTest, WhatChangesIsDrawnAgainAndEqualsTheWholeFrame) {
    const auto withMark = [] {
        drawScene();
        // Half see-through on purpose: over the sky its green comes to about 145, but blended a
        // second time onto its own result it would reach about 173. A partial redraw that did not
        // start from the ground beneath would therefore differ.
        engine::drawRectangle({100, 10, 20, 20}, engine::Color{0, 200, 0, 128});
    };
    const Frame plain = captureFrame(drawScene);
    captureFrame(drawScene);
    EXPECT_TRUE(keptWhole());
    const Frame marked = captureFrame(withMark);
    EXPECT_FALSE(keptWhole()) << "something drew over it";
    EXPECT_FALSE(drawnWhole()) << "only the mark's part";
    const Frame back = captureFrame(drawScene);
    EXPECT_FALSE(keptWhole());
    std::string where;
    EXPECT_EQ(back.differences(plain, where), 0) << "first at " << where;
    // A black frame in between shares nothing with the next, so the marked picture is then drawn
    // whole and can be held against the one that was drawn in part.
    captureFrame([] { engine::clearBackground(engine::BLACK); });
    EXPECT_EQ(captureFrame(withMark).differences(marked, where), 0) << "first at " << where;
    EXPECT_TRUE(drawnWhole());
    captureFrame(withMark);
    EXPECT_TRUE(keptWhole());
}

// A patch of 400 dots changes colour at once: too many changes to merge one by one, so the patch
// that holds them is drawn again as one area, and the frame is as if drawn whole.
TEST_F(WindowFrameTest, ManyChangesInOnePlaceAreDrawnAgainThereAlone) {
    constexpr engine::Rectangle kPatch{100, 10, 40, 20};
    const auto withDots = [&](unsigned char shade) {
        // `shade` is captured by value because it is a parameter of the outer lambda and is gone
        // once the inner one is returned; a reference to it would dangle.
        return [&, shade] {
            drawScene();
            for (int dot = 0; dot < 400; ++dot) {
                const float x = kPatch.x + static_cast<float>(dot % 40);
                // The integer division comes first, so dots 0 to 39 share a row and rows lie two
                // pixels apart. The last dot, 399, lands at (139, 28), still inside the patch.
                const float y = kPatch.y + static_cast<float>(dot / 40 * 2);
                engine::drawRectangle({x, y, 1, 1}, engine::Color{shade, 200, 0, 255});
            }
        };
    };
    captureFrame([] { engine::clearBackground(engine::BLACK); });
    // The reference is drawn whole, after black. The frames that follow differ only in the dots'
    // red, 90 to 0 and back, so the last one shows the same picture reached by a partial redraw.
    const Frame whole = captureFrame(withDots(90));
    captureFrame(withDots(0));
    const Frame changed = captureFrame(withDots(90));
    // Read right after the frame it describes, before another frame can replace the report.
    const engine::Rectangle area = engine::inspection::redrawnArea();
    EXPECT_FALSE(keptWhole() || drawnWhole());
    EXPECT_GE(area.x, kPatch.x);
    EXPECT_GE(area.y, kPatch.y);
    EXPECT_LE(area.x + area.width, kPatch.x + kPatch.width);
    EXPECT_LE(area.y + area.height, kPatch.y + kPatch.height);
    std::string where;
    EXPECT_EQ(changed.differences(whole, where), 0) << "first at " << where;
}

// Frame after frame, a see-through mark moves over see-through layers: what the engine keeps of
// the still layers under it, drawn into the window or into the frame that is scaled into it,
// gives each frame exactly as drawn whole.
TEST_F(WindowFrameTest, AMarkMovingOverStillLayersEqualsTheWholeFrameEachStep) {
    const auto drawWithMark = [](int step) {
        drawScene();
        engine::drawRectangle({0, 20, 160, 40}, engine::Color{250, 250, 210, 100});
        engine::drawRectangle({30, 0, 50, 90}, engine::Color{90, 20, 60, 170});
        // The mark starts at x 5 over the wide band alone and reaches the column at x 30 from step
        // 1 on, ending at 71.5. Odd steps fall on half pixels, so its edges are tried there too.
        engine::drawRectangle({5.0f + 9.5f * static_cast<float>(step), 35, 20, 20}, engine::Color{0, 200, 0, 128});
    };
    constexpr int kSteps = 8;
    for (const SDL_Point size : {SDL_Point{kFrameWidth, kFrameHeight}, SDL_Point{2 * kFrameWidth, kFrameHeight}}) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        resizeWindow(size.x, size.y);
        // Two passes over the same steps. The first puts a black frame before each step to get it
        // drawn whole; the second leaves black out, so each step builds on what the engine kept
        // from the one before.
        std::vector<Frame> wholes;
        for (int step = 0; step < kSteps; ++step) {
            captureFrame([] { engine::clearBackground(engine::BLACK); });
            wholes.push_back(captureFrame([&] { drawWithMark(step); }));
        }
        for (int step = 0; step < kSteps; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const Frame kept = captureFrame([&] { drawWithMark(step); });
            // Step 0 follows the last step of the first pass, a jump and not a neighbouring
            // position, so there only the picture is checked and not how much was redrawn.
            if (step > 0) {
                EXPECT_FALSE(keptWhole() || drawnWhole()) << "only the mark's part";
            }
            std::string where;
            EXPECT_EQ(kept.differences(wholes[step], where), 0) << "first at " << where;
        }
    }
}

// An SDL call that fails is logged once with SDL's reason, however often it fails, and the frame
// it happened in is not trusted: the next one is drawn whole, the one after that kept again.
TEST_F(WindowFrameTest, AnSdlFailureIsLoggedOnceAndTheNextFrameIsDrawnWhole) {
    engine::detail::SdlFailures& failures = engine::detail::openVideo()->failures();
    captureFrame(drawScene);
    captureFrame(drawScene);
    // The engine has to be keeping frames before the failure, or the full redraw checked at the
    // end would prove nothing.
    ASSERT_TRUE(keptWhole());
    ::testing::internal::CaptureStderr();
    for (int frame = 0; frame < 2; ++frame) {
        captureFrame([&] {
            drawScene();
            // Sets the text that SDL_GetError returns, and has to come before the check, whose log
            // line carries it as the reason.
            SDL_SetError("the renderer is lost");
            failures.check(false, "draw the test's frame");
        });
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    const std::string line = "WINDOW: Could not draw the test's frame: the renderer is lost";
    // An ASSERT, because the next line searches on from this match: without one, npos + 1 wraps to
    // 0 and the second search would start over.
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "logged twice: " << log;
    // The scene is the one drawn throughout, so only the failure can make this frame a whole one.
    // The frame after it shows that the distrust lasts for a single frame.
    captureFrame(drawScene);
    EXPECT_TRUE(drawnWhole()) << "the frame after a failure is drawn whole";
    captureFrame(drawScene);
    EXPECT_TRUE(keptWhole());
}

}  // namespace
