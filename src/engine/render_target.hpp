// Off-screen pictures that drawing can go into instead of the window.
#pragma once

#include "engine/texture.hpp"

namespace engine {

// A picture of a fixed size in the window's pixel layout, drawn like any texture once filled.
// It has no transparency: it is shown as a copy, so clear it before drawing into it.
class RenderTarget {
public:
    RenderTarget(int width, int height);  ///< needs an open window; throws EngineError "Failed to create RenderTarget"
    int width() const { return texture_.width(); }    ///< in pixels
    int height() const { return texture_.height(); }  ///< in pixels
    const Texture& texture() const { return texture_; }  ///< what was drawn into it, for drawTextureV and friends

private:
    Texture texture_;  ///< the renderer's target texture
};

// While it lives, everything drawn goes into `target`; its end hands drawing back to whichever
// target had it before (the window, or another RenderTarget), so targets can nest.
class DrawingInto {
public:
    explicit DrawingInto(RenderTarget& target);  ///< redirects drawing; throws EngineError when the renderer refuses
    ~DrawingInto();                              ///< gives drawing back to the previous target
    DrawingInto(const DrawingInto&) = delete;
    DrawingInto& operator=(const DrawingInto&) = delete;

private:
    SDL_Texture* previous_;  ///< the target before this one; null is the window
};

}  // namespace engine
