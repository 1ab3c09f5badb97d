// Loading and releasing textures, and the failure text.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "drawing_fixture.hpp"
#include "support/errors.hpp"
#include "support/picture_headers.hpp"
#include "support/scratch_directory.hpp"

namespace engine {
namespace {

using drawing_test::kGridTexture;

// The lambda builds the texture only to make it throw. What the error says is split in two: what()
// names the file in full and reason() gives the cause, so both are compared exactly. The ASSERT
// leaves only this helper, so a caller's later cases still run.
void expectLoadFailure(const std::string& file, const std::string& reason) {
    const auto error = testing_support::thrownError<EngineError>([&] { Texture texture(file); });
    ASSERT_TRUE(error) << "loaded " << file;
    EXPECT_STREQ(error->what(), ("Failed to load Texture from file: " + file).c_str());
    EXPECT_EQ(error->reason(), reason) << file;
}

// A plain TEST, not the fixture, so nothing here opens a window. The tests below load the same
// picture, so the file itself cannot be the cause.
TEST(TextureFailure, NoWindowYet) { expectLoadFailure(kGridTexture, "no window is open"); }

class TextureLoading : public drawing_test::DrawingTest {};

TEST_F(TextureLoading, MissingOrUnreadableFile) {
    expectLoadFailure("Data/no such picture.png", "No such file or directory");
    // Longer than a formatted text's 1023 characters: named whole all the same.
    std::string deep = "no-such-folder";
    while (deep.size() < 1300) deep += "/a-folder-with-a-long-name";
    // The path grows to just over 1300 characters, under Linux's limit of 4096 and with short
    // folder names, so the system answers that it is missing rather than too long.
    expectLoadFailure(deep + "/picture.png", "No such file or directory");
    // This file exists and opens, so the refusal has to come from its content.
    expectLoadFailure(std::string(PIPWICK_TEST_DATA) + "/CMakeLists.txt",
                      "not a picture the game reads (PNG, JPEG or BMP)");
}

using testing_support::jpegHeader;
using testing_support::pngHeader;

// Pictures larger than 16384 on a side (more than the software renderer's own limit, which
// is none) are refused from their headers, before any decoding starts.
TEST_F(TextureLoading, TooLargeOrBrokenHeaderIsRefusedBeforeDecoding) {
    const testing_support::ScratchDirectory scratch("pipwick-texture");
    const std::filesystem::path& folder = scratch.path();
    // 16385 x 1 is one past the limit on a single side, so each side is checked by itself. The 4 x
    // 4 picture is well within it and can fail only for its checksum.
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
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the load below.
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
    // Counts are taken relative to this one, so textures already alive elsewhere do not matter.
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
    // Three objects end with the block, but `grid` and `moved` were emptied by the moves, so only
    // `other` lowers the count.
    EXPECT_EQ(Texture::liveCount(), before);
}

}  // namespace
}  // namespace engine
