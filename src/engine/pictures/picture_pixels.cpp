// Decoding a picture file into pixels in memory, as textures decode theirs.
#include "engine/picture_pixels.hpp"

#include <SDL.h>


#include "engine/pictures/picture_file.hpp"
#include "engine/video/surface.hpp"
#include "files/picture_header.hpp"

namespace engine {
namespace {

constexpr int kBytesPerPixel = 4;  // RGBA32 holds R, G, B, A in that order in memory
constexpr std::uint8_t kOpaque = 255;

// The colour key of older tile sets: its opaque pixels are clear, whatever their alpha was meant to be.
void clearKeyColour(PicturePixels& picture, Color key) {
    for (std::size_t at = 0; at < picture.rgba.size(); at += kBytesPerPixel) {
        std::uint8_t* pixel = &picture.rgba[at];
        if (pixel[0] == key.r && pixel[1] == key.g && pixel[2] == key.b && pixel[3] == kOpaque) pixel[3] = 0;
    }
}

}  // namespace

std::optional<PicturePixels> decodePicturePixels(const std::string& file, std::optional<Color> transparent,
                                                 std::string& reason) {
    const files::PictureSize largest{files::kLargestPictureSide, files::kLargestPictureSide};
    const detail::SurfacePtr decoded = detail::decodedPicture(file, largest, reason);
    if (!decoded) return std::nullopt;
    const detail::SurfacePtr pixels(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!pixels || SDL_LockSurface(pixels.get()) != 0) {
        reason = SDL_GetError();
        return std::nullopt;
    }
    PicturePixels picture{pixels->w, pixels->h, {}};
    const std::size_t rowBytes = std::size_t(pixels->w) * kBytesPerPixel;
    picture.rgba.reserve(rowBytes * std::size_t(pixels->h));
    for (int y = 0; y < pixels->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(pixels->pixels) + std::ptrdiff_t(y) * pixels->pitch;
        picture.rgba.insert(picture.rgba.end(), row, row + rowBytes);
    }
    SDL_UnlockSurface(pixels.get());
    if (transparent) clearKeyColour(picture, *transparent);
    return picture;
}

}  // namespace engine
