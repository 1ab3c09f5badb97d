// The player character over the real physics step of a plain scene: jumping, walking,
// facing, the animation with its footsteps, loading failures and the frame geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "actors/Pipwick.hpp"
#include "core/InputHandler.hpp"
#include "core/Scene.hpp"
#include "engine/engine.hpp"
#include "support/errors.hpp"
#include "support/scratch_directory.hpp"
#include "support/sdl_events.hpp"

namespace fs = std::filesystem;
using testing_support::WorkingDirectory;

namespace {

const fs::path kFixtures = fs::path(PIPWICK_TEST_DATA) / "fixtures";
const fs::path kRepositoryRoot = PIPWICK_SOURCE_DIR;

constexpr const char* kSheetName = "pipwick.png";
constexpr const char* kStepName = "footstep-grass-A.mp3";
constexpr const char* kLandingName = "footstep-grass-B.mp3";

constexpr int kWindowWidth = 1600;
constexpr int kWindowHeight = 900;
constexpr float kStartX = 400.0f;  // well inside the window, so drawn frames can be read back

// A fresh directory, entered for the lifetime of the object, whose Data/ holds copies of the
// given fixtures under the names the game looks for; removed afterwards.
class ScratchGameDirectory {
public:
    // files: (fixture file name, name inside Data/)
    explicit ScratchGameDirectory(const std::vector<std::pair<std::string, std::string>>& files)
        : scratch_("pipwick-actor") {
        fs::create_directory(scratch_.path() / "Data");
        for (const auto& [fixture, name] : files) {
            fs::copy_file(kFixtures / fixture, scratch_.path() / "Data" / name);
        }
    }

private:
    testing_support::ScratchWorkingDirectory scratch_;
};

// The full set of fixture assets, with the sheet of the given width.
std::vector<std::pair<std::string, std::string>> fixtureAssets(int sheetWidth = 510) {
    return {{"sheet-" + std::to_string(sheetWidth) + ".png", kSheetName},
            {"step.mp3", kStepName},
            {"land.mp3", kLandingName}};
}

// The engine as the game opens it: one window, one audio device, headless under ctest.
class EngineOpen : public ::testing::Test {
protected:
    engine::Window window{kWindowWidth, kWindowHeight, "pipwick actor test"};
    engine::AudioDevice audio;
};
using PipwickLoading = EngineOpen;
using PipwickGeometry = EngineOpen;

// What the player holds in one frame, as arrow keys.
struct Held {
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
};
constexpr Held kNothing{};
constexpr Held kUp{.up = true};
constexpr Held kDown{.down = true};
constexpr Held kLeft{.left = true};
constexpr Held kRight{.right = true};
constexpr Held kUpRight{.up = true, .right = true};
constexpr Held kUpLeft{.up = true, .left = true};

// Holds exactly the keys of `held` for one frame, through SDL's event queue, and lets the
// game's input handler turn them into the scene's commands.
void deliver(Scene& scene, Held held) {
    testing_support::pushKey(SDL_SCANCODE_UP, held.up);
    testing_support::pushKey(SDL_SCANCODE_DOWN, held.down);
    testing_support::pushKey(SDL_SCANCODE_LEFT, held.left);
    testing_support::pushKey(SDL_SCANCODE_RIGHT, held.right);
    testing_support::nextFrame();
    InputHandler().handleInput(scene);
}

// Which assets a suite runs on: the small fixtures, or the game's own Data/.
enum class Assets { Fixtures, Game };

std::string assetsName(const ::testing::TestParamInfo<Assets>& info) {
    return info.param == Assets::Fixtures ? "Fixtures" : "GameData";
}

void PrintTo(Assets assets, std::ostream* out) {
    *out << (assets == Assets::Fixtures ? "the test fixtures" : "the game's Data/");
}

bool gameAssetsPresent() {
    const fs::path data = kRepositoryRoot / "Data";
    return fs::exists(data / kSheetName) && fs::exists(data / kStepName) &&
           fs::exists(data / kLandingName);
}

// A plain scene with one Pipwick standing on its ground line as player and only actor.
class PipwickInScene : public EngineOpen, public ::testing::WithParamInterface<Assets> {
protected:
    void SetUp() override {
        if (GetParam() == Assets::Game) {
            if (!gameAssetsPresent()) {
                GTEST_SKIP() << "Data/ does not hold the character's assets yet";
            }
            gameDirectory = std::make_unique<WorkingDirectory>(kRepositoryRoot);
        } else {
            scratch = std::make_unique<ScratchGameDirectory>(fixtureAssets());
        }
        pipwick = std::make_shared<Pipwick>();
        pipwick->position = {kStartX, ground()};
        scene.player = pipwick;
        scene.actors.push_back(pipwick);
    }

