// Opening, checking and decoding a picture file, in that order.
#include "engine/pictures/picture_file.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <memory>

#include "files/input_file.hpp"

namespace engine::detail {
namespace {

// The picture's decoder: only the format its header was read as is ever decoded.
SDL_Surface* decode(SDL_RWops* stream, files::PictureFormat format) {
    switch (format) {
        case files::PictureFormat::Png:
            return IMG_LoadPNG_RW(stream);
        case files::PictureFormat::Jpeg:
            return IMG_LoadJPG_RW(stream);
        case files::PictureFormat::Bmp:
            return IMG_LoadBMP_RW(stream);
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
    const std::unique_ptr<SDL_RWops, decltype(&SDL_RWclose)> pixels(SDL_RWFromFP(stream, SDL_FALSE), SDL_RWclose);
    SurfacePtr surface(pixels ? decode(pixels.get(), picture.header->format) : nullptr);
    if (!surface) reason = pixels ? IMG_GetError() : SDL_GetError();
    return surface;
}

}  // namespace engine::detail
