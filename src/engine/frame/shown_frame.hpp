// What the window shows: the one owner of the frame, from the drawing recorded into it to the
// pixels presented, and of whether the window's pixels can be trusted.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "engine/frame/frame_keeping.hpp"
#include "engine/frame/frame_scaler.hpp"
#include "engine/frame/presentation.hpp"
#include "engine/types.hpp"
#include "engine/video/video.hpp"

namespace engine::detail {

// The frame, drawn into the window itself when the window is the frame's size, otherwise into a
// target of that size that is scaled into the window. Every frame goes through here:
// - while it is drawn, drawing into it is recorded (FrameKeeping); drawing into another target,
//   and into the frame once it is finished, is drawn at once;
// - finish() draws it: only what changed when the window still holds the last frame, else all;
// - the areas drawn are what is rescaled into the window (FrameScaler) and, in a page, what is
//   put into the canvas; a frame that drew nothing is not scaled at all.
// Whether the window holds the last frame is answered here alone: after a frame that was shown as
// recorded, yes; after a frame that was hidden, drawn into past its record, or not scaled, or
// during which an SDL call failed (Video::failures), after
// the window lost its pixels (a new size, exposed, shown again) or got a new target, and on a GPU
// window without a target, no, and the next frame is drawn whole.
class ShownFrame {
public:
    ShownFrame(Video& video,
               Presentation& presentation);  ///< draws with the video's renderer where `presentation` says
    ~ShownFrame();  ///< drawing goes back to the window, then the target and the textures still held go
    ShownFrame(const ShownFrame&) = delete;
    ShownFrame& operator=(const ShownFrame&) = delete;

    SDL_Point size() const { return presentation_.frameSize(); }  ///< the frame's size, as opened

    // ---- Drawing into it
    void clear(SDL_Color colour);  ///< fills the renderer's target (the frame: recorded while it is drawn)
    void quads(SDL_Texture* texture, SDL_BlendMode blend, const std::vector<SDL_Vertex>& vertices,
               const std::vector<int>& indices, bool allUpright);  ///< quads into the renderer's target
    /// `target` is about to be drawn into: the frame's recorded drawing that shows it is drawn first.
    void drawingInto(SDL_Texture* target);
    /// The texture's owner is done with it: destroyed now, or once the frame drawing it is drawn.
    void release(SDL_Texture* texture);
    void finish();  ///< draws the frame recorded so far: where it changed, or all of it
    bool readPixels(const SDL_Rect& area, Uint32 format, void* pixels);  ///< of the renderer's target, the frame drawn

    // ---- Into the window
    bool scaleIntoWindow(bool shown);  ///< after finish: the drawn areas scaled in; false: nothing to present
    void present();                    ///< shows it: the whole window, or in a page the part drawn
    void startFrame(bool shown);       ///< the frame was shown (or not); the next one is recorded
    void chooseTarget();               ///< the window itself, or a frame-sized target while the sizes differ
    void forgetOn(const SDL_Event& event);       ///< events after which the window's pixels are not to be trusted
    Vector2 windowToFrame(Vector2 point) const;  ///< a window position (as SDL reports it) in frame pixels
    SDL_Rect redrawn() const;                    ///< around what the last frame drew; empty when it drew nothing

private:
    SDL_Texture* frameTarget() const { return target_.get(); }
    bool drawingIntoFrame() const;
    void setTarget(SDL_Texture* target);
    SdlFailures& failures() { return video_.failures(); }
    bool keepsPixels() const;
    void drewUnrecorded(const SDL_Rect& bounds);
    void destroy(SDL_Texture* texture);
    void createTarget();
    bool presentDrawnPart();

    Video& video_;
    SDL_Renderer* renderer_;
    Presentation& presentation_;
    TexturePtr target_;                      ///< the frame, while the window's size differs from it
    FrameKeeping keeping_;                   ///< this frame's drawing and the last one's
    FrameScaler scaler_;                     ///< the target into the window, where it was drawn
    std::vector<SDL_Rect> drawn_;            ///< what the frame drew, since it was finished
    std::vector<SDL_Texture*> released_;     ///< freed while this frame's record still draws them
    bool recording_ = true;                  ///< the frame is being drawn; finish() has not drawn it yet
    bool holdsLast_ = false;                 ///< the window (and the target) hold exactly the last frame's record
};

ShownFrame*
openFrame();  ///< the open window's frame, for the free functions and public classes; null while none is open

}  // namespace engine::detail
