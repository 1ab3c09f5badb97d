// The game's side of the web page's Level Lab, where a designer opens a level folder: the level it
// opened, which the page's frame loop plays (level_lab.cpp, in the browser build only).
#pragma once

#include "app/detail/OpenedLevel.hpp"

// The level the page opened; a hook of the page's frame loop from its first frame on.
OpenedLevel& levelLabLevel();
