// A level opened while the game runs, as the web page opens one from a designer's folder: Start
// Game plays it from then on, and a watched one is reloaded in place after each save.
#pragma once

#include <optional>
#include <string>

#include "app/FrameLoop.hpp"
#include "app/detail/LevelWatch.hpp"

// The frame hook that hands the game a level opened from outside. Until something is opened it
// does nothing, and the game plays its own level.
class OpenedLevel final : public FrameHooks {
public:
    /// From the next frame on, the game's level is `mapFile`, with Pipwick's sprite and sounds
    /// from `dataFolder`: a level being played leaves for the menu, whose Start Game then plays the
    /// new one, as --level does. With `watch`, its files are watched while it is played, and the
    /// level is reloaded in place after each save, as with --watch.
    void open(const std::string& mapFile, const std::string& dataFolder, bool watch);

    void afterUpdate(Scene& current) override;  ///< leaves a level that another one replaced; else the watch's step
    void drawOver(Scene& current) override;     ///< the watch's banner for a save that did not load

private:
    std::optional<LevelWatch> watch_;  ///< while the opened level is watched
    bool inLevel_ = false;             ///< the last frame's scene was a level
    bool leaveLevel_ = false;          ///< the level being played is the one before the last open
};
