// Loading a scene's tile map and drawing it behind the actors.
#include "scenes/TileMap2DScene.hpp"

#include "core/TrackingCamera2D.hpp"
#include "engine/engine.hpp"

TileMap2DScene::TileMap2DScene() = default;

TileMap2DScene::TileMap2DScene(const std::string& path) : tileMap(std::make_shared<TileMap2D>(path)) {}

TileMap2DScene::~TileMap2DScene() {
    tileMap.reset();  // the map goes before the scene's actors and camera
}

engine::Vector2 TileMap2DScene::getWorldSize() {
    return tileMap ? tileMap->getSize() : Scene::getWorldSize();
}

std::shared_ptr<Scene> TileMap2DScene::update() {
    // Tile animations keep the game's time: one step's worth each update.
    if (tileMap) tileMap->update(engine::stepTime());
    return Scene::update();
}

void TileMap2DScene::draw() {
    engine::clearBackground(engine::RAYWHITE);
    if (camera) engine::beginMode2D(*camera);
    // The map gets a copy of the view only; without a camera, the all-zero default one.
    if (tileMap) tileMap->draw(TrackingCamera2D(camera ? *camera : defaultCamera), engine::WHITE);
    drawActors();
    if (camera) engine::endMode2D();
}
