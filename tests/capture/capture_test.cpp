// Capture keys: F12 screenshots and Control+F12 GIF recordings, written to the working directory.
#include <SDL.h>
#include <SDL_image.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "capture/captures.hpp"
#include "engine/engine.hpp"
#include "support/scratch_directory.hpp"
#include "support/sdl_events.hpp"
#include "support/unprivileged.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Runs each test in a fresh, empty working directory, removed afterwards.
class InTemporaryDirectory : public ::testing::Test {
private:
    ScratchWorkingDirectory directory_{"pipwick-capture"};
};

// Draws a frame of one colour, takes the captures asked for and ends it, as the game's loop does.
void frame(capture::Captures& captures, SDL_Color colour) {
    engine::beginDrawing();
    engine::clearBackground({colour.r, colour.g, colour.b, 255});
    captures.takeFrame();
    engine::endDrawing();
}

class CaptureTest : public InTemporaryDirectory {
protected:
    void frame(SDL_Color colour) { ::frame(captures, colour); }  ///< one frame, its captures taken

    engine::Window window{kWidth, kHeight, "capture test"};
    capture::Captures captures;
};

// F12 goes down and up; the next frame to end acts on it.
void tapF12() {
    pushKey(SDL_SCANCODE_F12, true);
    pushKey(SDL_SCANCODE_F12, false);
    nextFrame();
}

constexpr SDL_Color kTeal{0, 128, 128, 255};

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(CaptureTest, F12WritesNumberedScreenshotsOfTheFrame) {
    tapF12();
    frame(kTeal);
    tapF12();
    frame(kTeal);
    frame(kTeal);  // no key this frame: nothing more is written

    EXPECT_TRUE(fs::exists("screenshot000.png"));
    EXPECT_TRUE(fs::exists("screenshot001.png"));
    EXPECT_FALSE(fs::exists("screenshot002.png"));

    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> shot(IMG_Load("screenshot001.png"), SDL_FreeSurface);
    ASSERT_NE(shot, nullptr) << IMG_GetError();
    EXPECT_EQ(shot->w, kWidth);
    EXPECT_EQ(shot->h, kHeight);
    Uint32 pixel = 0;
    SDL_LockSurface(shot.get());
    std::memcpy(&pixel, static_cast<const Uint8*>(shot->pixels) + shot->pitch * (kHeight / 2) +
                            shot->format->BytesPerPixel * (kWidth / 2), shot->format->BytesPerPixel);
    SDL_UnlockSurface(shot.get());
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(pixel, shot->format, &r, &g, &b);
    EXPECT_EQ(r, kTeal.r);
    EXPECT_EQ(g, kTeal.g);
    EXPECT_EQ(b, kTeal.b);
}

TEST_F(CaptureTest, ExistingScreenshotIsKeptAndTheNextFreeNumberTaken) {
    const std::string earlier = "an earlier capture";
    std::ofstream("screenshot000.png") << earlier;

    tapF12();
    frame(kTeal);
    tapF12();
    frame(kTeal);

    EXPECT_EQ(contents("screenshot000.png"), earlier);
    EXPECT_TRUE(fs::exists("screenshot001.png"));
    EXPECT_TRUE(fs::exists("screenshot002.png"));
}

TEST_F(CaptureTest, ControlF12RecordsAGifUntilPressedAgain) {
    constexpr int kFps = 60;
    constexpr int kRecordedFrames = 12;
    engine::setTargetFps(kFps);
    std::ofstream("screenrec000.gif") << "an earlier recording";

    pushKey(SDL_SCANCODE_LCTRL, true);
    tapF12();
    for (int i = 0; i < kRecordedFrames; ++i) frame(SDL_Color{Uint8(i * 20), 0, 255, 255});
    tapF12();
    frame(kTeal);
    pushKey(SDL_SCANCODE_LCTRL, false);
    nextFrame();

    EXPECT_EQ(contents("screenrec000.gif"), "an earlier recording");
    ASSERT_TRUE(fs::exists("screenrec001.gif"));
    EXPECT_EQ(contents("screenrec001.gif").substr(0, 6), "GIF89a");
    EXPECT_FALSE(fs::exists("screenshot000.png")) << "Control+F12 must not also take a screenshot";

    int error = 0;
    GifFileType* gif = DGifOpenFileName("screenrec001.gif", &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_EQ(gif->SWidth, kWidth);
    EXPECT_EQ(gif->SHeight, kHeight);
    EXPECT_GE(gif->ImageCount, 2);
    EXPECT_LE(gif->ImageCount, kRecordedFrames);
    // Played back, the GIF lasts as long as the frames did (1/60 s each), within a frame or two.
    int totalCentiseconds = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        EXPECT_GE(control.DelayTime, 2) << "viewers slow shorter delays down";
        totalCentiseconds += control.DelayTime;
    }
    EXPECT_NEAR(totalCentiseconds, kRecordedFrames * 100 / kFps, 4);
    DGifCloseFile(gif, &error);
}

