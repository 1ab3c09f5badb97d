// Turns a stream of RGB frames into an animated GIF file, each frame with faithful colours.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/detail/capture_file.hpp"

struct GifFileType;
struct ColorMapObject;

namespace capture::detail {

// One frame as 8-bit RGB rows with no padding, and how long it is shown.
struct RgbFrame {
    int width = 0;                    ///< in pixels
    int height = 0;                   ///< in pixels
    int delayCentiseconds = 0;        ///< how long the frame shows in the GIF
    std::vector<std::uint8_t> pixels; ///< width * height * 3 bytes
};

// Writes frames as they come. Each frame stores only the area that changed since the one
// before. Colours are kept exactly while the whole recording has at most 256 of them (the
// file's one palette grows as new ones appear); past that, a frame's changed area gets a
// palette of its own, exact when it has at most 256 colours and made by giflib's median-cut
// quantizer otherwise.
class GifEncoder {
public:
    GifEncoder(std::string name, int width, int height);  ///< starts the file (aside, see CaptureFile)
    ~GifEncoder();                                          ///< leaves no file behind unless finished
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    bool add(RgbFrame& frame);  ///< encodes a frame (its pixels are swapped for an older frame's); false on failure
    bool finish();              ///< completes the file and puts it in place; false on failure
    bool failed() const { return file_.failed() || !giflibFailure_.empty(); }  ///< nothing more can be written
    std::string failure() const;  ///< why, in the system's or giflib's words
    int frames() const { return frames_; }  ///< frames written so far

    class Palette;  ///< colours and their indices

private:
    struct Area {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };
    struct GifCloser {
        void operator()(GifFileType* gif) const;
    };

    bool start(const RgbFrame& first);
    Area changedArea(const RgbFrame& frame) const;
    /// fills indices_, and ownPalette when the frame does not use the file's palette
    bool indexFrame(const RgbFrame& frame, Area area, ColorMapObject*& ownPalette);
    bool writeImage(const RgbFrame& frame, Area area);
    bool giflibFailed(int error);

    CaptureFile file_;
    std::unique_ptr<GifFileType, GifCloser> gif_;
    int width_;
    int height_;
    std::unique_ptr<Palette> global_;       ///< the file's palette, rewritten in place at the end
    std::vector<std::uint8_t> previous_;    ///< the last frame written, to find what changed
    std::vector<std::uint8_t> indices_;     ///< one frame's palette indices, reused
    std::string giflibFailure_;
    int frames_ = 0;
};

}  // namespace capture::detail
