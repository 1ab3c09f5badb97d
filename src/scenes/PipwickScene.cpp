// The level scene: the fixed camera, the ground line and the character, worked out from the window size.
#include "scenes/PipwickScene.hpp"

#include <cmath>

#include "actors/Pipwick.hpp"
#include "core/GameFiles.hpp"
#include "core/TrackingCamera2D.hpp"
#include "engine/engine.hpp"

namespace {

// How far below the world's height the top edge of the level's fixed view lies, in pixels.
// tools/level_view.py reads it from here for the level's generator and preview.
constexpr float kViewTopBelowWorldHeight = 1765.0f;

}  // namespace

PipwickScene::~PipwickScene() = default;

void PipwickScene::init() {
    const int width = engine::screenWidth();
    const int height = engine::screenHeight();
    // Taken before the map exists, so this is the screen size, not the map's.
    const engine::Vector2 worldSize = getWorldSize();
    const float targetY = worldSize.y + kViewTopBelowWorldHeight - static_cast<float>(height / 2);
    // The ground line sits a quarter of the screen below the view's centre.
    groundLevel = static_cast<int>(std::trunc(static_cast<float>(height / 4) + targetY));

    const engine::Vector2 screenCentre{static_cast<float>(width / 2), static_cast<float>(height / 2)};
    camera = std::make_shared<TrackingCamera2D>(screenCentre, engine::Vector2{screenCentre.x, targetY}, 0.0f, 1.0f);
    tileMap = std::make_shared<TileMap2D>(gameFiles().levelFile);

    auto pipwick = std::make_shared<Pipwick>();
    pipwick->position = {static_cast<float>(width / 2), static_cast<float>(groundLevel)};
    player = pipwick;
    actors.push_back(pipwick);
}
