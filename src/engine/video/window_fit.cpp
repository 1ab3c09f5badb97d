// A window that fits the display: the frame's own size where there is room, its shape kept where not.
#include "engine/video/window_fit.hpp"

#include <algorithm>

#include "engine/video/renderer_choice.hpp"

namespace engine::detail {
namespace {

// Opening takes the usable display area, fits the frame's size into it, centres the result and
// creates the window there. The size and position steps are plain arithmetic; only the area query
// and window creation call SDL.
constexpr int kMinimumWindowDivisor = 8;  // the window may shrink to an eighth of the frame

}  // namespace

SDL_Point scaledToFit(SDL_Point frame, SDL_Point room) {
    // The tighter axis decides: 1600x900 in 800x600 gives min(0.5, 0.67), so 800x450. Both frame
    // sides must be nonzero.
    const double scale = std::min(static_cast<double>(room.x) / frame.x, static_cast<double>(room.y) / frame.y);
    // Adding 0.5 rounds to nearest; the clamp keeps a very thin frame at least one pixel wide.
    return {std::clamp(static_cast<int>(frame.x * scale + 0.5), 1, std::max(1, room.x)),
            std::clamp(static_cast<int>(frame.y * scale + 0.5), 1, std::max(1, room.y))};
}

SDL_Point fittedSize(SDL_Point frame, SDL_Point room) {
    if (frame.x <= room.x && frame.y <= room.y) return frame;
    return scaledToFit(frame, room);
}

SDL_Point centredIn(const SDL_Rect& area, SDL_Point size, const SDL_Rect& borders) {
    const int outerWidth = size.x + borders.x + borders.w;
    const int outerHeight = size.y + borders.y + borders.h;
    // Borders 10 left and right around 800 in a 1920-wide area at 0: (1920 - 820) / 2 + 10 = 560.
    return {area.x + (area.w - outerWidth) / 2 + borders.x, area.y + (area.h - outerHeight) / 2 + borders.y};
}

SDL_Rect usableArea(SDL_Point frame) {
    SDL_Rect area{0, 0, frame.x, frame.y};
    if (isHeadlessDriver(SDL_GetCurrentVideoDriver()) || SDL_GetDisplayUsableBounds(0, &area) != 0) {
        return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, frame.x, frame.y};
    }
    return area;
}

SDL_Window* createFittedWindow(const std::string& title, SDL_Point frame) {
    const SDL_Rect area = usableArea(frame);
    const SDL_Point size = fittedSize(frame, {area.w, area.h});
    const SDL_Point at = area.x == SDL_WINDOWPOS_CENTERED ? SDL_Point{area.x, area.y} : centredIn(area, size, {});
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), at.x, at.y, size.x, size.y, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window != nullptr) {
        // A frame side under 8 divides to 0, which SDL rejects as a minimum.
        SDL_SetWindowMinimumSize(window, std::max(1, frame.x / kMinimumWindowDivisor),
                                 std::max(1, frame.y / kMinimumWindowDivisor));
    }
    return window;
}

}  // namespace engine::detail
