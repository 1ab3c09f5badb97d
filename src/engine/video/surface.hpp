// An SDL surface that frees itself.
#pragma once

#include <SDL.h>

#include <memory>

namespace engine::detail {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }  ///< SDL_FreeSurface
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;  ///< owns one SDL surface

}  // namespace engine::detail
