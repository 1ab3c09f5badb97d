// A scene whose world is a tile map, drawn behind its actors through the scene's camera.
#pragma once

#include <memory>
#include <string>

#include "core/Scene.hpp"
#include "tilemap/TileMap2D.hpp"

class TileMap2DScene : public Scene {
public:
    std::shared_ptr<TileMap2D> tileMap;  ///< the map drawn under the actors; may be empty

    TileMap2DScene();                                 ///< no map yet; loads nothing
    explicit TileMap2DScene(const std::string& path);  ///< loads the map at `path`
    ~TileMap2DScene() override;                       ///< releases the map before the scene's actors

    engine::Vector2 getWorldSize() override;  ///< the map's size in tiles, or the screen size without a map
    std::shared_ptr<Scene> update() override;  ///< gives the map its frame, then the scene's physics step
    void draw() override;                      ///< background, map, then actors, through the camera
};
