// What the window shows: the frame recorded, drawn where it changed, scaled in and presented.
#include "engine/frame/shown_frame.hpp"

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/engine.hpp"

namespace engine::detail {
namespace {

// A page's canvas goes on showing what it was given last. There, a frame that drew nothing over
// the last one (a menu or a level standing still) is not presented again: presenting would
// copy the whole frame into the canvas for the same picture. A desktop window is presented
// anyway, since the window system may not keep its pixels.
#ifdef __EMSCRIPTEN__
constexpr bool kCanvasKeepsPixels = true;

// Puts rows of the software renderer's window surface (RGBA bytes, alpha not kept) into the canvas,
// through the picture that SDL's own presenting keeps for it; 0 if SDL has not presented yet.
// clang-format off
EM_JS(int, putSurfaceRowsIntoCanvas, (const void* pixels, int pitch, int x, int y, int w, int h), {
    const sdl = Module["SDL2"];
    if (!sdl || !sdl.image || !sdl.ctx || sdl.ctxCanvas !== Module["canvas"]) return 0;
    const image = sdl.image;
    if (x < 0 || y < 0 || x + w > image.width || y + h > image.height) return 0;
    const canvas32 = new Uint32Array(image.data.buffer);
    for (let row = y; row < y + h; ++row) {
        const from = (pixels + row * pitch) / 4 + x;
        const to = row * image.width + x;
        canvas32.set(HEAPU32.subarray(from, from + w), to);
        for (let i = to; i < to + w; ++i) canvas32[i] |= 0xff000000;
    }
    sdl.ctx.putImageData(image, 0, 0, x, y, w, h);
    return 1;
});
// clang-format on
#else
constexpr bool kCanvasKeepsPixels = false;
#endif

SDL_Rect unionOf(const std::vector<SDL_Rect>& areas) {
    SDL_Rect all{};
    for (const SDL_Rect& area : areas) {
        if (SDL_RectEmpty(&all)) {
            all = area;
        } else {
            SDL_UnionRect(&all, &area, &all);
        }
    }
    return all;
}

}  // namespace

ShownFrame::ShownFrame(Video& video, Presentation& presentation)
    : video_(video),
      renderer_(video.renderer()),
      presentation_(presentation),
      keeping_(video),
      scaler_(video.failures()) {}

ShownFrame::~ShownFrame() {
    setTarget(nullptr);
    target_.reset();
    for (SDL_Texture* texture : released_) SDL_DestroyTexture(texture);
}

bool ShownFrame::drawingIntoFrame() const { return SDL_GetRenderTarget(renderer_) == frameTarget(); }

void ShownFrame::setTarget(SDL_Texture* target) {
    failures().check(SDL_SetRenderTarget(renderer_, target) == 0, "point drawing at the frame");
}

// A frame target keeps its pixels on every renderer, the software renderer's window surface
// too; a GPU's back buffer does not.
bool ShownFrame::keepsPixels() const { return target_ || video_.software(); }

// The frame now holds more than its record says: it is drawn whole next time.
void ShownFrame::drewUnrecorded(const SDL_Rect& bounds) {
    const SDL_Rect frame{0, 0, size().x, size().y};
    SDL_Rect inFrame{};
    if (SDL_IntersectRect(&bounds, &frame, &inFrame) == SDL_TRUE) drawn_.push_back(inFrame);
    holdsLast_ = false;
}

void ShownFrame::clear(SDL_Color colour) {
    const bool intoFrame = drawingIntoFrame();
    if (intoFrame && recording_) {
        keeping_.clear(colour, {0, 0, size().x, size().y});
        return;
    }
    failures().check(SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a) == 0 &&
                         SDL_RenderClear(renderer_) == 0,
                     "clear");
    if (intoFrame) drewUnrecorded({0, 0, size().x, size().y});
}

void ShownFrame::quads(SDL_Texture* texture, SDL_BlendMode blend, const std::vector<SDL_Vertex>& vertices,
                       const std::vector<int>& indices, bool allUpright) {
    const bool intoFrame = drawingIntoFrame();
    if (intoFrame && recording_) {
        keeping_.quads(texture, blend, vertices, indices, allUpright);
        return;
    }
    const bool blended = texture == nullptr || SDL_SetTextureBlendMode(texture, blend) == 0;
    failures().check(blended && drawQuads(renderer_, texture, vertices.data(), static_cast<int>(vertices.size()),
                                          indices.data(), static_cast<int>(indices.size()), allUpright),
                     "draw");
    if (intoFrame) drewUnrecorded(boundsOf(vertices.data(), vertices.size()));
}

// The recorded drawing that shows the target is drawn while the target still shows what it
// recorded, into the frame even while drawing is inside another target just now; the rest of the
// frame is then drawn as it comes.
void ShownFrame::drawingInto(SDL_Texture* target) {
    if (recording_ && keeping_.draws(target)) finish();
    keeping_.pictureChanged(target);
}

