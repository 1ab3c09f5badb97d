// Plain value types shared by every part of the engine: vectors, rectangles, colours.
#pragma once

#include <cstdint>

namespace engine {

// A point or a displacement in pixels (x to the right, y downwards).
struct Vector2 {
    float x = 0.0f;  ///< horizontal component
    float y = 0.0f;  ///< vertical component, growing downwards
};

// An axis-aligned rectangle; a negative width in a source rectangle means "mirrored".
struct Rectangle {
    float x = 0.0f;       ///< left edge
    float y = 0.0f;       ///< top edge
    float width = 0.0f;   ///< extent to the right
    float height = 0.0f;  ///< extent downwards
};

// An 8-bit-per-channel RGBA colour.
struct Color {
    std::uint8_t r = 0;    ///< red
    std::uint8_t g = 0;    ///< green
    std::uint8_t b = 0;    ///< blue
    std::uint8_t a = 255;  ///< alpha, 255 is opaque

    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color RAYWHITE{245, 245, 245, 255};  ///< the scenes' background
inline constexpr Color RED{230, 41, 55, 255};         ///< titles and error texts
inline constexpr Color WHITE{255, 255, 255, 255};     ///< neutral tint
inline constexpr Color BLACK{0, 0, 0, 255};           ///< the error screen

inline Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
inline bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const Rectangle& a, const Rectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace engine
