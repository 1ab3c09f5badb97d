// The map checker's preview: a whole map drawn by the game's own drawing code into a PNG.
#pragma once

#include <chrono>
#include <string>

#include "mapreport/map_report.hpp"

// Draws the checked map into `pngPath`, one image pixel per world pixel, over the game's
// background colour, framed as the Tiled editor's rasterizer frames it: the map's rectangle (for
// an infinite map, the 16 x 16 blocks of cells that hold tiles) widened by the layers' offsets,
// with parallax layers where the game puts them when the view is centred on the map.
// Tile animations show as they are `time` after loading. Runs headless. Throws
// std::runtime_error (or the game's own map and texture errors) with the text to show.
// The report's already loaded map gives the picture's frame and is then handed to the game's
// map code, so the file is not read again; only a map that could not be read is read once more,
// for the game's own text of why. A map refused only for layers the game cannot draw
// (`report.drawableLeavingOut`) is drawn without them.
void renderMapPreview(mapreport::MapReport&& report, const std::string& pngPath,
                      std::chrono::milliseconds time = std::chrono::milliseconds(0));

// Draws what the player sees when the level starts with the map at `mapPath` into `pngPath`: a
// frame of `width` x `height` pixels through the level's camera, the map at time 0, and Pipwick
// standing at his start, drawn by the game's own level scene. Its sprite and sounds come from
// `dataFolder`. Runs headless. With `leaveOutUndrawable`, the map is read without the layers the
// game cannot draw (object layers, image layers without an image), for a map refused only for
// those. Throws the game's own errors, or std::runtime_error when the picture cannot be written.
void renderLevelView(const std::string& mapPath, const std::string& dataFolder, const std::string& pngPath, int width,
                     int height, bool leaveOutUndrawable = false);
