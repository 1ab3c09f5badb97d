// The map checker's preview: a whole map drawn by the game's own drawing code into a PNG.
#pragma once

#include <string>

#include "map_report.hpp"

// Draws the checked map through a camera at the world's origin (offset and target (0, 0),
// zoom 1) into `pngPath`, one image pixel per world pixel, as large as the map in pixels, over
// the game's background colour. Runs headless. Throws std::runtime_error (or the game's own
// map and texture errors) with the text to show.
// The report's already loaded map gives the picture's size, so the file is read only once more,
// by the game's own loading.
void renderMapPreview(const mapcheck::MapReport& report, const std::string& pngPath);
