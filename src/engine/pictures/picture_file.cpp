// Opening, checking and decoding a picture file, in that order.
#include "engine/pictures/picture_file.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <memory>
#include <string_view>

#include "engine/pictures/picture_decoders.hpp"
#include "engine/texture.hpp"
#include "files/input_file.hpp"

namespace engine::detail {
namespace {

// SDL's words for a read that came short (SDL_EFREAD), which from a regular file means its end.
constexpr std::string_view kSdlShortRead = "Error reading from datastream";

// SDL's BMP reader takes every kind of BMP the header check lets through (top-down, RLE, OS/2)
// and fails on pixels cut short.
SurfacePtr decodeBmp(std::FILE* in, std::string& reason) {
    const std::unique_ptr<SDL_RWops, decltype(&SDL_RWclose)> pixels(SDL_RWFromFP(in, SDL_FALSE), SDL_RWclose);
    SurfacePtr picture(pixels ? IMG_LoadBMP_RW(pixels.get()) : nullptr);
    if (!picture) reason = pixels ? IMG_GetError() : SDL_GetError();
    if (!picture && reason == kSdlShortRead) reason = files::kCutShort;
    return picture;
}

// The picture's decoder: only the format its header was read as is ever decoded.
SurfacePtr decode(std::FILE* in, const files::PictureHeader& header, std::string& reason) {
    switch (header.format) {
        case files::PictureFormat::Png:
            return decodePng(in, header, reason);
        case files::PictureFormat::Jpeg:
            return decodeJpeg(in, header, reason);
        case files::PictureFormat::Bmp:
            return decodeBmp(in, reason);
    }
    return nullptr;
}

}  // namespace

SurfacePtr decodedPicture(const std::string& file, files::PictureSize largest, std::string& reason) {
    files::InputFile in(file);
    std::FILE* stream = in.stream();
    if (stream == nullptr) {
        reason = in.failure().reason;
        return nullptr;
    }
    const files::PictureCheck picture = files::checkPicture(stream, largest);
    if (!picture.header) {
        reason = picture.refusal;
        return nullptr;
    }
    SurfacePtr surface = decode(stream, *picture.header, reason);
    if (surface &&
        (unsigned(surface->w) != picture.header->size.width || unsigned(surface->h) != picture.header->size.height)) {
        reason = "decoded at another size than its header gives";
        surface.reset();
    }
    return surface;
}

}  // namespace engine::detail

namespace engine {

std::string pictureRefusal(const std::string& file) {
    std::string reason;
    const detail::SurfacePtr picture =
        detail::decodedPicture(file, {files::kLargestPictureSide, files::kLargestPictureSide}, reason);
    return picture ? "" : reason;
}

}  // namespace engine
