// The frame scaled into the window: by area averaging on the CPU, only where it changed, when the
// renderer is SDL's software one; by the GPU's own sampling otherwise.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/frame/area_scaler.hpp"

namespace engine::detail {

// Scales the frame-sized render target into its place in the window. SDL's software renderer
// keeps the window's pixels from one frame to the next, so there the frame is scaled on the CPU
// by area averaging, in full the first time and whenever the window's pixels may be gone, and
// otherwise only the output pixels that the frame's changes reach (what was drawn over, where it
// came out different): pixel for pixel the same.
// A GPU's renderer samples the frame anew each frame: smoothly (halved first where the window is
// less than half its size), or sharply at whole multiples.
class FrameScaler {
public:
    /// Shows `frame` in `shown` of a window of `output` pixels, with black bars around it. `windowIntact`:
    /// the window still shows what was presented last, all but the frame's pixels in `drawnOver` (only
    /// then is a part scaled on its own).
    void present(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown, SDL_Point output, bool windowIntact,
                 const SDL_Rect& drawnOver);

private:
    struct TextureDeleter {
        void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }  ///< SDL_DestroyTexture
    };
    SDL_Texture* halvedFor(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown);
    void presentThroughSdl(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown, SDL_Point output);
    bool prepare(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown);
    bool readFrame(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& area, std::uint32_t* into);
    SDL_Rect takeChanges(const SDL_Rect& area);
    bool showChanges(SDL_Renderer* renderer, const SDL_Rect& changed);

    std::vector<std::unique_ptr<SDL_Texture, TextureDeleter>> halves_;  ///< the frame halved, and halved again
    std::optional<AreaScaler> scaler_;                     ///< from the frame's size to the shown size
    std::unique_ptr<SDL_Texture, TextureDeleter> scaled_;  ///< the scaled frame, the shown size
    std::vector<std::uint32_t> source_;                    ///< the frame's pixels as the window shows them
    std::vector<std::uint32_t> drawn_;                     ///< the frame's pixels where drawn over, as read now
    SDL_Rect shown_{};                                     ///< where the last frame was shown
    SDL_Point frameSize_{};                                ///< the frame's size
    Uint32 format_ = 0;                                    ///< the frame's pixel layout
    bool scaledIntact_ = false;                            ///< the window shows all of the scaled picture
    bool failureLogged_ = false;                           ///< a failure to scale on the CPU was logged
};

/// How a GPU samples a frame of `frame` pixels shown at `shown` pixels: nearest at whole multiples (each
/// frame pixel a sharp square of window pixels), smoothly (bilinear) at any other size.
SDL_ScaleMode gpuScaleMode(SDL_Point frame, SDL_Point shown);

}  // namespace engine::detail