// F12 with the modifiers its own event carries.
void pushF12(bool down, Uint16 modifiers) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_F12;
    event.key.keysym.sym = SDLK_F12;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

// However quickly the keys come, Control+F12 is a recording and plain F12 a screenshot.
TEST_F(CaptureTest, ControlIsReadFromTheF12EventItself) {
    struct Case {
        const char* what;
        std::function<void()> press;
        const char* written;  // one of the files written by pressing it twice
        int files;
    };
    const Case cases[] = {
        {"Control and F12 down and up within one frame",
         [] {
             pushKey(SDL_SCANCODE_LCTRL, true);
             pushF12(true, KMOD_LCTRL);
             pushF12(false, KMOD_LCTRL);
             pushKey(SDL_SCANCODE_LCTRL, false);
         },
         "screenrec000.gif", 1},
        {"F12 whose event says Control, with no Control key event seen",
         [] {
             pushF12(true, KMOD_RCTRL);
             pushF12(false, KMOD_RCTRL);
         },
         "screenrec000.gif", 1},
        {"F12 alone", [] {
             pushF12(true, KMOD_NONE);
             pushF12(false, KMOD_NONE);
         },
         "screenshot000.png", 2},
    };
    engine::setTargetFps(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int press = 0; press < 2; ++press) {  // a second Control+F12 stops the recording
            c.press();
            nextFrame();
            frame(kTeal);
        }
        EXPECT_TRUE(fs::exists(c.written));
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), c.files)
            << "nothing else is written";
        for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
    }
}

TEST_F(CaptureTest, ScreenshotGetsTheUsualModeForANewFile) {
    const mode_t previous = umask(0027);
    tapF12();
    frame(kTeal);
    umask(previous);
    EXPECT_EQ(fs::status("screenshot000.png").permissions(), fs::perms(0640));
}

