// Loading and releasing textures, and the failure text.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "drawing_fixture.hpp"
#include "support/errors.hpp"

namespace engine {
namespace {

using drawing_test::kGridTexture;

void expectLoadFailure(const std::string& file) {
    EXPECT_EQ(testing_support::thrownMessage<EngineError>([&] { Texture texture(file); }),
              "Failed to load Texture from file: " + file);
}

TEST(TextureFailure, NoWindowYet) { expectLoadFailure(kGridTexture); }

class TextureLoading : public drawing_test::DrawingTest {};

TEST_F(TextureLoading, MissingOrUnreadableFile) {
    expectLoadFailure("Data/no such picture.png");
    expectLoadFailure(std::string(PIPWICK_TEST_DATA) + "/CMakeLists.txt");  // not an image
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
