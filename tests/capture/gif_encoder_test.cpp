// GIF encoding: every frame played back as drawn (exactly, or within a small error past 256
// colours), each frame storing only what changed, and a file that is complete or absent.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "capture/detail/gif_encoder.hpp"
#include "support/scratch_directory.hpp"

namespace {

namespace fs = std::filesystem;
using capture::detail::GifEncoder;
using capture::detail::RgbFrame;

constexpr int kWidth = 96;
constexpr int kHeight = 64;

using Paint = std::function<void(int x, int y, std::uint8_t* rgb)>;

RgbFrame makeFrame(const Paint& paint) {
    RgbFrame frame{kWidth, kHeight, 3, std::vector<std::uint8_t>(kWidth * kHeight * 3)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) paint(x, y, &frame.pixels[(y * kWidth + x) * 3]);
    return frame;
}

void setRgb(std::uint8_t* rgb, int r, int g, int b) {
    rgb[0] = static_cast<std::uint8_t>(r);
    rgb[1] = static_cast<std::uint8_t>(g);
    rgb[2] = static_cast<std::uint8_t>(b);
}

struct Playback {
    std::vector<std::vector<std::uint8_t>> frames;  // composited RGB, as a viewer shows them
    std::vector<int> areas;                          // pixels stored for each frame
};

// Plays the file back the way a viewer does: each image drawn over the picture so far.
Playback play(const fs::path& file) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    Playback playback;
    if (gif == nullptr) return playback;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(gif->SWidth) * gif->SHeight * 3);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        const ColorMapObject* palette = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x) {
                const GifColorType& c = palette->Colors[image.RasterBits[y * desc.Width + x]];
                setRgb(&canvas[((desc.Top + y) * gif->SWidth + desc.Left + x) * 3], c.Red, c.Green, c.Blue);
            }
        playback.frames.push_back(canvas);
        playback.areas.push_back(desc.Width * desc.Height);
    }
    DGifCloseFile(gif, &error);
    return playback;
}

double meanError(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
    return sum / static_cast<double>(a.size());
}

class GifEncoderTest : public ::testing::Test {
protected:
    // Encodes the frames into a file and plays it back; also checks that they are the
    // frames that were drawn, within `tolerance` mean error per channel.
    Playback roundTrip(std::vector<RgbFrame> frames, double tolerance) {
        const std::vector<RgbFrame> drawn = frames;
        {
            GifEncoder encoder(file().string(), kWidth, kHeight);
            for (RgbFrame& frame : frames) EXPECT_TRUE(encoder.add(frame)) << encoder.failure();
            EXPECT_TRUE(encoder.finish()) << encoder.failure();
        }
        Playback playback = play(file());
        EXPECT_EQ(playback.frames.size(), drawn.size());
        for (std::size_t i = 0; i < std::min(drawn.size(), playback.frames.size()); ++i) {
            EXPECT_LE(meanError(playback.frames[i], drawn[i].pixels), tolerance) << "frame " << i;
        }
        return playback;
    }
    fs::path file() const { return directory_ / "recording.gif"; }
    const testing_support::ScratchDirectory scratch_{"pipwick-gif"};
    const fs::path directory_ = scratch_.path();
};

TEST_F(GifEncoderTest, FewColoursPlayBackExactlyAndOnlyChangesAreStored) {
    auto square = [](int at) {
        return makeFrame([at](int x, int y, std::uint8_t* rgb) {
            const bool inside = x >= at && x < at + 8 && y >= 20 && y < 28;
            setRgb(rgb, inside ? 128 : 86, inside ? 128 : 150, inside ? 128 : 226);  // a grey square on the sky
        });
    };
    const Playback playback = roundTrip({square(10), square(12), square(12)}, 0.0);
    ASSERT_EQ(playback.areas.size(), 3u);
    EXPECT_EQ(playback.areas[0], kWidth * kHeight);
    EXPECT_EQ(playback.areas[1], 10 * 8) << "only the columns the square left or reached";
    EXPECT_EQ(playback.areas[2], 1) << "an unchanged frame stores one pixel";
}

TEST_F(GifEncoderTest, ColoursBeyondTheFilesPaletteGetAFramePaletteAndStayExact) {
    // 200 colours a frame, different in each: more than 256 over the recording.
    auto shades = [](int base) {
        return makeFrame([base](int x, int y, std::uint8_t* rgb) { setRgb(rgb, (x + y * kWidth) % 200, base, 40); });
    };
    roundTrip({shades(0), shades(100), shades(200), shades(0)}, 0.0);
}

TEST_F(GifEncoderTest, FramesWithMoreThan256ColoursStayCloseAndGreysStayGrey) {
    // The sky, a patch of 48 x 32 distinct colours (antialiased edges and shading give a real
    // frame a few hundred) and a grey ramp along the bottom: 1600 colours in all.
    const RgbFrame ramp = makeFrame([](int x, int y, std::uint8_t* rgb) {
        if (y >= kHeight - 8) {
            const int grey = x * 255 / (kWidth - 1);
            setRgb(rgb, grey, grey, grey);
        } else if (x >= 24 && x < 72 && y >= 8 && y < 40) {
            setRgb(rgb, 40 + (x - 24) * 4, 60 + (y - 8) * 5, 200 - (x - 24) * 2);
        } else {
            setRgb(rgb, 86, 150, 226);
        }
    });
    const Playback playback = roundTrip({ramp}, 3.0);
    ASSERT_EQ(playback.frames.size(), 1u);
    for (int y = kHeight - 8; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* rgb = &playback.frames[0][(y * kWidth + x) * 3];
            EXPECT_LE(std::max({rgb[0], rgb[1], rgb[2]}) - std::min({rgb[0], rgb[1], rgb[2]}), 3)
                << "grey at x " << x << " came back as (" << int{rgb[0]} << ", " << int{rgb[1]} << ", "
                << int{rgb[2]} << ")";
        }
}

TEST_F(GifEncoderTest, FileIsCompleteWithTheUsualModeOrAbsent) {
    const mode_t previous = umask(0027);
    RgbFrame frame = makeFrame([](int, int, std::uint8_t* rgb) { setRgb(rgb, 1, 2, 3); });
    {
        GifEncoder abandoned((directory_ / "abandoned.gif").string(), kWidth, kHeight);
        RgbFrame copy = frame;
        ASSERT_TRUE(abandoned.add(copy));
    }
    EXPECT_TRUE(fs::is_empty(directory_)) << "an unfinished recording leaves nothing behind";
    {
        GifEncoder finished(file().string(), kWidth, kHeight);
        ASSERT_TRUE(finished.add(frame));
        ASSERT_TRUE(finished.finish()) << finished.failure();
    }
    umask(previous);
    EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
    EXPECT_EQ(fs::status(file()).permissions(), fs::perms(0640));
}

}  // namespace