TEST_F(InTemporaryDirectory, RecordingStillRunningWhenTheWindowClosesIsFinished) {
    {
        engine::Window window{kWidth, kHeight, "capture test"};
        capture::Captures captures;
        engine::setTargetFps(60);
        pushKey(SDL_SCANCODE_RCTRL, true);
        tapF12();
        for (int i = 0; i < 3; ++i) frame(captures, kTeal);
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName("screenrec000.gif", &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_GE(gif->ImageCount, 1);
    DGifCloseFile(gif, &error);
}

// A full-size recording of frames with far more colours than a palette holds, each one moved,
// keeps the encoder's thread busy; however far behind it falls, the GIF lasts as long as the
// frames did, since the time of any frame left out goes to the next one kept.
TEST_F(InTemporaryDirectory, HeavyRecordingPlaysBackAtTheGamesSpeed) {
    constexpr int kFps = 60;
    constexpr int kFrames = 60;
    constexpr int kFrameWidth = 1600;
    constexpr int kFrameHeight = 900;
    double elapsedCentiseconds = 0;  // how long the recorded frames took to draw
    {
        engine::Window window{kFrameWidth, kFrameHeight, "capture test"};
        capture::Captures captures;
        engine::setTargetFps(kFps);
        SDL_Surface* shades = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(shades, nullptr);
        for (int y = 0; y < kFrameHeight; ++y) {
            auto* row = static_cast<Uint8*>(shades->pixels) + y * shades->pitch;
            for (int x = 0; x < kFrameWidth; ++x) {
                Uint8* p = row + 4 * x;
                p[0] = static_cast<Uint8>(x * 255 / kFrameWidth);
                p[1] = static_cast<Uint8>(y * 255 / kFrameHeight);
                p[2] = static_cast<Uint8>((x + y) % 256);
                p[3] = 255;
            }
        }
        const bool saved = IMG_SavePNG(shades, "shades.png") == 0;
        SDL_FreeSurface(shades);
        ASSERT_TRUE(saved) << IMG_GetError();
        const engine::Texture texture("shades.png");
        fs::remove("shades.png");

        // The first frame takes the set-up's time; the recording starts after the next, one period long.
        frame(captures, kTeal);
        frame(captures, kTeal);
        pushKey(SDL_SCANCODE_LCTRL, true);
        tapF12();
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            engine::beginDrawing();
            engine::drawTextureV(texture, {static_cast<float>(i * 3 - kFrameWidth / 4), 0}, engine::WHITE);
            captures.takeFrame();
            engine::endDrawing();
        }
        elapsedCentiseconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() * 100;
        tapF12();
        frame(captures, kTeal);
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName("screenrec000.gif", &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    int totalCentiseconds = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        totalCentiseconds += control.DelayTime;
    }
    // The last frame's own time is not yet known when the recording stops: up to a frame short.
    EXPECT_NEAR(totalCentiseconds, elapsedCentiseconds, 6) << gif->ImageCount << " frames written";
    DGifCloseFile(gif, &error);
}

}  // namespace

// ---- Captures that cannot be made --------------------------------------------------------

// The capture keys: F12 alone, and Control+F12 (pressed twice, it would start and stop).
void pressCaptureKey(capture::Captures& captures, bool recording) {
    if (recording) pushKey(SDL_SCANCODE_LCTRL, true);
    tapF12();
    frame(captures, kTeal);
    if (recording) pushKey(SDL_SCANCODE_LCTRL, false);
}

// A name that cannot even be looked at (a link to itself) stops the capture with a line in the
// log; the game draws on, and nothing is written in its place.
TEST_F(CaptureTest, ANameThatCannotBeCheckedIsLoggedAndPlayGoesOn) {
    struct Case {
        bool recording;
        const char* name;      ///< the first capture's name, made a link to itself
        const char* expected;  ///< the log line
    };
    const Case cases[] = {
        {false, "screenshot000.png",
         "CAPTURE: Could not choose a name for the screenshot: Too many levels of symbolic links"},
        {true, "screenrec000.gif",
         "CAPTURE: Could not choose a name for the recording: Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(c.name, c.name);
        ::testing::internal::CaptureStderr();
        pressCaptureKey(captures, c.recording);
        pressCaptureKey(captures, c.recording);
        frame(kTeal);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.expected), std::string::npos) << log;
        EXPECT_EQ(log.find("Recording started"), std::string::npos) << log;
        EXPECT_TRUE(fs::is_symlink(c.name));
        fs::remove(c.name);
        EXPECT_TRUE(fs::is_empty(".")) << "nothing is written in the link's place";
    }
}

// Permission bits stop only a user other than root, so this runs as such a user, in a folder of
// its own that loses its search permission while the window is open. Both keys log why, and once
// the folder is searchable again, F12 works as ever.
TEST_F(InTemporaryDirectory, AFolderWithoutSearchPermissionIsLoggedAndPlayGoesOn) {
    const bool held = runUnprivileged([] {
        char pattern[] = "/tmp/pipwick-capture-denied-XXXXXX";
        if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) return false;
        const std::string folder = pattern;
        const std::string logFile = folder + ".log";
        std::FILE* log = std::freopen(logFile.c_str(), "w", stderr);
        bool found = false;
        {
            engine::Window window{kWidth, kHeight, "capture test"};
            capture::Captures captures;
            ::chmod(folder.c_str(), 0600);
            pressCaptureKey(captures, false);
            pressCaptureKey(captures, true);
            ::chmod(folder.c_str(), 0700);
            pressCaptureKey(captures, false);
            std::fflush(stderr);
            const std::string logged = contents(logFile);
            found = logged.find("CAPTURE: Could not choose a name for the screenshot: Permission denied") !=
                        std::string::npos &&
                    logged.find("CAPTURE: Could not choose a name for the recording: Permission denied") !=
                        std::string::npos &&
                    fs::exists("screenshot000.png");
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::remove(logFile, ignored);
        return log != nullptr && found;
    });
    EXPECT_TRUE(held);
}
