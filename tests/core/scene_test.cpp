// The scene's physics step, its command forwarding and its way back (to a stand-in for the menu).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "core/BackScene.hpp"
#include "core/Scene.hpp"
#include "core/TrackingCamera2D.hpp"
#include "engine/engine.hpp"
#include "recording_listener.hpp"

namespace {

// An actor that is a box of a given height standing on its position (bottom left corner),
// and that writes down what each update was told.
struct Box : Actor {
    float height = 0.0f;
    // Gets one entry per update, so its size also tells how many steps the actor took.
    std::vector<bool> groundFlags;

    explicit Box(float h) : height(h) {}
    bool update(bool onGround) override {
        groundFlags.push_back(onGround);
        return true;
    }
    // The rectangle's y is its top edge, and y grows downward: at position.y 675 with height 50
    // the box spans 625 to 675, so its bottom edge is the position.
    engine::Rectangle getBounds() override { return {position.x, position.y - height, 10.0f, height}; }
};

// Where back leads in these tests, in place of the menu that the game registers (tested with the app).
struct MenuStandIn : Scene {};

class SceneTest : public ::testing::Test {
protected:
    engine::Window window{1600, 900, "scene"};
    Scene scene;
    int backScenesMade = 0;

    void SetUp() override {
        // The lambda holds a pointer to this fixture, so TearDown() has to unset the factory
        // before the fixture is destroyed.
        setBackSceneFactory([this] {
            ++backScenesMade;
            return std::make_shared<MenuStandIn>();
        });
    }
    void TearDown() override { setBackSceneFactory(nullptr); }

