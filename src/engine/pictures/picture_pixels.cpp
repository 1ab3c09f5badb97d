// Decoding a picture file into pixels in memory, as textures decode theirs.
#include "engine/picture_pixels.hpp"

#include <SDL.h>

#include <utility>

#include "engine/pictures/picture_file.hpp"
#include "engine/video/surface.hpp"
#include "files/picture_header.hpp"

namespace engine {

// Turns a picture file into tightly packed RGBA bytes by way of an SDL surface: it is decoded,
// brought to RGBA32 with the colour key applied if one is given, and copied out row by row.
std::optional<PicturePixels> decodePicturePixels(const std::string& file, std::optional<Color> transparent,
                                                 std::string& reason) {
    constexpr int kBytesPerPixel = 4;  // RGBA32 holds R, G, B, A in that order in memory
    // Only the game's own limit applies: with no renderer to ask, a picture larger than a
    // renderer's textures may be still decodes here.
    const files::PictureSize largest{files::kLargestPictureSide, files::kLargestPictureSide};
    detail::SurfacePtr decoded = detail::decodedPicture(file, largest, reason);
    if (!decoded) return std::nullopt;
    const detail::SurfacePtr pixels =
        transparent ? detail::withColourKey(std::move(decoded), *transparent) : detail::inRgba(std::move(decoded));
    // Null pixels and a failed lock both leave their cause in SDL's error, whereas decodedPicture
    // has filled `reason` itself.
    if (!pixels || SDL_LockSurface(pixels.get()) != 0) {
        reason = SDL_GetError();
        return std::nullopt;
    }
    PicturePixels picture{pixels->w, pixels->h, {}};
    const std::size_t rowBytes = std::size_t(pixels->w) * kBytesPerPixel;
    picture.rgba.reserve(rowBytes * std::size_t(pixels->h));
    for (int y = 0; y < pixels->h; ++y) {
        // Rows start `pitch` bytes apart, which may exceed rowBytes; copying only rowBytes drops
        // any padding, so pixel (x, y) begins at 4 * (y * width + x): for width 10, (3, 2) is at
        // byte 92.
        const auto* row = static_cast<const std::uint8_t*>(pixels->pixels) + std::ptrdiff_t(y) * pixels->pitch;
        picture.rgba.insert(picture.rgba.end(), row, row + rowBytes);
    }
    SDL_UnlockSurface(pixels.get());
    return picture;
}

}  // namespace engine
