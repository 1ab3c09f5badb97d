// Screen capture keys: F12 saves a PNG screenshot, Control+F12 starts and stops a GIF recording.
#include <SDL.h>
#include <SDL_image.h>
#include <gif_lib.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/engine.hpp"
#include "engine/detail/internal.hpp"

namespace engine {
namespace {

// Captures are numbered from 000; an existing file is never replaced, the next free number is.
std::string nextFreeName(const char* pattern) {
    for (int number = 0;; ++number) {
        std::string name = textFormat(pattern, number);
        if (!std::filesystem::exists(name)) return name;
    }
}

using detail::SurfacePtr;

// The frame drawn so far, as 8-bit RGB rows; empty when the renderer cannot be read.
SurfacePtr readFrame() {
    SDL_Renderer* renderer = detail::sdlRenderer();
    int width = 0;
    int height = 0;
    if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return nullptr;
    SurfacePtr frame(SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24));
    if (!frame || SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, frame->pixels,
                                       frame->pitch) != 0) {
        logInfo("CAPTURE: Could not read the frame: %s", SDL_GetError());
        return nullptr;
    }
    return frame;
}

void saveScreenshot() {
    const SurfacePtr frame = readFrame();
    if (!frame) return;
    const std::string name = nextFreeName("screenshot%03i.png");
    if (IMG_SavePNG(frame.get(), name.c_str()) != 0) {
        logInfo("CAPTURE: Could not write %s: %s", name.c_str(), IMG_GetError());
        return;
    }
    logInfo("CAPTURE: Screenshot written: %s (%d x %d)", name.c_str(), frame->w, frame->h);
}

// A fixed colour cube: 6 levels of red, 7 of green (the eye is keenest there), 6 of blue.
constexpr int kRedLevels = 6;
constexpr int kGreenLevels = 7;
constexpr int kBlueLevels = 6;
constexpr int kPaletteSize = 256;  // GIF palettes hold a power of two; the cube uses 252

std::uint8_t level(std::uint8_t value, int levels) {
    return static_cast<std::uint8_t>((value * (levels - 1) + 127) / 255);
}

std::uint8_t paletteIndex(const std::uint8_t* rgb) {
    return static_cast<std::uint8_t>(
        (level(rgb[0], kRedLevels) * kGreenLevels + level(rgb[1], kGreenLevels)) * kBlueLevels +
        level(rgb[2], kBlueLevels));
}

std::array<GifColorType, kPaletteSize> colourCube() {
    std::array<GifColorType, kPaletteSize> colours{};
    auto scale = [](int step, int levels) { return static_cast<GifByteType>(step * 255 / (levels - 1)); };
    for (int r = 0; r < kRedLevels; ++r)
        for (int g = 0; g < kGreenLevels; ++g)
            for (int b = 0; b < kBlueLevels; ++b)
                colours[(r * kGreenLevels + g) * kBlueLevels + b] = {
                    scale(r, kRedLevels), scale(g, kGreenLevels), scale(b, kBlueLevels)};
    return colours;
}

// The part of a frame that differs from the one before; each GIF frame stores only that.
struct ChangedArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

