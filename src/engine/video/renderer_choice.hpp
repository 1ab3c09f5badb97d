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
// The renderer chosen to draw with, and why it is SDL's software one where a GPU's was passed over.
struct RendererChoice {
    SDL_Renderer* renderer = nullptr;  ///< null (SDL says why) on failure
    std::string why;                   ///< why not a GPU's ("no GPU device here"); "" when none was passed over
};
RendererChoice createRenderer(SDL_Window* window);  ///< the renderer to draw with
void logOpened(const RendererChoice& choice);       ///< the opening's line: which renderer draws, and why not a GPU's

}  // namespace engine::detail
