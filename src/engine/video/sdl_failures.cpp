// SDL calls that can fail, checked in one place: each kind of failure is logged once, with SDL's reason.
#include "engine/video/sdl_failures.hpp"

#include <SDL.h>

#include "engine/engine.hpp"

namespace engine::detail {

bool SdlFailures::fail(const char* what) {
    any_ = true;
    if (logged_.insert(what).second) logWarning("WINDOW: Could not %s: %s", what, SDL_GetError());
    return false;
}

bool SdlFailures::takeAny() {
    const bool any = any_;
    any_ = false;
    return any;
}

}  // namespace engine::detail
