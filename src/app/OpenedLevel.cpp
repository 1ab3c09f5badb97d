// Playing a level opened while the game runs, and watching it.
#include "app/detail/OpenedLevel.hpp"

#include "core/GameFiles.hpp"
#include "engine/engine.hpp"
#include "scenes/TileMap2DScene.hpp"

void OpenedLevel::open(const std::string& mapFile, const std::string& dataFolder, bool watch) {
    setGameFiles({dataFolder, mapFile});
    engine::logInfo("DATA: level %s", mapFile.c_str());
    watch_.reset();
    if (watch) watch_.emplace(mapFile);
    leaveLevel_ = inLevel_;
}

void OpenedLevel::afterUpdate(Scene& current) {
    inLevel_ = dynamic_cast<TileMap2DScene*>(&current) != nullptr;
    const bool leave = leaveLevel_ && inLevel_;
    leaveLevel_ = false;
    if (leave) {
        current.onBack();  // as the player would go back: the next frame is the menu's
        return;
    }
    if (watch_) watch_->afterUpdate(current);
}

void OpenedLevel::drawOver(Scene& current) {
    if (watch_) watch_->drawOver(current);
}
