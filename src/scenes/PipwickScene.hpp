// The playable level: the level map ("Data/Level 1.tmj" unless chosen otherwise) under a fixed camera,
// with Pipwick on the ground line.
#pragma once

#include "scenes/TileMap2DScene.hpp"

class PipwickScene : public TileMap2DScene {
public:
    PipwickScene() = default;      ///< loads nothing; init builds the level
    ~PipwickScene() override;      ///< releases the map, then the character and the camera

    void init() override;  ///< sets the ground line and camera, loads the map, places the character

private:
    bool started_ = false;  // init finished: the log has said so, and says so again when the level goes
};
