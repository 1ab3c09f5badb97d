// What drawing keeps between calls: the camera of the current 2D mode and the quads being gathered.
#pragma once

#include "engine/frame/quad_batch.hpp"

namespace engine::detail {

class ShownFrame;

// Drawing's own state, kept by the open window: what the free functions of drawing and text draw with.
struct DrawState {
    explicit DrawState(ShownFrame& frame) : quads(mode, frame) {}  ///< quads go into `frame`

    CameraMode mode;  ///< the current 2D mode
    QuadBatch quads;  ///< reused between calls, so that drawing thousands of tiles a frame allocates nothing
};

DrawState* openDrawing();  ///< the open window's drawing state, for the free functions; null while none is open

}  // namespace engine::detail
