// The game's window as it opens: its size in pixels and its title.
// tools/level_view.py reads the window size from here for the level's generator and preview.
#pragma once

constexpr int kWindowWidth = 1600;                        ///< the window's width
constexpr int kWindowHeight = 900;                        ///< the window's height
constexpr const char* kWindowTitle = "RayLib - Quorvel";  ///< the window's title
