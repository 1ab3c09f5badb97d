// The level scene: the fixed camera, the ground line and the character, worked out from the window size.
#include "scenes/PipwickScene.hpp"

#include "actors/Pipwick.hpp"
#include "core/GameFiles.hpp"
#include "core/TrackingCamera2D.hpp"
#include "engine/engine.hpp"
#include "scenes/LevelView.hpp"

PipwickScene::~PipwickScene() = default;

void PipwickScene::init() {
    const int width = engine::screenWidth();
    const int height = engine::screenHeight();
    // Taken before the map exists, so this is the screen size, not the map's.
    const engine::Vector2 worldSize = getWorldSize();
    const LevelView view = levelViewFor(width, height, worldSize.y);
    groundLevel = view.groundLevel;
    camera = std::make_shared<TrackingCamera2D>(view.camera.offset, view.camera.target, view.camera.rotation,
                                                view.camera.zoom);
    tileMap = std::make_shared<TileMap2D>(gameFiles().levelFile);

    auto pipwick = std::make_shared<Pipwick>();
    pipwick->position = view.start;
    player = pipwick;
    actors.push_back(pipwick);
}
