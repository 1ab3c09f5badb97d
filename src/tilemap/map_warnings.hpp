// What the game shows differently from the editor in a map it accepts, under its own rules: it
// shows only its view of the world, over its own background colour; it repeats an image layer
// only over a band one frame long; it draws hidden layers, ignores opacity and tint, draws
// flipped cells unflipped, anchors tiles at the top-left of their cell where the editor anchors
// them at the bottom-left, and draws every map as orthogonal. Each warning is given only where
// it changes at least one pixel of what the game shows, and says how many: the view and the
// background in the level's first frame, the rest in the whole map's picture (as the map
// checker's --render draws it), however large: past a budget, counted at one pixel in a grid and
// given as "about" so many. It says what the game does and what the designer can change.
// The map checker prints them, and the game logs them for a level it watches.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/types.hpp"
#include "tiled/tiled.hpp"

namespace tilemap {

// What the game shows of a level's map: the frame's size and the world rectangle it shows.
struct GameView {
    int frameWidth = 0, frameHeight = 0;  ///< the frame, in pixels; a repeating image layer fills a band this long
    engine::Rectangle world;              ///< the part of the world the frame shows, in world pixels
    int groundLevel = 0;                  ///< world y of the line Pipwick stands on
};

// One difference: a code that stays the same from version to version (for level repositories'
// checks), and the text for the designer.
struct MapWarning {
    std::string code;  ///< "view-shows-nothing", "view-shows-part", "background-colour", "repeat-band",
                       ///< "not-orthogonal", "hidden-layer", "layer-opacity", "layer-tint", "flipped-cells",
                       ///< "tile-anchor"
    std::string text;  ///< what the game does and what the designer can change, naming the layer or tile set
};

// The pictures that the last warnings of a level read, kept for the next ones: a watch's reload
// then decodes only the pictures whose files changed, as the level's textures do.
class WarningPictures {
public:
    WarningPictures();   ///< none yet
    ~WarningPictures();  ///< lets them go
    WarningPictures(const WarningPictures&) = delete;
    WarningPictures& operator=(const WarningPictures&) = delete;

private:
    friend std::vector<MapWarning> mapWarnings(const tiled::Map& map, const GameView& view, const std::string& mapPath,
                                               WarningPictures* keep);
    struct Kept;
    std::unique_ptr<Kept> kept_;
};

// One warning per difference, naming the layer or tile set, what it reaches and how many pixels it
// changes. The pictures are read from beside `mapPath` as the game reads them (without a window);
// one that cannot be read counts as an opaque picture of its size. With `keep`, the pictures of
// the last call whose files are as they were are not read again, and this call's are kept.
std::vector<MapWarning> mapWarnings(const tiled::Map& map, const GameView& view, const std::string& mapPath,
                                    WarningPictures* keep = nullptr);

}  // namespace tilemap
