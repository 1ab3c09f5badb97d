// Starting video and choosing the renderer: a GPU's when there is one, SDL's software one otherwise.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

namespace engine::detail {

bool isHeadlessDriver(std::string_view driver);           ///< one of SDL's drivers that show nothing
[[noreturn]] void failToOpen(const std::string& reason);  ///< logs and throws "Failed to create Window"
void startVideo();        ///< starts SDL's video and controllers; refuses a headless fallback nobody asked for
void stopVideo();         ///< stops what startVideo started
void setRendererHints();  ///< unvsynced, batched, nearest texels; no GL just to show a software frame
SDL_Renderer* createRenderer(SDL_Window* window);  ///< the renderer to draw with; null (SDL says why) on failure
void logRenderer(SDL_Renderer* renderer);          ///< one line: driver and output size

}  // namespace engine::detail
