// Where the level's fixed camera looks, where its ground line lies and where Pipwick starts, for
// a frame of a given size: what PipwickScene sets up, for whoever needs to know it beforehand.
#pragma once

#include "engine/camera.hpp"
#include "engine/types.hpp"
#include "tilemap/map_warnings.hpp"

// The level's view of the world for one frame size.
struct LevelView {
    engine::Camera2D camera;  ///< the level's camera: the frame's middle on the view's middle
    int groundLevel = 0;      ///< world y of the line the actors stand on
    engine::Vector2 start;    ///< where Pipwick stands when the level starts, in world pixels
    engine::Rectangle world;  ///< the world rectangle the frame shows, in pixels
};

// The level's view for a frame of `frameWidth` x `frameHeight` pixels, in a world `worldHeight`
// pixels high: what the level scene's getWorldSize gives before its map is loaded (the frame's
// height, since the scene has no map then).
LevelView levelViewFor(int frameWidth, int frameHeight, float worldHeight);

// What the level shows of its map in a frame of `frameWidth` x `frameHeight` pixels, as the map's
// warnings take it.
tilemap::GameView levelGameView(int frameWidth, int frameHeight);