    // The box is shared between the scene and the caller, so a test can read the actor after the
    // scene has moved it.
    std::shared_ptr<Box> addBox(float bottomY, float height = 50.0f) {
        auto box = std::make_shared<Box>(height);
        box->position = {100.0f, bottomY};
        scene.actors.push_back(box);
        return box;
    }
};

// The physics tests below build on these defaults: a ground line at 675 and a gravity of 1 per
// frame. The world size equals the fixture's window size.
TEST_F(SceneTest, NewSceneDefaults) {
    EXPECT_EQ(scene.groundLevel, 675);
    EXPECT_EQ(scene.gravity, 1.0f);
    EXPECT_FALSE(scene.camera);
    EXPECT_FALSE(scene.player);
    EXPECT_TRUE(scene.actors.empty());
    EXPECT_FALSE(scene.backRequested);
    EXPECT_FALSE(scene.shouldQuit());
    const engine::Vector2 size = scene.getWorldSize();
    EXPECT_EQ(size.x, 1600.0f);
    EXPECT_EQ(size.y, 900.0f);
}

// Touching the line counts as standing on it: gravity is not added, so the velocity stays 0
// instead of becoming 1.
TEST_F(SceneTest, ActorEndingExactlyOnTheLineRests) {
    auto box = addBox(675.0f);
    box->velocity = {0.0f, 0.0f};
    EXPECT_EQ(scene.update(), nullptr);
    EXPECT_EQ(box->position.y, 675.0f);
    EXPECT_EQ(box->velocity.y, 0.0f);
    EXPECT_EQ(box->groundFlags, std::vector<bool>{true});
}

// Each frame moves the actor by its old velocity and then adds gravity. The first frame thus
// leaves y at 665 and only raises the velocity to 1. In the last one 671 + 4 gives exactly 675,
// which is a landing, so the velocity becomes 0.
TEST_F(SceneTest, ActorAboveTheLineFallsUnderGravity) {
    auto box = addBox(665.0f);  // 10 px above the line
    const std::vector<float> expectedY = {665, 666, 668, 671, 675};
    const std::vector<float> expectedVy = {1, 2, 3, 4, 0};
    for (std::size_t frame = 0; frame < expectedY.size(); ++frame) {
        scene.update();
        EXPECT_EQ(box->position.y, expectedY[frame]) << "frame " << frame;
        EXPECT_EQ(box->velocity.y, expectedVy[frame]) << "frame " << frame;
    }
    EXPECT_EQ(box->groundFlags, (std::vector<bool>{false, false, false, false, true}));
}

// The move alone would end at 660 + 40 = 700, so the actor is put back up by 25 to the line. Only
// the vertical velocity is cleared.
TEST_F(SceneTest, ActorCrossingTheLineInOneFrameLandsOnIt) {
    auto box = addBox(660.0f);
    box->velocity = {3.0f, 40.0f};
    scene.update();
    EXPECT_EQ(box->position.y, 675.0f);
    EXPECT_EQ(box->position.x, 103.0f);
    EXPECT_EQ(box->velocity.y, 0.0f);
    EXPECT_EQ(box->velocity.x, 3.0f);  // nothing slows it sideways
    EXPECT_EQ(box->groundFlags, std::vector<bool>{true});
}

// The old velocity is applied first here too: 600 - 5 = 595 with velocity -4, then 595 - 4 = 591
// with velocity -3.
TEST_F(SceneTest, RisingActorKeepsRisingWhileGravityBuilds) {
    auto box = addBox(600.0f);
    box->velocity = {0.0f, -5.0f};
    scene.update();
    EXPECT_EQ(box->position.y, 595.0f);
    EXPECT_EQ(box->velocity.y, -4.0f);
    scene.update();
    EXPECT_EQ(box->position.y, 591.0f);
    EXPECT_EQ(box->velocity.y, -3.0f);
}

// The actor starts 25 px below the line and must be lifted to it, although a plain Actor defines
// no size of its own.
TEST_F(SceneTest, DefaultBoundsRestTheActorWithItsPositionOnTheLine) {
    auto actor = std::make_shared<Actor>();
    actor->position = {5.0f, 700.0f};
    scene.actors.push_back(actor);
    scene.update();
    EXPECT_EQ(actor->position.y, 675.0f);
    const engine::Rectangle fresh = Actor().getBounds();
    EXPECT_EQ(fresh, (engine::Rectangle{0, 0, 0, 0}));
    EXPECT_TRUE(Actor().update(false));
}

// onBack() only sets a flag; the next update() finishes its physics step, then makes the scene,
// returns it and clears the flag. The second update() therefore returns null and the factory count
// stays at 1.
TEST_F(SceneTest, BackReturnsOneNewMenuStandInAfterAFullStep) {
    auto box = addBox(600.0f);
    scene.onBack();
    EXPECT_TRUE(scene.backRequested);
    auto next = scene.update();
    EXPECT_NE(std::dynamic_pointer_cast<MenuStandIn>(next), nullptr);
    EXPECT_EQ(backScenesMade, 1);
    EXPECT_EQ(box->groundFlags.size(), 1u);  // the step still ran
    EXPECT_FALSE(scene.backRequested);
    EXPECT_EQ(scene.update(), nullptr);
    EXPECT_EQ(backScenesMade, 1);
}

// Removes the factory that SetUp() installed. The error comes from update(), where the scene is
// needed, not from onBack().
TEST_F(SceneTest, BackWithNoSceneToGoBackToFailsLoudly) {
    setBackSceneFactory(nullptr);
    scene.onBack();
    EXPECT_THROW(scene.update(), std::logic_error);
}

TEST_F(SceneTest, CommandsGoToThePlayerOnly) {
    scene.onUp();  // no player: nothing happens, nothing breaks
    auto player = std::make_shared<RecordingListener>();
    struct ListeningActor : Actor {
        std::shared_ptr<RecordingListener> sink;
        void onUp() override { sink->onUp(); }
        void onLeft() override { sink->onLeft(); }
        void onRight() override { sink->onRight(); }
        void onDown() override { sink->onDown(); }
        void onIdle() override { sink->onIdle(); }
        void onAction() override { sink->onAction(); }
        // Forwarded like the others so that a back reaching the player would appear in the log;
        // its absence there shows that the scene keeps that command to itself.
        void onBack() override { sink->onBack(); }
    };
    auto actor = std::make_shared<ListeningActor>();
    actor->sink = player;
    scene.player = actor;
    scene.onUp();
    scene.onLeft();
    scene.onRight();
    scene.onDown();
    scene.onIdle();
    scene.onAction();
    scene.onBack();
    EXPECT_EQ(player->log, (std::vector<std::string>{"up", "left", "right", "down", "idle", "action"}));
    EXPECT_TRUE(scene.backRequested);
}

// Before clear() the box has three owners: the local pointer, the actor list and the player. A
// count of 1 afterwards shows that the scene let go of both of its shares.
TEST_F(SceneTest, ClearDropsActorsAndPlayerButKeepsTheCamera) {
    auto box = addBox(600.0f);
    scene.player = box;
    scene.camera = std::make_shared<TrackingCamera2D>();
    scene.clear();
    EXPECT_FALSE(scene.player);
    EXPECT_TRUE(scene.actors.empty());
    EXPECT_TRUE(scene.camera);
    EXPECT_EQ(box.use_count(), 1);
}

TEST_F(SceneTest, CameraIsUpdatedButNotMoved) {
    scene.camera = std::make_shared<TrackingCamera2D>(engine::Vector2{800, 450}, engine::Vector2{10, 20}, 0.0f, 1.0f);
    // A velocity that would shift the camera to (5, 5) if the scene moved it the way it moves its
    // actors.
    scene.camera->velocity = {5.0f, 5.0f};
    scene.update();
    EXPECT_EQ(scene.camera->position, (engine::Vector2{0, 0}));
    EXPECT_EQ(scene.camera->target, (engine::Vector2{10, 20}));
}

}  // namespace
