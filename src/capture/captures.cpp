// Captures of the frame: F12 saves a PNG screenshot, Control+F12 starts and stops a GIF recording.
#include "capture/captures.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "capture/detail/capture_file.hpp"
#include "capture/detail/download.hpp"
#include "capture/detail/gif_encoder.hpp"
#include "engine/engine.hpp"

namespace capture {
namespace {

using engine::logInfo;
using engine::logWarning;

// Captures are numbered from 000; an existing file is never replaced, the next free number is.
// Nothing when the folder cannot say whether a name is taken (then `what` is logged as unnamed).
std::optional<std::string> nextFreeName(const char* pattern, const char* what) {
    for (int number = 0;; ++number) {
        std::string name = engine::textFormat(pattern, number);
        std::error_code error;
        if (std::filesystem::exists(name, error)) continue;
        if (!error) return name;
        logWarning("CAPTURE: Could not choose a name for the %s: %s", what, error.message().c_str());
        return std::nullopt;
    }
}

// The frame's size, as the open window draws it.
SDL_Point frameSize() { return {engine::screenWidth(), engine::screenHeight()}; }

// Reads the frame drawn so far into `frame` as 8-bit RGB rows; false when it cannot be read.
// Captures hold the frame the game draws, whatever the window's size.
bool readFrame(detail::RgbFrame& frame) {
    const SDL_Point size = frameSize();
    frame.width = size.x;
    frame.height = size.y;
    frame.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height * 3);
    if (!engine::readPixelsRgb(0, 0, frame.width, frame.height, frame.pixels.data())) {
        logWarning("CAPTURE: Could not read the frame: %s", SDL_GetError());
        return false;
    }
    return true;
}

// An SDL surface that frees itself.
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// An SDL stream that appends what is written to a byte vector.
SDL_RWops* appendingTo(std::vector<std::uint8_t>& bytes) {
    SDL_RWops* stream = SDL_AllocRW();
    if (stream == nullptr) return nullptr;
    stream->hidden.unknown.data1 = &bytes;
    stream->write = [](SDL_RWops* self, const void* data, std::size_t size, std::size_t count) -> std::size_t {
        auto* out = static_cast<std::vector<std::uint8_t>*>(self->hidden.unknown.data1);
        const auto* first = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), first, first + size * count);
        return count;
    };
    stream->close = [](SDL_RWops* self) {
        SDL_FreeRW(self);
        return 0;
    };
    return stream;
}

void writeScreenshot(const std::string& name) {
    detail::RgbFrame frame;
    if (!readFrame(frame)) return;
    const std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(SDL_CreateRGBSurfaceWithFormatFrom(
        frame.pixels.data(), frame.width, frame.height, 24, frame.width * 3, SDL_PIXELFORMAT_RGB24));
    // Encoded in memory first, so that the file is written in one go and any failure to
    // write it is seen here, not lost in a library's buffered stream.
    std::vector<std::uint8_t> png;
    SDL_RWops* stream = surface ? appendingTo(png) : nullptr;
    if (stream == nullptr || IMG_SavePNG_RW(surface.get(), stream, 1) != 0) {
        logWarning("CAPTURE: Could not write %s: %s", name.c_str(), IMG_GetError());
        return;
    }
    detail::CaptureFile file(name);
    file.write(png.data(), png.size());
    if (!file.commit()) {
        logWarning("CAPTURE: Could not write %s: %s", name.c_str(), file.failure().c_str());
        return;
    }
    logInfo("CAPTURE: Screenshot written: %s (%d x %d)", name.c_str(), frame.width, frame.height);
    detail::handOverCapture(name, "image/png");
}

// Anything that fails on the way, down to running out of memory, is the screenshot's failure alone.
void saveScreenshot() {
    const std::optional<std::string> name = nextFreeName("screenshot%03i.png", "screenshot");
    if (!name) return;
    try {
        writeScreenshot(*name);
    } catch (const std::exception& error) {
        logWarning("CAPTURE: Could not write %s: %s", name->c_str(), error.what());
    }
}

