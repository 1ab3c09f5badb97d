// A turn by a fixed angle, with its sine and cosine worked out once. Internal to the engine.
#pragma once

#include <cmath>
#include <numbers>

#include "engine/types.hpp"

namespace engine::detail {

// With y growing downwards, a positive angle turns clockwise on screen.
class Rotation {
public:
    explicit Rotation(double degrees = 0.0)
        : cos_(std::cos(degrees * kRadiansPerDegree)), sin_(std::sin(degrees * kRadiansPerDegree)) {}

    // `v` turned about the origin.
    Vector2 apply(Vector2 v) const {
        return {static_cast<float>(v.x * cos_ - v.y * sin_), static_cast<float>(v.x * sin_ + v.y * cos_)};
    }

private:
    static constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
    double cos_;  ///< cosine of the angle
    double sin_;  ///< sine of the angle
};

}  // namespace engine::detail
