// The pictures the game reads, and what a picture file's header tells before any pixel is
// decoded: its format and size. A picture is only ever decoded once its header has passed here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace files {

// The formats the game reads: each is sized from its header before it is decoded, and a
// level designer's editor saves them all.
enum class PictureFormat { Png, Jpeg, Bmp };

// A picture's sides, in pixels.
struct PictureSize {
    unsigned long width = 0;   ///< pixels across
    unsigned long height = 0;  ///< pixels down
};

// The largest side a picture may have, whatever the renderer allows: a larger one costs more
// memory than a game's picture should, and decoding it takes seconds.
constexpr unsigned long kLargestPictureSide = 16384;

// Why a picture whose file ends before its pixels do is refused, whichever its format.
constexpr const char* kCutShort = "the file ends before the picture does";

// What all the pictures of one level may take once loaded, together: 64 million pixels. With
// the one being decoded beside them, and the last level's kept while a --watch reload loads,
// a level stays under a gigabyte. No one picture may take more either.
constexpr std::uint64_t kLevelPictureBytes = std::uint64_t(256) << 20;

// What a picture of `size` takes once loaded: a texture of 4 bytes a pixel, whatever its file holds.
constexpr std::uint64_t loadedBytes(PictureSize size) { return std::uint64_t(size.width) * size.height * 4; }

// `bytes` for people: "256 MiB", "1.5 MiB".
std::string mebibytes(std::uint64_t bytes);

// What a picture's header says.
struct PictureHeader {
    PictureFormat format = PictureFormat::Png;  ///< how to decode it
    PictureSize size;                           ///< what it decodes to
};

// The verdict on one picture: its header when it may be decoded, else why not.
struct PictureCheck {
    std::optional<PictureHeader> header;  ///< set when the picture may be decoded
    // Why not: "GIF pictures are not read; the game reads PNG, JPEG and BMP", "not a picture ...",
    // the header's fault, "image is W x H; at most 16384 x 16384", "image is W x H, N MiB once
    // loaded; at most 256 MiB", "the file ends before the picture does", or why the file cannot
    // be read.
    std::string refusal;
};

// The picture in `stream`, read from its start (where the stream is left): a format the game
// reads, with a header that tells a size within `largest` and within kLevelPictureBytes.
PictureCheck checkPicture(std::FILE* stream, PictureSize largest = {kLargestPictureSide, kLargestPictureSide});

// The same for the file at `path`, opened as an InputFile; one that cannot be opened is refused
// with the reason.
PictureCheck checkPictureFile(const std::filesystem::path& path);

const char* formatName(PictureFormat format);  ///< "PNG", "JPEG", "BMP"

}  // namespace files
