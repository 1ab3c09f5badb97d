// What the GIF recorder's encoder thread costs per 1600 x 900 frame when the whole picture
// changes every frame (a scrolling level), and how close a frame with more colours than a
// palette holds comes back. Prints figures; never fails.
#include <gif_lib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/detail/gif_encoder.hpp"

namespace {

using capture::detail::GifEncoder;
using capture::detail::RgbFrame;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kFrames = 60;
// The game's frames hold about 74 colours; a frame past 256 takes the quantizer's path.
constexpr int kFewColours = 74;

// Vertical bands of `colours` colours, shifted by `scroll` pixels: every pixel changes.
RgbFrame bands(int colours, int scroll) {
    RgbFrame frame{kWidth, kHeight, 2, std::vector<std::uint8_t>(kWidth * kHeight * 3)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int band = ((x + scroll) / 7 + y / 9) % colours;
            std::uint8_t* p = &frame.pixels[(y * kWidth + x) * 3];
            p[0] = static_cast<std::uint8_t>(band * 3);
            p[1] = static_cast<std::uint8_t>(255 - band * 2);
            p[2] = static_cast<std::uint8_t>((band * 37) % 256);
        }
    return frame;
}

// A sky gradient with shading: tens of thousands of colours, every pixel changing.
RgbFrame gradient(int scroll) {
    RgbFrame frame{kWidth, kHeight, 2, std::vector<std::uint8_t>(kWidth * kHeight * 3)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &frame.pixels[(y * kWidth + x) * 3];
            const int u = (x + scroll) % kWidth;
            p[0] = static_cast<std::uint8_t>(60 + y * 100 / kHeight + u % 40);
            p[1] = static_cast<std::uint8_t>(120 + y * 80 / kHeight);
            p[2] = static_cast<std::uint8_t>(200 + u * 55 / kWidth);
        }
    return frame;
}

// The first frame of the file as a viewer shows it.
std::vector<std::uint8_t> firstFrame(const std::string& file) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    std::vector<std::uint8_t> rgb;
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount == 0) return rgb;
    const SavedImage& image = gif->SavedImages[0];
    const ColorMapObject* palette = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const GifColorType& c = palette->Colors[image.RasterBits[i]];
        rgb.insert(rgb.end(), {c.Red, c.Green, c.Blue});
    }
    DGifCloseFile(gif, &error);
    return rgb;
}

void report(const char* label, RgbFrame (*make)(int), const std::string& file) {
    std::vector<RgbFrame> frames;
    for (int i = 0; i < kFrames; ++i) frames.push_back(make(i * 4));
    const std::vector<std::uint8_t> drawn = frames[0].pixels;
    const auto start = Clock::now();
    {
        GifEncoder encoder(file, kWidth, kHeight);
        for (RgbFrame& frame : frames) encoder.add(frame);
        encoder.finish();
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kFrames;
    const std::vector<std::uint8_t> played = firstFrame(file);
    double error = 0;
    for (std::size_t i = 0; i < played.size(); ++i) error += std::abs(int{played[i]} - int{drawn[i]});
    std::printf("  %-34s %6.1f ms/frame (%4.0f frames/s on one thread), %6.0f kB/frame, mean error %.2f\n", label,
                ms, 1000.0 / ms, std::filesystem::file_size(file) / 1000.0 / kFrames,
                played.empty() ? -1.0 : error / static_cast<double>(played.size()));
    std::filesystem::remove(file);
}

}  // namespace

int main() {
    const std::string file = (std::filesystem::temp_directory_path() / "pipwick-bench-gif.gif").string();
    std::printf("GIF encoder, %d frames of %d x %d, all of each frame changed:\n", kFrames, kWidth, kHeight);
    report("74 colours (exact, shared palette)", [](int scroll) { return bands(kFewColours, scroll); }, file);
    report("many colours (quantized per frame)", gradient, file);
    std::printf("  (the recorder keeps at most one frame per 2 cs: 50 frames/s at most)\n");
    return 0;
}
