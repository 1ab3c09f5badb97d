// The camera a scene draws through: a 2D view that is also an actor, with a linked actor.
#pragma once

#include <memory>

#include "core/Actor.hpp"
#include "engine/camera.hpp"

// The view is set at construction and never changes; update() leaves it where it is.
class TrackingCamera2D : public engine::Camera2D, public Actor {
public:
    TrackingCamera2D() = default;  ///< all zero, zoom included
    TrackingCamera2D(engine::Vector2 offset, engine::Vector2 target, float rotation, float zoom);
    TrackingCamera2D(const TrackingCamera2D& other);  ///< copies the view only, never the linked actor
    TrackingCamera2D& operator=(const TrackingCamera2D&) = delete;
    ~TrackingCamera2D() override = default;

    bool update(bool onGround) override;  ///< changes nothing

    void setTrackedActor(std::shared_ptr<Actor> actor);  ///< links an actor (shared), releasing the previous one
    std::shared_ptr<Actor> getTrackedActor() const;      ///< the linked actor, or empty

private:
    std::shared_ptr<Actor> trackedActor;  ///< the linked actor, shared with the scene; may be empty
};

// Stands in for a missing scene camera when a map is drawn; all zero for the program's life.
extern TrackingCamera2D defaultCamera;
