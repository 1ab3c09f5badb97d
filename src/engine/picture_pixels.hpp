// A picture's pixels in memory, decoded as a texture of it is, without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/types.hpp"

namespace engine {

// The pixels of a picture file, for code that looks at them rather than drawing them (the map's
// warnings count the pixels each of their differences changes).
struct PicturePixels {
    int width = 0;                   ///< in pixels
    int height = 0;                  ///< in pixels
    std::vector<std::uint8_t> rgba;  ///< 4 bytes a pixel: red, green, blue, alpha; rows top down
};

// The picture in `file`, decoded by the same checks and decoders as a texture of it, with every
// opaque pixel of exactly `transparent`'s red, green and blue made clear as a texture makes it;
// needs no window. Empty, with `reason` set, when it cannot be had.
std::optional<PicturePixels> decodePicturePixels(const std::string& file, std::optional<Color> transparent,
                                                 std::string& reason);

}  // namespace engine
