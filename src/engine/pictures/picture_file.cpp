// Opening, checking and decoding a picture file, in that order, and the colour key of older tile sets.
#include "engine/pictures/picture_file.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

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

SurfacePtr inRgba(SurfacePtr picture) {
    if (!picture || picture->format->format == SDL_PIXELFORMAT_RGBA32) return picture;
    return SurfacePtr(SDL_ConvertSurfaceFormat(picture.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

SurfacePtr withColourKey(SurfacePtr picture, Color key) {
    constexpr int kBytesPerPixel = 4;  // RGBA32 holds R, G, B, A in that order in memory
    SurfacePtr pixels = inRgba(std::move(picture));
    if (!pixels || SDL_LockSurface(pixels.get()) != 0) return nullptr;
    for (int y = 0; y < pixels->h; ++y) {
        auto* row = static_cast<Uint8*>(pixels->pixels) + static_cast<std::ptrdiff_t>(y) * pixels->pitch;
        for (int x = 0; x < pixels->w; ++x) {
            Uint8* p = row + kBytesPerPixel * x;
            if (p[0] == key.r && p[1] == key.g && p[2] == key.b && p[3] == SDL_ALPHA_OPAQUE) {
                p[3] = SDL_ALPHA_TRANSPARENT;
            }
        }
    }
    SDL_UnlockSurface(pixels.get());
    return pixels;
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
