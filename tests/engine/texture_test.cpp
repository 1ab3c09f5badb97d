// Loading and releasing textures, and the failure text.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "drawing_fixture.hpp"
#include "support/errors.hpp"
#include "support/scratch_directory.hpp"

namespace engine {
namespace {

using drawing_test::kGridTexture;

void expectLoadFailure(const std::string& file, const std::string& reason) {
    const auto error = testing_support::thrownError<EngineError>([&] { Texture texture(file); });
    ASSERT_TRUE(error) << "loaded " << file;
    EXPECT_STREQ(error->what(), ("Failed to load Texture from file: " + file).c_str());
    EXPECT_EQ(error->reason(), reason) << file;
}

TEST(TextureFailure, NoWindowYet) { expectLoadFailure(kGridTexture, "no window is open"); }

class TextureLoading : public drawing_test::DrawingTest {};

TEST_F(TextureLoading, MissingOrUnreadableFile) {
    expectLoadFailure("Data/no such picture.png", "No such file or directory");
    expectLoadFailure(std::string(PIPWICK_TEST_DATA) + "/CMakeLists.txt", "Unsupported image format");
}

// The start of a PNG file: its signature and a header chunk for a picture of that size. What
// follows is not valid pixel data, so a decoder that got that far would fail differently.
std::string pngHeader(std::uint32_t width, std::uint32_t height, bool goodChecksum = true) {
    auto bigEndian = [](std::uint32_t value) {
        return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    };
    const std::string header = "IHDR" + bigEndian(width) + bigEndian(height) + std::string{8, 6, 0, 0, 0};
    std::uint32_t checksum = crc32(0, reinterpret_cast<const Bytef*>(header.data()), static_cast<uInt>(header.size()));
    if (!goodChecksum) checksum ^= 1;
    return "\x89PNG\r\n\x1a\n" + bigEndian(13) + header + bigEndian(checksum) + bigEndian(4) + "IDATjunk" +
           bigEndian(0);
}

// The start of a JPEG file, up to its first scan, for a picture of that size.
std::string jpegHeader(std::uint16_t width, std::uint16_t height) {
    auto bigEndian = [](std::uint16_t value) { return std::string{char(value >> 8), char(value)}; };
    const std::string frame = std::string("\xFF\xC0\x00\x11\x08", 5) + bigEndian(height) + bigEndian(width) +
                              std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);
    const std::string scan("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
    return std::string("\xFF\xD8") + frame + scan + "junk";
}

// Pictures larger than 16384 on a side (more than the software renderer's own limit, which
// is none) are refused from their headers, before any decoding starts.
TEST_F(TextureLoading, TooLargeOrBrokenHeaderIsRefusedBeforeDecoding) {
    const testing_support::ScratchDirectory scratch("pipwick-texture");
    const std::filesystem::path& folder = scratch.path();
    const struct {
        const char* name;
        std::string content;
        std::string reason;
    } cases[] = {
        {"huge.png", pngHeader(20000, 20000), "image is 20000 x 20000; at most 16384 x 16384"},
        {"wide.png", pngHeader(16385, 1), "image is 16385 x 1; at most 16384 x 16384"},
        {"tall.jpg", jpegHeader(1, 20000), "image is 1 x 20000; at most 16384 x 16384"},
        {"bad-checksum.png", pngHeader(4, 4, false), "IHDR: CRC error"},
    };
    for (const auto& c : cases) {
        const std::string file = (folder / c.name).string();
        std::ofstream(file, std::ios::binary) << c.content;
        expectLoadFailure(file, c.reason);
    }

    // At the limit, the picture loads.
    const std::string widest = (folder / "widest.png").string();
    SDL_Surface* row = SDL_CreateRGBSurfaceWithFormat(0, 16384, 1, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(IMG_SavePNG(row, widest.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(row);
    EXPECT_EQ(Texture(widest).width(), 16384);
}

TEST_F(TextureLoading, SizeAndOwnershipFollowTheObject) {
    const int before = Texture::liveCount();
    {
        Texture grid(kGridTexture);
        EXPECT_EQ(grid.width(), 4);
        EXPECT_EQ(grid.height(), 3);
        EXPECT_NE(grid.handle(), nullptr);
        EXPECT_EQ(Texture::liveCount(), before + 1);

        Texture moved(std::move(grid));
        EXPECT_EQ(Texture::liveCount(), before + 1);
        EXPECT_EQ(moved.width(), 4);

        Texture other(kGridTexture);
        EXPECT_EQ(Texture::liveCount(), before + 2);
        other = std::move(moved);  // the one `other` held is released
        EXPECT_EQ(Texture::liveCount(), before + 1);
        EXPECT_EQ(other.height(), 3);
    }
    EXPECT_EQ(Texture::liveCount(), before);
}

}  // namespace
}  // namespace engine
