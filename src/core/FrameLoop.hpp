// The frame loop and the error screen: everything between opening and closing the window.
#pragma once

#include <functional>
#include <memory>

class Scene;

// Creates the first scene with `makeFirstScene`, then runs it (init, start) and every scene
// it leads to until the window closes or a scene asks to quit. Any exception ends play on
// the error screen, which exits with status 1. Needs an open window.
void runFrameLoop(const std::function<std::shared_ptr<Scene>()>& makeFirstScene);

// Shows `message` in red on black until the window is closed, then exits with status 1.
[[noreturn]] void showErrorScreen(const char* message);