// Frames on their way from the game's thread to the encoder's; a bounded hand-over.
class FrameQueue {
public:
    // The encoder is this many frames behind: no more are taken for now.
    bool full() {
        std::lock_guard lock(mutex_);
        return waiting_.size() >= kMostWaiting;
    }
    // Hands a frame over.
    void push(detail::RgbFrame frame) {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(frame));
        frameAdded_.notify_one();
    }
    // The next frame, or nothing once closed and empty.
    std::optional<detail::RgbFrame> pop() {
        std::unique_lock lock(mutex_);
        frameAdded_.wait(lock, [&] { return !waiting_.empty() || closed_; });
        if (waiting_.empty()) return std::nullopt;
        detail::RgbFrame frame = std::move(waiting_.front());
        waiting_.pop_front();
        return frame;
    }
    // No more frames will come.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        frameAdded_.notify_one();
    }
    // Gives back a frame's buffer, so the next read-back need not allocate one.
    void recycle(std::vector<std::uint8_t> pixels) {
        std::lock_guard lock(mutex_);
        if (spare_.size() < kMostWaiting) spare_.push_back(std::move(pixels));
    }
    // A used buffer to read the next frame into, or an empty one.
    std::vector<std::uint8_t> spareBuffer() {
        std::lock_guard lock(mutex_);
        if (spare_.empty()) return {};
        std::vector<std::uint8_t> pixels = std::move(spare_.back());
        spare_.pop_back();
        return pixels;
    }

private:
    // About half a second of frames: enough to ride out a slow frame, at 4 MB a frame.
    static constexpr std::size_t kMostWaiting = 24;

    std::mutex mutex_;
    std::condition_variable frameAdded_;
    std::deque<detail::RgbFrame> waiting_;
    std::vector<std::vector<std::uint8_t>> spare_;
    bool closed_ = false;
};

// A web page gets threads only when its server isolates it from other origins, which a plain
// static host does not; there the game's thread encodes each frame as it is read back.
#ifdef __EMSCRIPTEN__
constexpr bool kEncoderThread = false;
#else
constexpr bool kEncoderThread = true;
#endif

}  // namespace

namespace detail {

// One GIF being recorded until stopped (or the window closes). The game's thread only reads
// frames back; palettes and compression happen on a thread of the recording's own.
class GifRecording {
public:
    GifRecording(std::string name, int width, int height);
    ~GifRecording();
    GifRecording(const GifRecording&) = delete;
    GifRecording& operator=(const GifRecording&) = delete;

    bool frameDue(float frameSeconds);  ///< counts a frame's time; true when a picture is to be written
    void addCurrentFrame();             ///< reads the frame back, queues it with the time so far (unless encoding lags)
    bool failed() const;                ///< writing has failed; the recording is to be ended
    void finish();                      ///< writes the rest, puts the file in place and logs the outcome
    const std::string& name() const { return name_; }

private:
    void encodeFrames();
    void encodeFrame(detail::RgbFrame& frame);
    void queueCurrentFrame();
    void complete();  ///< lets the encoder finish the frames taken, then puts the file in place and logs

    // GIF viewers show delays under 2 cs as a slow 10 cs, so frames are grouped until at
    // least this much time has passed; the playback then keeps the game's own speed.
    static constexpr float kMinDelayCentiseconds = 2.0f;
    static constexpr float kCentisecondsPerSecond = 100.0f;

