// The pixel size of an image file, read from its header without decoding the picture: older tile
// set files leave the size out, and the editor then takes it from the image.
#pragma once

#include "tiled/tiled.hpp"

#include <filesystem>
#include <optional>

namespace tiled::detail {

// Width and height of the image in `file` (PNG, JPEG, BMP, GIF, TGA and others), or nothing when
// the file cannot be read or is no image of a known kind.
std::optional<Vec2i> imageSizeOf(const std::filesystem::path& file);

}  // namespace tiled::detail