    float ground() const { return static_cast<float>(scene.groundLevel); }

    // One frame: the held inputs' commands, then the scene's step.
    void frame(Held held) {
        deliver(scene, held);
        scene.update();
    }

    std::unique_ptr<WorkingDirectory> gameDirectory;
    std::unique_ptr<ScratchGameDirectory> scratch;
    Scene scene;
    std::shared_ptr<Pipwick> pipwick;
};

INSTANTIATE_TEST_SUITE_P(Assets, PipwickInScene,
                         ::testing::Values(Assets::Fixtures, Assets::Game), assetsName);

// ---- Jumping --------------------------------------------------------------------------------

TEST_P(PipwickInScene, JumpFromStandingIsAirborneFortyStepsPeaksAt210AndLandsWithASound) {
    constexpr int kAirborneSteps = 40;
    constexpr float kPeakHeight = 210.0f;

    float highest = ground();
    for (int step = 1; step <= kAirborneSteps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        frame(step == 1 ? kUp : kNothing);
        EXPECT_FALSE(pipwick->onGround);
        EXPECT_LT(pipwick->position.y, ground());
        EXPECT_EQ(pipwick->footstepB.playCount(), 0);
        highest = std::min(highest, pipwick->position.y);
    }
    EXPECT_EQ(ground() - highest, kPeakHeight);

    frame(kNothing);
    EXPECT_TRUE(pipwick->onGround);
    EXPECT_EQ(pipwick->position.y, ground());
    EXPECT_EQ(pipwick->velocity, (engine::Vector2{0.0f, 0.0f}));
    EXPECT_EQ(pipwick->footstepB.playCount(), 1);
    EXPECT_EQ(pipwick->footstepA.playCount(), 0);

    frame(kNothing);
    EXPECT_EQ(pipwick->footstepB.playCount(), 1) << "standing on the ground is no second landing";
}

// Take off with some horizontal input, then hold something in the air: the speed and facing of
// the take-off frame last until landing, and x moves by that speed every step.
struct AirCase {
    const char* name;
    Held takeOff;
    Held inAir;
    float expectedSpeed;
    bool facesLeft;
};

TEST_P(PipwickInScene, CommandsInTheAirChangeNeitherSpeedNorFacing) {
    constexpr int kStepsToLanding = 41;
    const std::array cases{
        AirCase{"up+right, then nothing", kUpRight, kNothing, 10.0f, false},
        AirCase{"up+right, then left", kUpRight, kLeft, 10.0f, false},
        AirCase{"up+left, then right", kUpLeft, kRight, -10.0f, true},
        AirCase{"up+left, then nothing", kUpLeft, kNothing, -10.0f, true},
        AirCase{"up, then right", kUp, kRight, 0.0f, false},
        AirCase{"up, then left", kUp, kLeft, 0.0f, false},
    };
    for (const AirCase& c : cases) {
        SCOPED_TRACE(c.name);
        pipwick->position = {kStartX, ground()};
        pipwick->velocity = {0.0f, 0.0f};
        frame(kRight);  // face right and settle before each case
        frame(kNothing);
        ASSERT_TRUE(pipwick->onGround);

        for (int step = 1; step <= kStepsToLanding; ++step) {
            const float xBefore = pipwick->position.x;
            frame(step == 1 ? c.takeOff : c.inAir);
            ASSERT_EQ(pipwick->onGround, step == kStepsToLanding) << "step " << step;
            EXPECT_EQ(pipwick->velocity.x, c.expectedSpeed) << "step " << step;
            EXPECT_EQ(pipwick->position.x - xBefore, c.expectedSpeed) << "step " << step;
            EXPECT_EQ(pipwick->sourceRect.width < 0.0f, c.facesLeft) << "step " << step;
        }
    }
}

TEST_P(PipwickInScene, HoldingUpJumpsAgainInTheFrameAfterEachLanding) {
    constexpr int kStepsPerJump = 41;
    for (int landing = 1; landing <= 3; ++landing) {
        for (int step = 1; step <= kStepsPerJump; ++step) {
            frame(kUp);
            ASSERT_EQ(pipwick->onGround, step == kStepsPerJump) << "jump " << landing << " step " << step;
        }
        EXPECT_EQ(pipwick->footstepB.playCount(), landing);
    }
}

// ---- Walking and facing ---------------------------------------------------------------------

TEST_P(PipwickInScene, FacingFlipsOnlyWhenTheDirectionChanges) {
    struct Case {
        const char* name;
        std::vector<Held> frames;
        bool facesLeft;
    };
    const std::array cases{
        Case{"left twice", {kLeft, kLeft}, true},
        Case{"right twice", {kRight, kRight}, false},
        Case{"left then right", {kLeft, kRight}, false},
        Case{"right then left", {kRight, kLeft}, true},
        Case{"left, stop, left", {kLeft, kNothing, kLeft}, true},
    };
    const float frameWidth = static_cast<float>(pipwick->frameWidth);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame(kRight);  // every case starts facing right
        for (Held held : c.frames) {
            frame(held);
        }
        EXPECT_EQ(pipwick->sourceRect.width, c.facesLeft ? -frameWidth : frameWidth);
    }
}

