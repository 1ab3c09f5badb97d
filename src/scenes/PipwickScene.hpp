// The playable level: the level map ("Data/Level 1.tmj" unless chosen otherwise) under a fixed camera,
// with Pipwick on the ground line.
#pragma once

#include <string>

#include "scenes/TileMap2DScene.hpp"

class PipwickScene : public TileMap2DScene {
public:
    PipwickScene() = default;      ///< loads nothing; init builds the level
    ~PipwickScene() override;      ///< releases the map, then the character and the camera

    void init() override;  ///< sets the ground line and camera, loads the map, places the character

private:
    // The map init loaded, once it finished: the log names it when the level goes, whatever level
    // the game's files name by then (a level opened while this one plays).
    std::string levelFile_;
};
