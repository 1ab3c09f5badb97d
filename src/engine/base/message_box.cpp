// A message for a player who sees no terminal: SDL's own modal box, shown without a window of ours.
#include <SDL.h>

#include "engine/engine.hpp"

namespace engine {

bool showErrorBox(const std::string& title, const std::string& text) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace engine
