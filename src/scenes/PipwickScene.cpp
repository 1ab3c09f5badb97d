// The level scene: the fixed camera, the ground line and the character, worked out from the window size.
#include "scenes/PipwickScene.hpp"

#include <chrono>

#include "actors/Pipwick.hpp"
#include "core/GameFiles.hpp"
#include "core/TrackingCamera2D.hpp"
#include "engine/engine.hpp"
#include "scenes/LevelView.hpp"

// Released in the order the scenes below would release them (the map, then the actors), so that
// the log's line comes once the level's pictures and sounds are gone.
PipwickScene::~PipwickScene() {
    if (levelFile_.empty()) return;
    tileMap.reset();
    Scene::clear();
    engine::logInfo("LEVEL: left %s", levelFile_.c_str());
}

void PipwickScene::init() {
    const auto began = std::chrono::steady_clock::now();
    const int picturesBefore = engine::Texture::liveCount();
    const int soundsBefore = engine::Sound::liveCount();
    const std::string levelFile = gameFiles().levelFile;
    const int width = engine::screenWidth();
    const int height = engine::screenHeight();
    // Taken before the map exists, so this is the screen size, not the map's.
    const engine::Vector2 worldSize = getWorldSize();
    const LevelView view = levelViewFor(width, height, worldSize.y);
    groundLevel = view.groundLevel;
    camera = std::make_shared<TrackingCamera2D>(view.camera.offset, view.camera.target, view.camera.rotation,
                                                view.camera.zoom);
    tileMap = std::make_shared<TileMap2D>(levelFile);

    auto pipwick = std::make_shared<Pipwick>();
    pipwick->position = view.start;
    player = pipwick;
    actors.push_back(pipwick);

    // One line for the level, not one for each of its pictures and sounds.
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    engine::logInfo("LEVEL: started %s: %d pictures and %d sounds loaded in %lld ms", levelFile.c_str(),
                    engine::Texture::liveCount() - picturesBefore, engine::Sound::liveCount() - soundsBefore,
                    static_cast<long long>(took.count()));
    levelFile_ = levelFile;
}