TEST_P(PipwickInScene, HoldingOnlyDownAfterWalkingRightKeepsWalking) {
    constexpr int kDownFrames = 36;  // two footsteps' worth of walking
    frame(kRight);
    const int stepsBefore = pipwick->footstepA.playCount();
    const float xBefore = pipwick->position.x;
    for (int i = 0; i < kDownFrames; ++i) {
        frame(kDown);
    }
    EXPECT_EQ(pipwick->velocity.x, 10.0f);
    EXPECT_EQ(pipwick->position.x - xBefore, 10.0f * kDownFrames);
    EXPECT_EQ(pipwick->footstepA.playCount() - stepsBefore, 2);
    EXPECT_EQ(pipwick->position.y, ground());
}

TEST_P(PipwickInScene, NothingStopsWalkingAtTheScreenEdge) {
    constexpr int kFrames = 200;  // 2000 px: far past the 1600-pixel window
    for (int i = 0; i < kFrames; ++i) {
        frame(kRight);
    }
    EXPECT_EQ(pipwick->position.x, kStartX + 10.0f * kFrames);
}

// ---- Animation and sounds, update by update ----------------------------------------------

// A script of held inputs; after the numbered update (counting from 1) the frame shown and
// both sounds' play counts must be as listed. Animation steps fall on every sixth update.
struct Segment {
    Held held;
    int frames;
};
struct Checkpoint {
    int update;
    std::uint32_t frame;
    int footstepA;
    int footstepB;
    const char* why;
};

