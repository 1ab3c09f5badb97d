// The tracking camera keeps the view it was given, and copies carry only the view.
#include <gtest/gtest.h>

#include <memory>

#include "core/TrackingCamera2D.hpp"

namespace {

// Compares exactly, without a float tolerance, because the expected numbers are small literals
// that a float holds exactly. The checks are non-fatal, so one run reports every view field that
// differs.
void expectView(const engine::Camera2D& c, engine::Vector2 offset, engine::Vector2 target, float rotation, float zoom) {
    EXPECT_EQ(c.offset, offset);
    EXPECT_EQ(c.target, target);
    EXPECT_EQ(c.rotation, rotation);
    EXPECT_EQ(c.zoom, zoom);
}

// Zoom is expected to be 0 here, not 1, so a changed default shows up in this test.
TEST(TrackingCamera2DTest, DefaultCameraIsAllZero) {
    expectView(defaultCamera, {0, 0}, {0, 0}, 0.0f, 0.0f);
    EXPECT_EQ(defaultCamera.getTrackedActor(), nullptr);
    EXPECT_EQ(defaultCamera.position, (engine::Vector2{0, 0}));
}

// The actor is put far from the target, at (1234, 99) against (800, 2215), so any following would
// show in the view. Both ground flags are tried on the same camera.
TEST(TrackingCamera2DTest, UpdateChangesNothingEvenWhenTheLinkedActorMoves) {
    TrackingCamera2D camera({800, 450}, {800, 2215}, 0.0f, 1.0f);
    auto actor = std::make_shared<Actor>();
    camera.setTrackedActor(actor);
    for (bool onGround : {true, false}) {
        actor->position = {1234.0f, 99.0f};
        EXPECT_TRUE(camera.update(onGround));
        expectView(camera, {800, 450}, {800, 2215}, 0.0f, 1.0f);
        EXPECT_EQ(camera.position, (engine::Vector2{0, 0}));
        EXPECT_EQ(camera.velocity, (engine::Vector2{0, 0}));
    }
}

TEST(TrackingCamera2DTest, CopyCarriesTheViewOnly) {
    TrackingCamera2D camera({1, 2}, {3, 4}, 5.0f, 6.0f);
    camera.position = {7, 8};
    auto actor = std::make_shared<Actor>();
    camera.setTrackedActor(actor);
    // Taken after linking, so it already includes the camera's share; a copy that took the actor
    // along would raise it by one.
    const long countBefore = actor.use_count();

    TrackingCamera2D copy(camera);
    expectView(copy, {1, 2}, {3, 4}, 5.0f, 6.0f);
    EXPECT_EQ(copy.getTrackedActor(), nullptr);
    EXPECT_EQ(copy.position, (engine::Vector2{0, 0}));
    EXPECT_EQ(actor.use_count(), countBefore);
}

TEST(TrackingCamera2DTest, TrackedActorIsSharedAndReleased) {
    auto camera = std::make_unique<TrackingCamera2D>();
    auto actor = std::make_shared<Actor>();
    std::weak_ptr<Actor> watch = actor;
    EXPECT_EQ(camera->getTrackedActor(), nullptr);

    camera->setTrackedActor(actor);
    EXPECT_EQ(actor.use_count(), 2);
    camera->setTrackedActor(actor);  // the same pointer again changes no count
    EXPECT_EQ(actor.use_count(), 2);
    EXPECT_EQ(camera->getTrackedActor(), actor);

    // With the test's own share gone, only the camera keeps the actor alive. The weak pointer
    // observes this without adding a share.
    actor.reset();
    EXPECT_FALSE(watch.expired());
    camera.reset();  // the camera held the last share
    EXPECT_TRUE(watch.expired());

    TrackingCamera2D other;
    auto second = std::make_shared<Actor>();
    other.setTrackedActor(second);
    // Passing null is how a living camera lets go of its actor: the count falls from 2 to 1.
    other.setTrackedActor(nullptr);
    EXPECT_EQ(second.use_count(), 1);
}

}  // namespace
