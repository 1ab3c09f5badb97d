// The frame scaled into the window: by area averaging on the CPU, only where it changed, when the
// renderer is SDL's software one; by the GPU's own sampling otherwise.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/frame/area_scaler.hpp"
#include "engine/video/sdl_failures.hpp"
#include "engine/video/video.hpp"

namespace engine::detail {

// Scales the frame-sized render target into its place in the window. SDL's software renderer
// keeps the window's pixels from one frame to the next, so there the frame is scaled on the CPU
// by area averaging, and only the output pixels that the frame's drawn areas reach: pixel for
// pixel what scaling all of it gives. Which areas those are, and when the whole frame is, is the
// caller's to say (ShownFrame); a new scale, or a new place in the window, is scaled whole.
// A GPU's renderer samples the frame anew each frame: smoothly (halved first where the window is
// less than half its size), or sharply at whole multiples.
class FrameScaler {
public:
    explicit FrameScaler(SdlFailures& failures) : failures_(failures) {}  ///< its SDL calls checked there
    /// Shows `frame` in `shown` of a window of `output` pixels, with black bars around it, where it
    /// was drawn: the window still shows the rest as presented last. Drawn areas that cover the whole
    /// frame redraw the bars too. False when it could not be scaled on the CPU: SDL scaled it, and
    /// the window is to be scaled whole next time.
    bool present(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown, SDL_Point output,
                 const std::vector<SDL_Rect>& drawn);

private:
    SDL_Texture* halvedFor(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown);
    bool presentThroughSdl(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown, SDL_Point output);
    bool prepare(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown, bool& fresh);
    bool readFrame(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& area);
    bool showChanges(SDL_Renderer* renderer, const SDL_Rect& changed);
    bool scaleOnCpu(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown, SDL_Point output,
                    const std::vector<SDL_Rect>& drawn, bool fresh);

    SdlFailures& failures_;
    std::vector<TexturePtr> halves_;                       ///< the frame halved, and halved again
    std::optional<AreaScaler> scaler_;                     ///< from the frame's size to the shown size
    TexturePtr scaled_;                                    ///< the scaled frame, the shown size
    std::vector<std::uint32_t> source_;                    ///< the frame's pixels as the window shows them
    SDL_Rect shown_{};                                     ///< where the last frame was shown
    SDL_Point frameSize_{};                                ///< the frame's size
    Uint32 format_ = 0;                                    ///< the frame's pixel layout
};

/// How a GPU samples a frame of `frame` pixels shown at `shown` pixels: nearest at whole multiples (each
/// frame pixel a sharp square of window pixels), smoothly (bilinear) at any other size.
SDL_ScaleMode gpuScaleMode(SDL_Point frame, SDL_Point shown);

}  // namespace engine::detail
