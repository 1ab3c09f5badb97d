// Hot reload for level designers: the level's map is read again whenever one of its files is saved.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/FrameLoop.hpp"
#include "app/detail/FileWatch.hpp"
#include "tilemap/map_warnings.hpp"

class TileMap2DScene;

// The files a map is drawn from, resolved as the map loader resolves them: the map itself,
// its external tile sets and every image it loads. Just the map when it does not read.
std::vector<std::filesystem::path> levelFiles(const std::string& mapFile);

// While the level runs, watches its files and reloads its map in place after each save, so
// the player keeps his place. A save that does not load leaves the last good map on screen
// under a banner with the reason (and the map checker's words for it), until a save that loads
// clears it. A map that loads but leaves the view empty, or shows a layer otherwise than the
// editor does, has those warnings on the banner until a save mends them.
class LevelWatch final : public FrameHooks {
public:
    explicit LevelWatch(std::string mapFile);  ///< watches `mapFile` and what it names

    void afterUpdate(Scene& current) override;  ///< starts watching a level that just began; reloads after a save
    void drawOver(Scene& current) override;     ///< the failure banner, while the last save is broken

    // Reads the map again and puts it into `level`; false (with the reason kept for the
    // banner) when it does not load, and then `level` keeps the map it had.
    bool reload(TileMap2DScene& level);
    /// the last reload's error as the banner shows it (an engine error's reason on a second line, as
    /// on the error screen); empty after a good one
    const std::string& failure() const { return failure_; }
    /// what the banner shows: the failure, then the warnings that leave the view empty or show a
    /// layer otherwise than the editor does ("warning: ..."), each kept until a reload mends it
    std::string banner() const;

private:
    std::string mapFile_;              ///< as given, so messages name it as the player did
    const Scene* watched_ = nullptr;   ///< the level being watched; null outside the level
    FileWatch files_;                  ///< the map's files, as of the last reload
    std::string failure_;              ///< shown on the banner while not empty
    std::string warnings_;             ///< the last good map's warnings for the banner, one a line
    tilemap::WarningPictures warningPictures_;  ///< what the last warnings read, for the next reload

    void track(Scene& current);          ///< follows the current level, reloads its map when its files changed
    void follow(TileMap2DScene& level);  ///< takes up a level that has just begun
    void watchFiles(const std::vector<std::filesystem::path>& extra);  ///< the map's files plus `extra`
};
