// A 2D view: which world point is shown where on the screen, turned and scaled.
#pragma once

#include "engine/types.hpp"

namespace engine {

// The four numbers of a 2D view. screen = R(rotation) * ((world - target) * zoom) + offset.
struct Camera2D {
    Vector2 offset;         ///< screen point at which `target` is drawn
    Vector2 target;         ///< world point shown at `offset`
    float rotation = 0.0f;  ///< clockwise turn of the view, in degrees
    float zoom = 0.0f;      ///< scale: 1 is one world pixel per screen pixel
};

Vector2 worldToScreen(Vector2 world, const Camera2D& camera);   ///< where a world point appears
Vector2 screenToWorld(Vector2 screen, const Camera2D& camera);  ///< inverse; identity-safe for zoom 0
Rectangle visibleWorldRect(const Camera2D& camera, int screenWidth, int screenHeight);  ///< the view, in world pixels

}  // namespace engine
