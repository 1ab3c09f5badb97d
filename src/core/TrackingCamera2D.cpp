// The scene camera: a fixed 2D view that can hold on to the actor it is linked with.
#include "core/TrackingCamera2D.hpp"

#include <utility>

TrackingCamera2D defaultCamera;

TrackingCamera2D::TrackingCamera2D(engine::Vector2 offset, engine::Vector2 target, float rotation, float zoom)
    : engine::Camera2D{offset, target, rotation, zoom} {}

TrackingCamera2D::TrackingCamera2D(const TrackingCamera2D& other)
    : engine::Camera2D(static_cast<const engine::Camera2D&>(other)), Actor() {}

bool TrackingCamera2D::update(bool /*onGround*/) { return true; }

void TrackingCamera2D::setTrackedActor(std::shared_ptr<Actor> actor) { trackedActor = std::move(actor); }

std::shared_ptr<Actor> TrackingCamera2D::getTrackedActor() const { return trackedActor; }
