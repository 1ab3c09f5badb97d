// The verdict on pictures from their headers: the formats the game reads and their size
// limit, the formats it refuses by name, and what is no picture at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "files/picture_header.hpp"
#include "support/picture_headers.hpp"
#include "support/scratch_directory.hpp"

namespace {

using files::PictureFormat;
namespace ts = testing_support;

struct FormatCase {
    const char* name;
    std::function<std::string(std::uint32_t, std::uint32_t)> header;
    std::optional<PictureFormat> read;  ///< the format it is read as; none when refused whatever its size
    std::string refusal;                ///< why, when refused
};

const std::string kTooLarge = "image is 20000 x 20000; at most 16384 x 16384";
const std::string kNotAPicture = "not a picture the game reads (PNG, JPEG or BMP)";

std::string notRead(const std::string& format) {
    return format + " pictures are not read; the game reads PNG, JPEG and BMP";
}

// Each format at 100 x 100 and at 20000 x 20000 (a bomb of 1.6 GB once decoded): the formats
// the game reads pass at the one size and are refused at the other; the rest are refused by
// name at both, never sized at all, so no decoder ever sees them.
TEST(PictureHeader, EachFormatAtASmallAndAHugeSize) {
    const FormatCase cases[] = {
        {"PNG", [](auto w, auto h) { return ts::pngHeader(w, h); }, PictureFormat::Png, ""},
        {"JPEG", [](auto w, auto h) { return ts::jpegHeader(std::uint16_t(w), std::uint16_t(h)); }, PictureFormat::Jpeg,
         ""},
        {"BMP", ts::bmpHeader, PictureFormat::Bmp, ""},
        {"GIF", [](auto w, auto h) { return ts::gifHeader(std::uint16_t(w), std::uint16_t(h)); }, std::nullopt,
         notRead("GIF")},
        {"TIFF", ts::tiffHeader, std::nullopt, notRead("TIFF")},
        {"SVG", ts::svgText, std::nullopt, notRead("SVG")},
        {"WebP", ts::webpHeader, std::nullopt, notRead("WebP")},
        {"QOI", ts::qoiHeader, std::nullopt, notRead("QOI")},
        {"TGA", [](auto w, auto h) { return ts::tgaHeader(std::uint16_t(w), std::uint16_t(h)); }, std::nullopt,
         kNotAPicture},
    };
    const ts::ScratchDirectory scratch("pipwick-picture");
    for (const FormatCase& c : cases) {
        for (const std::uint32_t side : {100u, 20000u}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(side));
            const std::filesystem::path file = scratch.path() / "picture.png";  // the name never counts
            std::ofstream(file, std::ios::binary | std::ios::trunc) << c.header(side, side);
            const files::PictureCheck check = files::checkPictureFile(file);
            if (c.read && side == 100) {
                ASSERT_TRUE(check.header) << check.refusal;
                EXPECT_EQ(check.header->format, *c.read);
                EXPECT_EQ(check.header->size.width, 100u);
                EXPECT_EQ(check.header->size.height, 100u);
            } else {
                EXPECT_FALSE(check.header);
                EXPECT_EQ(check.refusal, c.read ? kTooLarge : c.refusal);
            }
        }
    }
}

TEST(PictureHeader, TheLimitHoldsOnEachSideAndMayBeSmaller) {
    const ts::ScratchDirectory scratch("pipwick-picture");
    const std::filesystem::path file = scratch.path() / "wide.png";
    std::ofstream(file, std::ios::binary) << ts::pngHeader(16384, 4096);
    EXPECT_TRUE(files::checkPictureFile(file).header);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << ts::bmpHeader(1, 16385);
    EXPECT_EQ(files::checkPictureFile(file).refusal, "image is 1 x 16385; at most 16384 x 16384");
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(files::checkPicture(stream, {8192, 8192}).refusal, "image is 1 x 16385; at most 8192 x 8192");
    EXPECT_EQ(std::ftell(stream), 0) << "the stream is left at its start, for the decoder";
    std::fclose(stream);
}

// A picture may take no more once loaded than a whole level's pictures may: a side of 16384 is
// the renderer's limit, but 16384 x 16384 takes a gigabyte. A 284-byte JPEG that claimed that
// size cost 2.8 GB before it was found cut short; now its header is enough.
TEST(PictureHeader, NoPictureTakesMoreThanALevelMay) {
    const ts::ScratchDirectory scratch("pipwick-picture");
    const std::filesystem::path file = scratch.path() / "square.jpg";
    for (const std::uint16_t side : {8192, 16384}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << ts::jpegHeader(side, side);
        const files::PictureCheck check = files::checkPictureFile(file);
        if (side == 8192) {
            EXPECT_TRUE(check.header) << check.refusal;
        } else {
            EXPECT_EQ(check.refusal, "image is 16384 x 16384, 1024 MiB once loaded; at most 256 MiB");
        }
    }
}

// What is no picture, or a broken one, is refused with the reason; nothing is decoded.
TEST(PictureHeader, NoPictureOrABrokenHeaderIsRefused) {
    const ts::ScratchDirectory scratch("pipwick-picture");
    const struct {
        const char* name;
        std::string content;
        std::string refusal;
    } cases[] = {
        {"a tile set", "<?xml version=\"1.0\"?>\n<tileset name=\"t\" tilewidth=\"8\" tileheight=\"8\"/>\n",
         kNotAPicture},
        {"an empty file", "", kNotAPicture},
        {"a PNG with a broken checksum", ts::pngHeader(4, 4, false), "IHDR: CRC error"},
        {"a JPEG cut short", ts::jpegHeader(4, 4).substr(0, 8), "Bogus marker length"},
        {"a BMP cut short", ts::bmpHeader(4, 4).substr(0, 20), "broken BMP header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = scratch.path() / "picture.png";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_EQ(files::checkPictureFile(file).refusal, c.refusal);
    }
    // A file the system makes up as it is read: regular to look at, but no picture.
    EXPECT_EQ(files::checkPictureFile("/proc/self/mem").refusal, kNotAPicture);
    EXPECT_EQ(files::checkPictureFile(scratch.path() / "absent.png").refusal, "No such file or directory");
}

}  // namespace