    std::string name_;
    int width_;
    int height_;
    float pendingCentiseconds_ = 0.0f;
    int framesQueued_ = 0;
    int framesLeftOut_ = 0;
    bool leftOutSinceLastQueued_ = false;  // time gathered that no queued frame carries yet
    FrameQueue queue_;
    detail::GifEncoder encoder_;
    const bool startFailed_ = encoder_.failed();  // read before the encoder's thread runs
    mutable std::mutex failureMutex_;
    bool failed_ = false;
    std::thread worker_;
};

GifRecording::GifRecording(std::string name, int width, int height)
    : name_(name), width_(width), height_(height), encoder_(std::move(name), width, height),
      worker_(kEncoderThread ? std::thread([this] { encodeFrames(); }) : std::thread()) {}

// A recording dropped unfinished (a frame or its finish threw on the way) still has its encoder
// running: it is stopped here, and the unfinished file goes with the encoder.
GifRecording::~GifRecording() {
    queue_.close();
    if (worker_.joinable()) worker_.join();
}

void GifRecording::encodeFrames() {
    while (std::optional<detail::RgbFrame> frame = queue_.pop()) encodeFrame(*frame);
}

void GifRecording::encodeFrame(detail::RgbFrame& frame) {
    // After a failure the rest is only drained: the file is going to be removed.
    if (!encoder_.failed() && !encoder_.add(frame)) {
        std::lock_guard lock(failureMutex_);
        failed_ = true;
    }
    queue_.recycle(std::move(frame.pixels));
}

bool GifRecording::frameDue(float frameSeconds) {
    pendingCentiseconds_ += std::max(frameSeconds, 0.0f) * kCentisecondsPerSecond;
    return framesQueued_ == 0 || pendingCentiseconds_ >= kMinDelayCentiseconds;
}

void GifRecording::addCurrentFrame() {
    // While the encoder is behind, frames are left out and their time goes to the next frame
    // kept: the game never waits for the recording, and the GIF still plays at the game's speed.
    if (queue_.full()) {
        ++framesLeftOut_;
        leftOutSinceLastQueued_ = true;
        return;
    }
    queueCurrentFrame();
}

void GifRecording::queueCurrentFrame() {
    detail::RgbFrame frame;
    frame.pixels = queue_.spareBuffer();
    if (!readFrame(frame) || frame.width != width_ || frame.height != height_) return;
    const float delay = std::max(std::floor(pendingCentiseconds_), kMinDelayCentiseconds);
    pendingCentiseconds_ = std::max(pendingCentiseconds_ - delay, 0.0f);
    frame.delayCentiseconds = static_cast<int>(delay);
    ++framesQueued_;
    leftOutSinceLastQueued_ = false;
    if (kEncoderThread) {
        queue_.push(std::move(frame));
    } else {
        encodeFrame(frame);
    }
}

bool GifRecording::failed() const {
    std::lock_guard lock(failureMutex_);
    return startFailed_ || failed_;
}

void GifRecording::finish() {
    // The time of frames left out at the very end would otherwise be lost: the picture at the
    // end is shown for it.
    if (leftOutSinceLastQueued_ && !failed()) queueCurrentFrame();
    complete();
}

void GifRecording::complete() {
    queue_.close();
    if (worker_.joinable()) worker_.join();
    if (!encoder_.finish()) {
        logWarning("CAPTURE: Could not write %s: %s", name_.c_str(), encoder_.failure().c_str());
        return;
    }
    if (framesLeftOut_ == 0) {
        logInfo("CAPTURE: Recording written: %s (%d x %d, %d frames)", name_.c_str(), width_, height_,
                encoder_.frames());
    } else {
        logInfo("CAPTURE: Recording written: %s (%d x %d, %d frames; %d left out while the encoder caught up)",
                name_.c_str(), width_, height_, encoder_.frames(), framesLeftOut_);
    }
    detail::handOverCapture(name_, "image/gif");
}

}  // namespace detail

Captures::Captures() = default;

Captures::~Captures() { finishRecording(); }

// Control is read as F12 went down, from its own event, so a quick Control+F12 whose keys are
// all up again by the end of the frame still records.
void Captures::takeFrame() noexcept {
    if (!engine::isWindowShown()) return;
    try {
        if (engine::isKeyPressedInFrame(engine::KEY_F12)) {
            if (engine::isKeyPressedWithControl(engine::KEY_F12)) {
                toggleRecording();
            } else {
                saveScreenshot();
            }
        }
        record(engine::frameGameTime());
    } catch (const std::exception& error) {
        // Only a recording can still fail out here (its thread, its memory): it ends now.
        const std::string name = recording_ ? recording_->name() : "the recording";
        logWarning("CAPTURE: Could not write %s: %s", name.c_str(), error.what());
        recording_.reset();
    }
}

void Captures::toggleRecording() {
    if (recording_) {
        finishRecording();
        return;
    }
    startRecording();
}

void Captures::startRecording() {
    const std::optional<std::string> name = nextFreeName("screenrec%03i.gif", "recording");
    if (!name) return;
    const SDL_Point size = frameSize();
    try {
        recording_ = std::make_unique<detail::GifRecording>(*name, size.x, size.y);
    } catch (const std::exception& error) {
        logWarning("CAPTURE: Could not write %s: %s", name->c_str(), error.what());
        return;
    }
    if (recording_->failed()) {
        finishRecording();  // says why
        return;
    }
    logInfo("CAPTURE: Recording started: %s", recording_->name().c_str());
}

void Captures::record(float frameSeconds) {
    if (!recording_) return;
    // A recording that can no longer be written ends now, not when the player next asks.
    if (recording_->failed()) {
        finishRecording();
        return;
    }
    // Reading the frame back is the costly part here, so it is done only for frames that are kept.
    if (recording_->frameDue(frameSeconds)) recording_->addCurrentFrame();
}

void Captures::finishRecording() noexcept {
    if (!recording_) return;
    try {
        recording_->finish();
    } catch (const std::exception& error) {
        logWarning("CAPTURE: Could not write %s: %s", recording_->name().c_str(), error.what());
    }
    recording_.reset();
}

}  // namespace capture
