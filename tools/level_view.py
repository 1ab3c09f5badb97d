"""The level's fixed view, read from the game's own sources so that its numbers live in one place.

The window size comes from src/app/GameWindow.hpp and the depth of the view's top edge below the
world's height from src/scenes/LevelView.cpp; the rest is worked out the way
PipwickScene::init does it (world pixels, the camera never moves):
  the camera's target is (width / 2, height + depth - height / 2), its offset the screen's middle;
  the view shows x 0..width and y from target y - height / 2, one screen high;
  the ground line is a quarter of the screen below the target;
  a layer with parallax factor f is shifted by the target times (1 - f).
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
WINDOW_SOURCE = ROOT / "src" / "app" / "GameWindow.hpp"
LEVEL_SOURCE = ROOT / "src" / "scenes" / "LevelView.cpp"


def _constant(source, name):
    """The value of `constexpr <type> name = <number>;` in `source`."""
    match = re.search(rf"\b{name}\s*=\s*([0-9]+(?:\.[0-9]*)?)f?\s*;", source.read_text())
    if match is None:
        raise SystemExit(f"{source}: no constant {name}")
    return float(match.group(1))


WINDOW_W = int(_constant(WINDOW_SOURCE, "kWindowWidth"))
WINDOW_H = int(_constant(WINDOW_SOURCE, "kWindowHeight"))
VIEW_DEPTH = _constant(LEVEL_SOURCE, "kViewTopBelowWorldHeight")

CAMERA_TARGET = (WINDOW_W // 2, int(WINDOW_H + VIEW_DEPTH - WINDOW_H // 2))
VIEW_LEFT = CAMERA_TARGET[0] - WINDOW_W // 2
VIEW_TOP = CAMERA_TARGET[1] - WINDOW_H // 2
GROUND_Y = WINDOW_H // 4 + CAMERA_TARGET[1]
PLAYER_FOOT = (WINDOW_W // 2, GROUND_Y)
