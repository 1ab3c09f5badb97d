// The 2D view transform and its inverse.
#include "engine/camera.hpp"

#include <algorithm>

#include "engine/frame/rotation.hpp"

namespace engine {
namespace {

// A zero zoom collapses the whole world onto one point and cannot be inverted; reading it as 1
// keeps the all-zero camera an identity when going back from the screen.
float invertibleZoom(float zoom) { return zoom == 0.0f ? 1.0f : zoom; }

}  // namespace

Vector2 worldToScreen(Vector2 world, const Camera2D& camera) {
    return detail::Rotation(camera.rotation).apply((world - camera.target) * camera.zoom) + camera.offset;
}

Vector2 screenToWorld(Vector2 screen, const Camera2D& camera) {
    const Vector2 unturned = detail::Rotation(-camera.rotation).apply(screen - camera.offset);
    return unturned * (1.0f / invertibleZoom(camera.zoom)) + camera.target;
}

Rectangle visibleWorldRect(const Camera2D& camera, int screenWidth, int screenHeight) {
    const auto w = static_cast<float>(screenWidth);
    const auto h = static_cast<float>(screenHeight);
    const Vector2 corners[] = {screenToWorld({0, 0}, camera), screenToWorld({w, 0}, camera),
                               screenToWorld({w, h}, camera), screenToWorld({0, h}, camera)};
    Vector2 low = corners[0];
    Vector2 high = corners[0];
    for (const Vector2& c : corners) {
        low = {std::min(low.x, c.x), std::min(low.y, c.y)};
        high = {std::max(high.x, c.x), std::max(high.y, c.y)};
    }
    return {low.x, low.y, high.x - low.x, high.y - low.y};
}

}  // namespace engine