const std::vector<Segment> kScript{
    {kNothing, 30},  //   1..30  standing
    {kRight, 54},    //  31..84  walking right up to frame 3
    {kNothing, 20},  //  85..104 standing on frame 3
    {kRight, 8},     // 105..112 walking on from frame 3
    {kUp, 1},        // 113      walking jump (no onIdle: keeps 10 px/step)
    {kNothing, 47},  // 114..160 in the air, lands at 153, then stands
    {kUp, 1},        // 161      jump from standing
    {kNothing, 59},  // 162..220 in the air, lands at 201, then stands
    {kRight, 14},    // 221..234 walking on from frame 4
    {kDown, 36},     // 235..270 only Down held: still walking
    {kUp, 82},       // 271..352 Up held: lands at 311, jumps again at 312, lands at 352
};

const std::vector<Checkpoint> kCheckpoints{
    {30, 0, 0, 0, "standing still never animates"},
    {35, 0, 0, 0, "first walking update is not an animation step"},
    {36, 1, 1, 0, "frame 1 is a footfall"},
    {54, 4, 2, 0, "frame 4 is a footfall"},
    {66, 0, 2, 0, "cycle wraps from 5 to 0"},
    {72, 1, 3, 0, "second cycle, first footfall"},
    {84, 3, 3, 0, "stopped on frame 3"},
    {104, 3, 3, 0, "standing keeps frame 3"},
    {107, 3, 3, 0, "walking again, before the next step"},
    {108, 4, 4, 0, "resumed from 3: frame 4 with a footstep"},
    {113, 4, 4, 0, "take-off frame"},
    {114, 3, 4, 0, "rising"},
    {131, 3, 4, 0, "still rising"},
    {132, 4, 4, 0, "vertical speed 0 while moving sideways shows the falling frame"},
    {152, 4, 4, 0, "falling frame is no footfall in the air"},
    {153, 4, 4, 1, "landing"},
    {160, 4, 4, 1, "standing after the landing keeps frame 4"},
    {162, 3, 4, 1, "standing jump rising"},
    {180, 3, 4, 1, "top of a standing jump counts as still"},
    {185, 3, 4, 1, "frame 3 lasts until the next step"},
    {186, 4, 4, 1, "falling"},
    {200, 4, 4, 1, "falling"},
    {201, 4, 4, 2, "landing still: velocity (0, 0)"},
    {220, 4, 4, 2, "standing keeps the falling frame"},
    {221, 4, 4, 2, "walking again, before the next step"},
    {222, 5, 4, 2, "from 4 to 5 without a sound"},
    {228, 0, 4, 2, "wrap"},
    {234, 1, 5, 2, "footfall"},
    {252, 4, 6, 2, "Down held: still walking, footfall"},
    {270, 1, 7, 2, "Down held: footfall"},
    {276, 3, 7, 2, "held jump rising"},
    {293, 3, 7, 2, "held jump rising"},
    {294, 4, 7, 2, "held jump falling"},
    {310, 4, 7, 2, "held jump falling"},
    {311, 4, 7, 3, "first landing"},
    {312, 3, 7, 3, "jumped again at once"},
    {351, 4, 7, 3, "second jump falling"},
    {352, 4, 7, 4, "second landing"},
};

TEST_P(PipwickInScene, FrameAndSoundsFollowTheScriptUpdateByUpdate) {
    auto checkpoint = kCheckpoints.begin();
    int update = 0;
    for (const Segment& segment : kScript) {
        for (int i = 0; i < segment.frames; ++i) {
            frame(segment.held);
            ++update;
            if (checkpoint != kCheckpoints.end() && checkpoint->update == update) {
                SCOPED_TRACE("update " + std::to_string(update) + ": " + checkpoint->why);
                EXPECT_EQ(pipwick->currentFrame, checkpoint->frame);
                EXPECT_EQ(pipwick->footstepA.playCount(), checkpoint->footstepA);
                EXPECT_EQ(pipwick->footstepB.playCount(), checkpoint->footstepB);
                EXPECT_EQ(pipwick->sourceRect.x,
                          static_cast<float>(checkpoint->frame) * static_cast<float>(pipwick->frameWidth));
                ++checkpoint;
            }
        }
    }
    EXPECT_EQ(checkpoint, kCheckpoints.end()) << "the script ended before every checkpoint was reached";
}

