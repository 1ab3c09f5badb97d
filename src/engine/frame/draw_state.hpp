// What drawing keeps between calls: the camera of the current 2D mode and the quads being gathered.
#pragma once

#include "engine/camera.hpp"
#include "engine/frame/quad_batch.hpp"
#include "engine/frame/rotation.hpp"

namespace engine::detail {

// The camera of the current 2D mode, with its turn worked out once rather than per vertex.
struct CameraMode {
    bool active = false;  ///< between beginMode2D and endMode2D
    Camera2D camera;      ///< the camera drawing goes through
    Rotation rotation;    ///< the camera's turn
};

// Drawing's own state, kept by the open window.
struct DrawState {
    CameraMode mode;  ///< the current 2D mode
    QuadBatch quads;  ///< reused between calls, so that drawing thousands of tiles a frame allocates nothing
};

}  // namespace engine::detail
