// The frame scaled into the window: area averages on the CPU where it changed, or the GPU's sampling.
#include "engine/frame/frame_scaler.hpp"

#include <algorithm>
#include <iterator>

#include "engine/engine.hpp"
#include "engine/window/internal.hpp"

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
        drawn_.assign(source_.size(), 0);
        frameSize_ = size;
        format_ = format;
        scaledIntact_ = false;
    }
    if (shown.x != shown_.x || shown.y != shown_.y) scaledIntact_ = false;
    shown_ = shown;
    return true;
}

bool FrameScaler::readFrame(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& area, std::uint32_t* into) {
    std::uint32_t* first = into + static_cast<std::ptrdiff_t>(area.y) * frameSize_.x + area.x;
    SDL_Texture* drawingInto = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, frame);
    const bool read = SDL_RenderReadPixels(renderer, &area, format_, first, frameSize_.x * kBytesPerPixel) == 0;
    SDL_SetRenderTarget(renderer, drawingInto);
    return read;
}

// The part of `area` where the frame read into drawn_ differs from source_, whose pixels there it
// becomes. A scene that draws the same picture again (the error screen does, every frame) then
// costs a comparison, not a rescale.
SDL_Rect FrameScaler::takeChanges(const SDL_Rect& area) {
    int left = area.x + area.w, right = area.x, top = -1, bottom = -1;
    for (int y = area.y; y < area.y + area.h; ++y) {
        const std::size_t start =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(frameSize_.x) + static_cast<std::size_t>(area.x);
        const std::uint32_t* now = drawn_.data() + start;
        std::uint32_t* was = source_.data() + start;
        if (std::equal(now, now + area.w, was)) continue;
        const int first = static_cast<int>(std::mismatch(now, now + area.w, was).first - now);
        int end = area.w;
        while (now[end - 1] == was[end - 1]) --end;
        std::copy(now + first, now + end, was + first);
        left = std::min(left, area.x + first);
        right = std::max(right, area.x + end);
        if (top < 0) top = y;
        bottom = y + 1;
    }
    return top < 0 ? SDL_Rect{} : SDL_Rect{left, top, right - left, bottom - top};
}

// Scales the window pixels that `changed` (frame pixels) reaches into the scaled picture and copies
// them into the window.
bool FrameScaler::showChanges(SDL_Renderer* renderer, const SDL_Rect& changed) {
    const SDL_Rect part = scaler_->outputReach(changed);
    if (isEmpty(part)) return true;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(scaled_.get(), &part, &pixels, &pitch) != 0) return false;
    scaler_->scale(source_.data(), frameSize_.x * kBytesPerPixel, static_cast<std::uint32_t*>(pixels), pitch, part);
    SDL_UnlockTexture(scaled_.get());
    const SDL_Rect into{shown_.x + part.x, shown_.y + part.y, part.w, part.h};
    return SDL_RenderCopy(renderer, scaled_.get(), &part, &into) == 0;
}

SDL_ScaleMode gpuScaleMode(SDL_Point frame, SDL_Point shown) {
    const bool wholeMultiple = shown.x >= frame.x && shown.x % frame.x == 0 && shown.y % frame.y == 0 &&
                               shown.x / frame.x == shown.y / frame.y;
    return wholeMultiple ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
}

// Bilinear sampling reads 2 x 2 texels around each window pixel, so beyond half size it would skip
// frame pixels: the frame is first halved (each step the mean of 2 x 2 pixels) until the window
// is at least half its size.
SDL_Texture* FrameScaler::halvedFor(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown) {
    SDL_Point size{};
    Uint32 format = 0;
    SDL_QueryTexture(frame, &format, nullptr, &size.x, &size.y);
    SDL_Texture* source = frame;
    for (std::size_t step = 0; size.x >= 2 * shown.w && size.y >= 2 * shown.h; ++step) {
        const SDL_Point half{(size.x + 1) / 2, (size.y + 1) / 2};
        if (halves_.size() <= step) halves_.emplace_back();
        SDL_Point made{};
        if (!halves_[step] || SDL_QueryTexture(halves_[step].get(), nullptr, nullptr, &made.x, &made.y) != 0 ||
            made.x != half.x || made.y != half.y) {
            halves_[step].reset(SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, half.x, half.y));
            if (!halves_[step]) break;
            SDL_SetTextureBlendMode(halves_[step].get(), SDL_BLENDMODE_NONE);
        }
        SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
        SDL_SetRenderTarget(renderer, halves_[step].get());
        SDL_RenderCopy(renderer, source, nullptr, nullptr);
        source = halves_[step].get();
        size = half;
    }
    SDL_SetRenderTarget(renderer, nullptr);
    return source;
}

void FrameScaler::presentThroughSdl(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown,
                                    SDL_Point output) {
    SDL_Texture* source = halvedFor(renderer, frame, shown);
    SDL_Point size{};
    SDL_QueryTexture(source, nullptr, nullptr, &size.x, &size.y);
    SDL_SetTextureScaleMode(source, gpuScaleMode(size, {shown.w, shown.h}));
    fillBars(renderer, shown, output);
    SDL_RenderCopy(renderer, source, nullptr, &shown);
}

void FrameScaler::present(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown, SDL_Point output,
                          bool windowIntact, const SDL_Rect& drawnOver) {
    // On a GPU, or in a layout the area scaler does not average, SDL scales (the software renderer
    // honours smooth scaling too, as bilinear).
    if (!isSoftwareRenderer(renderer) || !prepare(renderer, frame, shown)) {
        presentThroughSdl(renderer, frame, shown, output);
        return;
    }
    const SDL_Rect whole{0, 0, frameSize_.x, frameSize_.y};
    const bool redrawAll = !windowIntact || !scaledIntact_;
    const SDL_Rect drawn = redrawAll ? whole : drawnOver;
    if (isEmpty(drawn)) return;
    if (redrawAll) {
        fillBars(renderer, shown, output);
        scaledIntact_ = readFrame(renderer, frame, whole, source_.data()) && showChanges(renderer, whole);
    } else {
        scaledIntact_ = readFrame(renderer, frame, drawn, drawn_.data()) && showChanges(renderer, takeChanges(drawn));
    }
    if (scaledIntact_) return;
    // The frame still shows, scaled by SDL; the next frame tries the whole of it again.
    if (!failureLogged_) logInfo("WINDOW: Could not scale the frame on the CPU: %s", SDL_GetError());
    failureLogged_ = true;
    presentThroughSdl(renderer, frame, shown, output);
}

}  // namespace engine::detail