// ---- Loading and releasing ----------------------------------------------------------------

TEST_F(PipwickLoading, EachFailedLoadNamesItsFileAndReleasesWhatWasLoadedBefore) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> present;
        std::string message;
    };
    const std::array cases{
        Case{"no sheet", {{"step.mp3", kStepName}, {"land.mp3", kLandingName}},
             "Failed to load Texture from file: Data/pipwick.png"},
        Case{"no first footstep", {{"sheet-510.png", kSheetName}, {"land.mp3", kLandingName}},
             "Failed to load Sound from file: Data/footstep-grass-A.mp3"},
        Case{"no landing sound", {{"sheet-510.png", kSheetName}, {"step.mp3", kStepName}},
             "Failed to load Sound from file: Data/footstep-grass-B.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchGameDirectory directory(c.present);
        const int texturesBefore = engine::Texture::liveCount();
        const int soundsBefore = engine::Sound::liveCount();
        EXPECT_EQ(testing_support::thrownMessage<engine::EngineError>([] { Pipwick pipwick; }), c.message);
        EXPECT_EQ(engine::Texture::liveCount(), texturesBefore);
        EXPECT_EQ(engine::Sound::liveCount(), soundsBefore);
    }
}

TEST_F(PipwickLoading, HoldsOneTextureAndTwoSoundsForItsLifetime) {
    ScratchGameDirectory directory(fixtureAssets());
    const int texturesBefore = engine::Texture::liveCount();
    const int soundsBefore = engine::Sound::liveCount();
    {
        Pipwick pipwick;
        EXPECT_EQ(engine::Texture::liveCount(), texturesBefore + 1);
        EXPECT_EQ(engine::Sound::liveCount(), soundsBefore + 2);
    }
    EXPECT_EQ(engine::Texture::liveCount(), texturesBefore);
    EXPECT_EQ(engine::Sound::liveCount(), soundsBefore);
}

// ---- Geometry and drawing -------------------------------------------------------------------