ChangedArea findChangedArea(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& now,
                            int width, int height) {
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            if (before[row + x] == now[row + x]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    // An unchanged frame still needs a picture to carry its delay: one unchanged pixel.
    if (right < 0) return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

// One GIF being written, frame by frame, until stopped (or the window closes).
class GifRecording {
public:
    static std::optional<GifRecording> start(int width, int height);

    bool frameDue(float frameSeconds);  ///< counts a frame's time; true when a picture is to be written
    void addFrame(const SDL_Surface& frame);  ///< writes the frame, carrying the time gathered so far
    void finish();
    const std::string& name() const { return name_; }
    int frames() const { return frames_; }

private:
    struct GifCloser {
        void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
    };

    GifRecording(std::string name, GifFileType* gif, int width, int height);
    void writeFrame(float delayCentiseconds);
    void writeLoopForever();

    // GIF viewers show delays under 2 cs as a slow 10 cs, so frames are grouped until at
    // least this much time has passed; the playback then keeps the game's own speed.
    static constexpr float kMinDelayCentiseconds = 2.0f;
    static constexpr float kCentisecondsPerSecond = 100.0f;

    std::string name_;
    std::unique_ptr<GifFileType, GifCloser> gif_;
    int width_;
    int height_;
    std::vector<std::uint8_t> previous_;  // palette indices of the last frame written
    std::vector<std::uint8_t> current_;   // palette indices of the frame being added
    float pendingCentiseconds_ = 0.0f;
    int frames_ = 0;
};

GifRecording::GifRecording(std::string name, GifFileType* gif, int width, int height)
    : name_(std::move(name)), gif_(gif), width_(width), height_(height),
      previous_(static_cast<std::size_t>(width) * height, 0),
      current_(static_cast<std::size_t>(width) * height, 0) {}

std::optional<GifRecording> GifRecording::start(int width, int height) {
    const std::string name = nextFreeName("screenrec%03i.gif");
    int error = 0;
    GifFileType* gif = EGifOpenFileName(name.c_str(), true, &error);
    if (gif == nullptr) {
        logInfo("CAPTURE: Could not create %s: %s", name.c_str(), GifErrorString(error));
        return std::nullopt;
    }
    GifRecording recording(name, gif, width, height);
    std::array<GifColorType, kPaletteSize> colours = colourCube();
    ColorMapObject* palette = GifMakeMapObject(kPaletteSize, colours.data());
    EGifSetGifVersion(gif, true);
    const int status = EGifPutScreenDesc(gif, width, height, 8, 0, palette);
    GifFreeMapObject(palette);
    if (status != GIF_OK) return std::nullopt;
    recording.writeLoopForever();
    return recording;
}

void GifRecording::writeLoopForever() {
    static const char kApplication[] = "NETSCAPE2.0";
    const GifByteType repeatForever[] = {1, 0, 0};
    EGifPutExtensionLeader(gif_.get(), APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif_.get(), sizeof kApplication - 1, kApplication);
    EGifPutExtensionBlock(gif_.get(), sizeof repeatForever, repeatForever);
    EGifPutExtensionTrailer(gif_.get());
}

bool GifRecording::frameDue(float frameSeconds) {
    pendingCentiseconds_ += std::max(frameSeconds, 0.0f) * kCentisecondsPerSecond;
    return frames_ == 0 || pendingCentiseconds_ >= kMinDelayCentiseconds;
}

void GifRecording::addFrame(const SDL_Surface& frame) {
    if (frame.w != width_ || frame.h != height_) return;
    for (int y = 0; y < height_; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(frame.pixels) + static_cast<std::size_t>(y) * frame.pitch;
        std::uint8_t* indices = current_.data() + static_cast<std::size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) indices[x] = paletteIndex(row + 3 * x);
    }
    const float delay = std::max(std::floor(pendingCentiseconds_), kMinDelayCentiseconds);
    pendingCentiseconds_ = std::max(pendingCentiseconds_ - delay, 0.0f);
    writeFrame(delay);
}

void GifRecording::writeFrame(float delayCentiseconds) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = static_cast<int>(delayCentiseconds);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t extensionSize = EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif_.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionSize), extension);

    const ChangedArea area = frames_ == 0 ? ChangedArea{0, 0, width_, height_}
                                          : findChangedArea(previous_, current_, width_, height_);
    EGifPutImageDesc(gif_.get(), area.left, area.top, area.width, area.height, false, nullptr);
    for (int y = area.top; y < area.top + area.height; ++y) {
        GifByteType* line = current_.data() + static_cast<std::size_t>(y) * width_ + area.left;
        EGifPutLine(gif_.get(), line, area.width);
    }
    previous_.swap(current_);
    ++frames_;
}

void GifRecording::finish() {
    int error = 0;
    if (EGifCloseFile(gif_.release(), &error) != GIF_OK) {
        logInfo("CAPTURE: Could not finish %s: %s", name_.c_str(), GifErrorString(error));
        return;
    }
    logInfo("CAPTURE: Recording written: %s (%d x %d, %d frames)", name_.c_str(), width_, height_, frames_);
}

std::optional<GifRecording> recording;

void toggleRecording() {
    if (recording) {
        detail::finishRecording();
        return;
    }
    int width = 0;
    int height = 0;
    SDL_Renderer* renderer = detail::sdlRenderer();
    if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &width, &height) != 0) return;
    recording = GifRecording::start(width, height);
    if (recording) logInfo("CAPTURE: Recording started: %s", recording->name().c_str());
}

bool controlHeld() { return isKeyDown(KEY_LEFT_CONTROL) || isKeyDown(KEY_RIGHT_CONTROL); }

}  // namespace

namespace detail {

void handleCaptureKeys() {
    if (!isKeyPressed(KEY_F12)) return;
    if (controlHeld()) {
        toggleRecording();
    } else {
        saveScreenshot();
    }
}

void recordFrameIfRecording() {
    // Reading the frame back is the costly part, so it is done only for frames that are kept.
    if (!recording || !recording->frameDue(frameTime())) return;
    const SurfacePtr frame = readFrame();
    if (frame) recording->addFrame(*frame);
}

void finishRecording() {
    if (!recording) return;
    recording->finish();
    recording.reset();
}

}  // namespace detail
}  // namespace engine
