// The level's fixed view: the camera, the ground line and the start, worked out from the frame size.
#include "scenes/LevelView.hpp"

#include <cmath>

namespace {

// How far below the world's height the top edge of the level's fixed view lies, in pixels.
// tools/level_view.py reads it from here for the level's generator and preview.
constexpr float kViewTopBelowWorldHeight = 1765.0f;

}  // namespace

LevelView levelViewFor(int frameWidth, int frameHeight, float worldHeight) {
    const float targetY = worldHeight + kViewTopBelowWorldHeight - static_cast<float>(frameHeight / 2);
    const engine::Vector2 frameMiddle{static_cast<float>(frameWidth / 2), static_cast<float>(frameHeight / 2)};
    LevelView view;
    view.camera = {frameMiddle, {frameMiddle.x, targetY}, 0.0f, 1.0f};
    // The ground line sits a quarter of the frame below the view's centre.
    view.groundLevel = static_cast<int>(std::trunc(static_cast<float>(frameHeight / 4) + targetY));
    view.start = {frameMiddle.x, static_cast<float>(view.groundLevel)};
    view.world = engine::visibleWorldRect(view.camera, frameWidth, frameHeight);
    return view;
}

tilemap::GameView levelGameView(int frameWidth, int frameHeight) {
    // The level scene works its view out before its map is loaded, from a world as high as the frame.
    const LevelView view = levelViewFor(frameWidth, frameHeight, static_cast<float>(frameHeight));
    return {frameWidth, frameHeight, view.world, view.groundLevel};
}