TEST_F(PipwickGeometry, FrameWidthAndAnchorFollowTheSheetWidth) {
    constexpr float kSheetHeight = 24.0f;  // height of the fixture sheets
    struct Case {
        int sheetWidth;
        std::int32_t frameWidth;
        float anchorLeftOfPosition;
    };
    const std::array cases{
        Case{510, 85, 42.0f},  // six whole frames; half of 85 truncates to 42
        Case{515, 85, 42.0f},  // the five rightmost columns belong to no frame
        Case{522, 87, 43.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("sheet " + std::to_string(c.sheetWidth) + " wide");
        ScratchGameDirectory directory(fixtureAssets(c.sheetWidth));
        Pipwick pipwick;
        pipwick.position = {300.0f, 500.0f};

        EXPECT_EQ(pipwick.frameCount, 6u);
        EXPECT_EQ(pipwick.frameWidth, c.frameWidth);
        EXPECT_EQ(pipwick.sourceRect,
                  (engine::Rectangle{0.0f, 0.0f, static_cast<float>(c.frameWidth), kSheetHeight}));
        EXPECT_EQ(pipwick.getBounds(),
                  (engine::Rectangle{300.0f - c.anchorLeftOfPosition, 500.0f - kSheetHeight,
                                     static_cast<float>(c.frameWidth), kSheetHeight}));
    }
}

TEST_P(PipwickInScene, BoundsHangFromThePositionAndRestOnTheGroundLine) {
    const engine::Rectangle bounds = pipwick->getBounds();
    EXPECT_EQ(pipwick->frameWidth, pipwick->texture.width() / 6);
    EXPECT_EQ(bounds.width, static_cast<float>(pipwick->frameWidth));
    EXPECT_EQ(bounds.height, static_cast<float>(pipwick->texture.height()));
    EXPECT_EQ(bounds.y + bounds.height, ground());

    frame(kNothing);
    EXPECT_TRUE(pipwick->onGround);
    EXPECT_EQ(pipwick->position.y, ground()) << "standing on the line, it neither sinks nor falls";
    EXPECT_EQ(pipwick->footstepB.playCount(), 0) << "no landing sound on the first step";
}

// Reads back what draw() put on the screen: the fixture sheet's frames each have their own
// colour and a black marker in their two leftmost columns.
class PipwickDrawing : public EngineOpen {
protected:
    static constexpr int kFrameWidth = 85;
    static constexpr int kSheetHeight = 24;
    static constexpr int kMarkerColumns = 2;

    struct Pixel {
        std::uint8_t r, g, b, a;
        friend bool operator==(const Pixel&, const Pixel&) = default;
    };
    static constexpr Pixel kBackground{245, 245, 245, 255};
    static constexpr Pixel kMarker{0, 0, 0, 255};
    static constexpr std::array<Pixel, 6> kFrameColours{{{200, 40, 40, 255},
                                                         {40, 200, 40, 255},
                                                         {40, 40, 200, 255},
                                                         {200, 200, 40, 255},
                                                         {200, 40, 200, 255},
                                                         {40, 200, 200, 255}}};

    // One row through the middle of the drawn frame, from one pixel left of the anchor to
    // one pixel right of the frame.
    std::vector<Pixel> drawnRow() {
        const int left = static_cast<int>(pipwick->position.x) - kFrameWidth / 2 - 1;
        const int top = static_cast<int>(pipwick->position.y) - kSheetHeight;
        std::vector<Pixel> row(kFrameWidth + 2);
        engine::beginDrawing();
        engine::clearBackground(engine::RAYWHITE);
        pipwick->draw();
        const bool read = engine::readPixels(left, top + kSheetHeight / 2, static_cast<int>(row.size()), 1,
                                             row.data());
        engine::endDrawing();
        EXPECT_TRUE(read);
        return row;
    }

    // The frame's own pixels, left to right on the screen, with the marker on the given side.
    static std::vector<Pixel> expectedRow(std::uint32_t frame, bool mirrored) {
        std::vector<Pixel> row(kFrameWidth + 2, kFrameColours[frame]);
        row.front() = kBackground;
        row.back() = kBackground;
        for (int i = 0; i < kMarkerColumns; ++i) {
            row[mirrored ? kFrameWidth - i : 1 + i] = kMarker;
        }
        return row;
    }

    void SetUp() override {
        directory = std::make_unique<ScratchGameDirectory>(fixtureAssets());
        pipwick = std::make_shared<Pipwick>();
        pipwick->position = {kStartX, static_cast<float>(scene.groundLevel)};
        scene.player = pipwick;
        scene.actors.push_back(pipwick);
    }

    std::unique_ptr<ScratchGameDirectory> directory;
    Scene scene;
    std::shared_ptr<Pipwick> pipwick;
};

TEST_F(PipwickDrawing, DrawsTheCurrentFrameAtTheAnchorMirroredWhenFacingLeft) {
    EXPECT_EQ(drawnRow(), expectedRow(0, false)) << "frame 0, facing right";

    constexpr int kUpdatesPerStep = 6;
    for (int i = 0; i < kUpdatesPerStep; ++i) {
        deliver(scene, kRight);
        scene.update();
    }
    ASSERT_EQ(pipwick->currentFrame, 1u);
    EXPECT_EQ(drawnRow(), expectedRow(1, false)) << "frame 1, facing right";

    deliver(scene, kLeft);
    scene.update();
    EXPECT_EQ(drawnRow(), expectedRow(1, true)) << "frame 1, facing left";
}

}  // namespace