void ShownFrame::release(SDL_Texture* texture) {
    if (texture == nullptr) return;
    if (recording_ && keeping_.draws(texture)) {
        released_.push_back(texture);
        return;
    }
    destroy(texture);
}

// A texture allocated later at the same address gets another picture number, so that it never
// passes for this one.
void ShownFrame::destroy(SDL_Texture* texture) {
    SDL_DestroyTexture(texture);
    keeping_.pictureChanged(texture);
}

void ShownFrame::finish() {
    if (!recording_) return;
    recording_ = false;
    SDL_Texture* drawingInto = SDL_GetRenderTarget(renderer_);
    const bool elsewhere = drawingInto != frameTarget();
    if (elsewhere) setTarget(frameTarget());
    drawn_ = keeping_.draw(renderer_, size(), holdsLast_);
    holdsLast_ = true;
    if (elsewhere) setTarget(drawingInto);
    for (SDL_Texture* texture : released_) destroy(texture);
    released_.clear();
}

bool ShownFrame::readPixels(const SDL_Rect& area, Uint32 format, void* pixels) {
    if (drawingIntoFrame()) finish();
    const int pitch = area.w * SDL_BYTESPERPIXEL(format);
    return failures().check(SDL_RenderReadPixels(renderer_, &area, format, pixels, pitch) == 0,
                            "read the frame's pixels");
}

bool ShownFrame::scaleIntoWindow(bool shown) {
    if (!shown || (kCanvasKeepsPixels && drawn_.empty())) return false;
    if (target_) {
        setTarget(nullptr);
        const SDL_Point output = presentation_.outputSize();
        if (!scaler_.present(renderer_, frameTarget(), presentation_.shownArea(output), output, drawn_)) {
            holdsLast_ = false;
        }
    }
    failures().check(SDL_RenderFlush(renderer_) == 0, "draw the frame into the window");
    return true;
}

void ShownFrame::present() {
    if (!presentDrawnPart()) SDL_RenderPresent(renderer_);
}

// SDL presents a software window in a page by copying all of it into the canvas, which then
// has all of it drawn again: for a level where only Pipwick moves, most of a frame's time. The
// canvas keeps the rest, so only the part drawn since it was last shown is put there.
bool ShownFrame::presentDrawnPart() {
#ifdef __EMSCRIPTEN__
    if (target_ || !video_.software()) return false;
    const SDL_Rect part = unionOf(drawn_);
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_RenderGetWindow(renderer_));
    if (surface == nullptr || surface->w != size().x || surface->h != size().y) return false;
    if (part.w == size().x && part.h == size().y) return false;
    if (part.w <= 0 || part.h <= 0) return true;
    return putSurfaceRowsIntoCanvas(surface->pixels, surface->pitch, part.x, part.y, part.w, part.h) != 0;
#else
    return false;
#endif
}

// A frame that was not shown, or during which SDL failed, leaves the window's pixels untrusted, and
// the next one is drawn whole.
void ShownFrame::startFrame(bool shown) {
    const bool failed = failures().takeAny();
    holdsLast_ = holdsLast_ && shown && keepsPixels() && !failed;
    recording_ = true;
}

// Without a target the frame is drawn into the window's corner, unscaled.
void ShownFrame::createTarget() {
    holdsLast_ = false;
    target_.reset(SDL_CreateTexture(renderer_, video_.targetFormat(), SDL_TEXTUREACCESS_TARGET, size().x, size().y));
    if (!target_) {
        logWarning("WINDOW: Could not create the frame's %d x %d target: %s", size().x, size().y, SDL_GetError());
        return;
    }
    failures().check(SDL_SetTextureScaleMode(frameTarget(), SDL_ScaleModeNearest) == 0 &&
                         SDL_SetTextureBlendMode(frameTarget(), SDL_BLENDMODE_NONE) == 0,
                     "set up the frame's target");
}

// Drawing straight into a window of the frame's size costs nothing extra. The target is set
// again each frame: SDL's software renderer forgets it when the window is resized.
void ShownFrame::chooseTarget() {
    setTarget(nullptr);
    const SDL_Point output = presentation_.outputSize();
    presentation_.logFrameArea(output);
    if (output.x == size().x && output.y == size().y) {
        if (target_) holdsLast_ = false;
        target_.reset();
        return;
    }
    if (!target_) createTarget();
    if (target_) setTarget(frameTarget());
}

// A new size, the window system asking for the pixels again, a window coming back from hiding.
void ShownFrame::forgetOn(const SDL_Event& event) {
    if (event.type != SDL_WINDOWEVENT) return;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            holdsLast_ = false;
            break;
        default:
            break;
    }
}

Vector2 ShownFrame::windowToFrame(Vector2 point) const {
    return presentation_.windowToFrame(point, target_ != nullptr);
}

SDL_Rect ShownFrame::redrawn() const { return unionOf(drawn_); }

}  // namespace engine::detail
