// Internal to the engine's drawing: placing quads in the world and handing them to SDL.
#pragma once

#include <SDL.h>

#include <vector>

#include "engine/camera.hpp"
#include "engine/frame/rotation.hpp"
#include "engine/types.hpp"

namespace engine::detail {

class ShownFrame;

// The camera of the current 2D mode, with its turn worked out once rather than per vertex.
struct CameraMode {
    bool active = false;  ///< between beginMode2D and endMode2D
    Camera2D camera;      ///< the camera drawing goes through
    Rotation rotation;    ///< the camera's turn

    /// The same transform as worldToScreen, with the rotation's sine and cosine cached; identity outside the mode.
    Vector2 toScreen(Vector2 world) const {
        if (!active) return world;
        return rotation.apply((world - camera.target) * camera.zoom) + camera.offset;
    }
};

// Where a picture's own coordinates land in the world: its `origin` goes to `anchor`, and the
// picture is turned about that point by `rotation` degrees (clockwise on screen).
class Placement {
public:
    Placement(Vector2 anchor, Vector2 origin, float rotation);  ///< rotation in degrees
    explicit Placement(Vector2 anchor);                         ///< unturned, origin at (0, 0)
    Vector2 toWorld(Vector2 local) const;                       ///< a local point in world pixels

private:
    Vector2 anchor_;     ///< world point the origin lands on
    Vector2 origin_;     ///< the turning point, in the picture's own coordinates
    Rotation rotation_;  ///< the turn about the origin
};

// The part of a texture a quad shows, in texture coordinates 0..1 (u1 < u0 mirrors).
struct TextureWindow {
    float u0 = 0.0f;  ///< left edge
    float v0 = 0.0f;  ///< top edge
    float u1 = 1.0f;  ///< right edge
    float v1 = 1.0f;  ///< bottom edge
};

// `source` in texture pixels as a TextureWindow; a negative width or height mirrors that axis.
TextureWindow textureWindow(Rectangle source, int textureWidth, int textureHeight);

// Quads gathered for one texture and submitted in a single SDL_RenderGeometry call, each
// corner passed through the active camera so zoom and rotation apply exactly.
class QuadBatch {
public:
    QuadBatch(const CameraMode& mode, ShownFrame& frame)
        : mode_(mode), frame_(frame) {}  ///< through `mode` into `frame`
    void add(const Placement& placement, Rectangle local, TextureWindow window, Color tint);  ///< a quad over `local`
    bool empty() const { return indices_.empty(); }  ///< nothing gathered yet
    /// Draws what was gathered with the texture blended so (null texture: plain colour), and empties.
    void submit(SDL_Texture* texture, SDL_BlendMode blend = SDL_BLENDMODE_BLEND);

private:
    const CameraMode& mode_;            ///< the camera the corners go through
    ShownFrame& frame_;                 ///< where the quads are drawn
    std::vector<SDL_Vertex> vertices_;  ///< corners gathered, already in screen pixels
    std::vector<int> indices_;          ///< three per triangle, into vertices_
    bool allUpright_ = true;            ///< every quad gathered has four vertices of its own, upright
};

}  // namespace engine::detail
