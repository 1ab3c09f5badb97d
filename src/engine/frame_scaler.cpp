// The frame scaled into the window: area averages on the CPU where it changed, or the GPU's sampling.
#include "engine/detail/frame_scaler.hpp"

#include <algorithm>
#include <iterator>

#include "engine/engine.hpp"

namespace engine::detail {
namespace {

constexpr int kBytesPerPixel = 4;

bool isEmpty(const SDL_Rect& rect) { return rect.w <= 0 || rect.h <= 0; }

// Pixel layouts of four 8-bit channels, the only ones the area scaler averages; SDL's own
// smooth scaling takes any other.
bool fourByteChannels(Uint32 format) {
    return SDL_BYTESPERPIXEL(format) == kBytesPerPixel && SDL_PIXELTYPE(format) == SDL_PIXELTYPE_PACKED32 &&
           (SDL_PIXELLAYOUT(format) == SDL_PACKEDLAYOUT_8888);
}

void fillBars(SDL_Renderer* renderer, const SDL_Rect& shown, SDL_Point output) {
    const SDL_Rect bars[] = {{0, 0, output.x, shown.y},
                             {0, shown.y + shown.h, output.x, output.y - shown.y - shown.h},
                             {0, shown.y, shown.x, shown.h},
                             {shown.x + shown.w, shown.y, output.x - shown.x - shown.w, shown.h}};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderFillRects(renderer, bars, static_cast<int>(std::size(bars)));
}

}  // namespace

void ChangedArea::add(const SDL_Rect& drawn) {
    if (isEmpty(drawn)) return;
    if (isEmpty(bounds_)) {
        bounds_ = drawn;
        return;
    }
    SDL_UnionRect(&bounds_, &drawn, &bounds_);
}

void ChangedArea::clear() {
    bounds_ = {};
    all_ = false;
}

SDL_Rect ChangedArea::within(SDL_Point frame) const {
    const SDL_Rect whole{0, 0, frame.x, frame.y};
    if (all_) return whole;
    SDL_Rect inside{};
    return SDL_IntersectRect(&bounds_, &whole, &inside) ? inside : SDL_Rect{};
}

// A new scale, or a new place in the window, makes a new scaled picture, drawn in full.
bool FrameScaler::prepare(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown) {
    SDL_Point size{};
    Uint32 format = 0;
    if (SDL_QueryTexture(frame, &format, nullptr, &size.x, &size.y) != 0 || !fourByteChannels(format)) return false;
    const bool sameScale = scaler_ && scaled_ && format == format_ && size.x == frameSize_.x &&
                           size.y == frameSize_.y && shown.w == shown_.w && shown.h == shown_.h;
    if (!sameScale) {
        scaled_.reset(SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, shown.w, shown.h));
        if (!scaled_) return false;
        SDL_SetTextureBlendMode(scaled_.get(), SDL_BLENDMODE_NONE);
        scaler_.emplace(size, SDL_Point{shown.w, shown.h});
        source_.assign(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y), 0);
        frameSize_ = size;
        format_ = format;
        scaledIntact_ = false;
    }
    if (shown.x != shown_.x || shown.y != shown_.y) scaledIntact_ = false;
    shown_ = shown;
    return true;
}

// Reads the frame's pixels that `part` of the output is made from, scales them into the scaled
// picture and copies that part into the window.
bool FrameScaler::scalePart(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& part) {
    const SDL_Rect footprint = scaler_->sourceFootprint(part);
    const int sourcePitch = frameSize_.x * kBytesPerPixel;
    std::uint32_t* firstRead = source_.data() + static_cast<std::ptrdiff_t>(footprint.y) * frameSize_.x + footprint.x;
    SDL_Texture* drawingInto = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, frame);
    const bool read = SDL_RenderReadPixels(renderer, &footprint, format_, firstRead, sourcePitch) == 0;
    SDL_SetRenderTarget(renderer, drawingInto);
    void* pixels = nullptr;
    int pitch = 0;
    if (!read || SDL_LockTexture(scaled_.get(), &part, &pixels, &pitch) != 0) return false;
    scaler_->scale(source_.data(), sourcePitch, static_cast<std::uint32_t*>(pixels), pitch, part);
    SDL_UnlockTexture(scaled_.get());
    const SDL_Rect into{shown_.x + part.x, shown_.y + part.y, part.w, part.h};
    return SDL_RenderCopy(renderer, scaled_.get(), &part, &into) == 0;
}

SDL_ScaleMode gpuScaleMode(SDL_Point frame, SDL_Point shown) {
    const bool wholeMultiple = shown.x >= frame.x && shown.x % frame.x == 0 && shown.y % frame.y == 0 &&
                               shown.x / frame.x == shown.y / frame.y;
    return wholeMultiple ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
}

void FrameScaler::presentThroughSdl(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown,
                                    SDL_Point output) {
    SDL_Point size{};
    SDL_QueryTexture(frame, nullptr, nullptr, &size.x, &size.y);
    SDL_SetTextureScaleMode(frame, gpuScaleMode(size, {shown.w, shown.h}));
    fillBars(renderer, shown, output);
    SDL_RenderCopy(renderer, frame, nullptr, &shown);
}

void FrameScaler::present(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown, SDL_Point output,
                          bool windowIntact) {
    SDL_RendererInfo info{};
    const bool onCpu = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // On a GPU, or in a layout the area scaler does not average, SDL scales (the software renderer
    // honours smooth scaling too, as bilinear).
    if (!onCpu || !prepare(renderer, frame, shown)) {
        presentThroughSdl(renderer, frame, shown, output);
        changed_.clear();
        return;
    }
    SDL_Rect part = scaler_->outputReach(changed_.within(frameSize_));
    if (!windowIntact || !scaledIntact_) {
        fillBars(renderer, shown, output);
        part = {0, 0, shown.w, shown.h};
    }
    changed_.clear();
    if (isEmpty(part)) return;
    scaledIntact_ = scalePart(renderer, frame, part);
    if (!scaledIntact_) logInfo("WINDOW: Could not scale the frame: %s", SDL_GetError());
}

}  // namespace engine::detail
