// Loading a scene's tile map and drawing it behind the actors.
#include "scenes/TileMap2DScene.hpp"

#include <algorithm>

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
    const float frameTime = engine::frameTime();
    if (tileMap) tileMap->update(frameTime);
    return Scene::update();
}

void TileMap2DScene::draw() {
    if (tileMap) {
        // The map gets a copy of the view only; without a camera, the all-zero default one.
        // It stands still far more often than not, so it is drawn from its cached picture.
        const TrackingCamera2D view(camera ? *camera : defaultCamera);
        std::vector<std::optional<Actor::Look>> looks;
        looks.reserve(actors.size());
        for (const auto& actor : actors) looks.push_back(actor->look());
        const bool everyLookKnown = std::all_of(looks.begin(), looks.end(), [](const auto& look) { return look.has_value(); });
        // When neither the map's picture nor any actor changed, the frame would be the last one.
        if (everyLookKnown && looks == drawnLooks &&
            tileMap->backdropIsCurrent(view, camera.get(), engine::WHITE, engine::RAYWHITE) && engine::keepLastFrame()) {
            return;
        }
        drawnLooks = std::move(looks);
        tileMap->drawBackdrop(view, camera.get(), engine::WHITE, engine::RAYWHITE);
    } else {
        engine::clearBackground(engine::RAYWHITE);
    }
    if (camera) engine::beginMode2D(*camera);
    drawActors();
    if (camera) engine::endMode2D();
}
