// A window that fits the display: the frame's own size where there is room, its shape kept where not.
#pragma once

#include <SDL.h>

#include <string>

namespace engine::detail {

SDL_Point scaledToFit(SDL_Point frame, SDL_Point room);  ///< the largest size of the frame's shape within `room`
SDL_Point fittedSize(SDL_Point frame, SDL_Point room);   ///< the frame's own size if it fits `room`, else scaledToFit
/// Where a window's inside of `size` goes so that it and its frame (`borders` left, top, right and
/// bottom in x, y, w, h) sit centred in `area`.
SDL_Point centredIn(const SDL_Rect& area, SDL_Point size, const SDL_Rect& borders);
/// The part of the primary display that windows may use (without panels and docks); centred on a
/// headless driver, whose display size means nothing.
SDL_Rect usableArea(SDL_Point frame);
/// A window of `title` for a frame of `frame` pixels: the frame's own size when the display has
/// room, otherwise the largest of its shape that does, centred; null (SDL says why) on failure.
SDL_Window* createFittedWindow(const std::string& title, SDL_Point frame);

}  // namespace engine::detail
