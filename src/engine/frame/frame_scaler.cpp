// The frame scaled into the window: area averages on the CPU where it changed, or the GPU's sampling.
#include "engine/frame/frame_scaler.hpp"

#include <algorithm>
#include <iterator>

#include "engine/engine.hpp"
#include "engine/video/video.hpp"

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

bool fillBars(SDL_Renderer* renderer, const SDL_Rect& shown, SDL_Point output) {
    const SDL_Rect bars[] = {{0, 0, output.x, shown.y},
                             {0, shown.y + shown.h, output.x, output.y - shown.y - shown.h},
                             {0, shown.y, shown.x, shown.h},
                             {shown.x + shown.w, shown.y, output.x - shown.x - shown.w, shown.h}};
    return SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE) == 0 &&
           SDL_RenderFillRects(renderer, bars, static_cast<int>(std::size(bars))) == 0;
}

}  // namespace

// A new scale, or a new place in the window, makes a new scaled picture (`fresh`), drawn in full.
bool FrameScaler::prepare(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown, bool& fresh) {
    SDL_Point size{};
    Uint32 format = 0;
    if (SDL_QueryTexture(frame, &format, nullptr, &size.x, &size.y) != 0 || !fourByteChannels(format)) return false;
    const bool sameScale = scaler_ && scaled_ && format == format_ && size.x == frameSize_.x &&
                           size.y == frameSize_.y && shown.w == shown_.w && shown.h == shown_.h;
    fresh = !sameScale || shown.x != shown_.x || shown.y != shown_.y;
    if (!sameScale) {
        scaled_.reset(SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, shown.w, shown.h));
        if (!failures_.check(scaled_ && SDL_SetTextureBlendMode(scaled_.get(), SDL_BLENDMODE_NONE) == 0,
                             "make the scaled frame")) {
            scaled_.reset();
            return false;
        }
        scaler_.emplace(size, SDL_Point{shown.w, shown.h});
        source_.assign(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y), 0);
        frameSize_ = size;
        format_ = format;
    }
    shown_ = shown;
    return true;
}

// The frame's pixels in `area` become source_'s there.
bool FrameScaler::readFrame(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& area) {
    std::uint32_t* first = source_.data() + static_cast<std::ptrdiff_t>(area.y) * frameSize_.x + area.x;
    SDL_Texture* drawingInto = SDL_GetRenderTarget(renderer);
    const bool read = SDL_SetRenderTarget(renderer, frame) == 0 &&
                      SDL_RenderReadPixels(renderer, &area, format_, first, frameSize_.x * kBytesPerPixel) == 0;
    return SDL_SetRenderTarget(renderer, drawingInto) == 0 && read;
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
    if (!failures_.check(SDL_QueryTexture(frame, &format, nullptr, &size.x, &size.y) == 0, "halve the frame")) {
        return frame;
    }
    SDL_Texture* source = frame;
    for (std::size_t step = 0; size.x >= 2 * shown.w && size.y >= 2 * shown.h; ++step) {
        const SDL_Point half{(size.x + 1) / 2, (size.y + 1) / 2};
        if (halves_.size() <= step) halves_.emplace_back();
        SDL_Point made{};
        if (!halves_[step] || SDL_QueryTexture(halves_[step].get(), nullptr, nullptr, &made.x, &made.y) != 0 ||
            made.x != half.x || made.y != half.y) {
            halves_[step].reset(SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, half.x, half.y));
            if (!failures_.check(halves_[step] && SDL_SetTextureBlendMode(halves_[step].get(), SDL_BLENDMODE_NONE) == 0,
                                 "halve the frame")) {
                halves_[step].reset();
                break;
            }
        }
        const bool halved = SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear) == 0 &&
                            SDL_SetRenderTarget(renderer, halves_[step].get()) == 0 &&
                            SDL_RenderCopy(renderer, source, nullptr, nullptr) == 0;
        if (!failures_.check(halved, "halve the frame")) break;
        source = halves_[step].get();
        size = half;
    }
    failures_.check(SDL_SetRenderTarget(renderer, nullptr) == 0, "point drawing at the window");
    return source;
}

bool FrameScaler::presentThroughSdl(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown,
                                    SDL_Point output) {
    SDL_Texture* source = halvedFor(renderer, frame, shown);
    SDL_Point size{};
    const bool scaled = SDL_QueryTexture(source, nullptr, nullptr, &size.x, &size.y) == 0 &&
                        SDL_SetTextureScaleMode(source, gpuScaleMode(size, {shown.w, shown.h})) == 0 &&
                        fillBars(renderer, shown, output) && SDL_RenderCopy(renderer, source, nullptr, &shown) == 0;
    return failures_.check(scaled, "scale the frame into the window");
}

// All the drawn areas are read before any is scaled: the filter's reach around one area may read
// the pixels of another.
bool FrameScaler::scaleOnCpu(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown, SDL_Point output,
                             const std::vector<SDL_Rect>& drawn, bool fresh) {
    const SDL_Rect whole{0, 0, frameSize_.x, frameSize_.y};
    const bool all = fresh || std::any_of(drawn.begin(), drawn.end(), [&](const SDL_Rect& area) {
        return area.w >= whole.w && area.h >= whole.h;
    });
    if (all)
        return fillBars(renderer, shown, output) && readFrame(renderer, frame, whole) && showChanges(renderer, whole);
    for (const SDL_Rect& area : drawn) {
        if (!readFrame(renderer, frame, area)) return false;
    }
    for (const SDL_Rect& area : drawn) {
        if (!showChanges(renderer, area)) return false;
    }
    return true;
}

bool FrameScaler::present(SDL_Renderer* renderer, SDL_Texture* frame, const SDL_Rect& shown, SDL_Point output,
                          const std::vector<SDL_Rect>& drawn) {
    // On a GPU, or in a layout the area scaler does not average, SDL scales (the software renderer
    // honours smooth scaling too, as bilinear).
    bool fresh = false;
    if (!isSoftwareRenderer(renderer) || !prepare(renderer, frame, shown, fresh)) {
        return presentThroughSdl(renderer, frame, shown, output);
    }
    if (failures_.check(scaleOnCpu(renderer, frame, shown, output, drawn, fresh), "scale the frame on the CPU")) {
        return true;
    }
    // The frame still shows, scaled by SDL; the next frame tries the whole of it again.
    presentThroughSdl(renderer, frame, shown, output);
    return false;
}

}  // namespace engine::detail
