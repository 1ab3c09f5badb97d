// The pictures the game reads, and what a picture file's header tells before any pixel is
// decoded: its format and size. A picture is only ever decoded once its header has passed here.
#pragma once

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

// What a picture's header says.
struct PictureHeader {
    PictureFormat format = PictureFormat::Png;  ///< how to decode it
    PictureSize size;                           ///< what it decodes to
};

// The verdict on one picture: its header when it may be decoded, else why not.
struct PictureCheck {
    std::optional<PictureHeader> header;  ///< set when the picture may be decoded
    // Why not: "GIF pictures are not read; the game reads PNG, JPEG and BMP", "not a picture ...",
    // the header's fault, "image is W x H; at most 16384 x 16384", or why the file cannot be read.
    std::string refusal;
};

// The picture in `stream`, read from its start (where the stream is left): a format the game
// reads, with a header that tells a size within `largest`.
PictureCheck checkPicture(std::FILE* stream, PictureSize largest = {kLargestPictureSide, kLargestPictureSide});

// The same for the file at `path`, opened as an InputFile; one that cannot be opened is refused
// with the reason.
PictureCheck checkPictureFile(const std::filesystem::path& path);

const char* formatName(PictureFormat format);  ///< "PNG", "JPEG", "BMP"

}  // namespace files
