// Image sizes from file headers, through stb_image's header-only probe.
#include "tiled/detail/image_size.hpp"

#include <stb_image.h>

namespace tiled::detail {

std::optional<Vec2i> imageSizeOf(const std::filesystem::path& file) {
    int width = 0, height = 0, channels = 0;
    if (stbi_info(file.c_str(), &width, &height, &channels) != 1 || width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return Vec2i{width, height};
}

}  // namespace tiled::detail
