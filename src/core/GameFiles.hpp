// Where the game reads its files: the data folder and the level's map, chosen at start-up.
#pragma once

#include <string>
#include <string_view>

// The files the game reads. By default they are "Data" and the level in it, relative to the
// working directory.
struct GameFiles {
    std::string dataFolder = "Data";             ///< the sprite, the sounds and the game's own level
    std::string levelFile = "Data/Level 1.tmj";  ///< the map that the level loads
};

// Replaces the files that gameFiles() reports. The top layer does this before the first scene, and
// again for a level opened while the game runs (the web page's Level Lab); a level already being
// played keeps the map it loaded.
void setGameFiles(GameFiles files);

// The files set last, or the defaults.
const GameFiles& gameFiles();

// `name` inside the data folder: "Data/pipwick.png" for "pipwick.png" by default.
std::string dataFile(std::string_view name);
