// Decoding a picture file, once its header has shown a format the game reads and a size within
// the limit: the step every texture takes, and the one the picture fuzz target drives.
#pragma once

#include <string>

#include "engine/video/surface.hpp"
#include "files/picture_header.hpp"

namespace engine::detail {

// The picture in `file`, opened as a regular file and decoded only as the format its header
// shows, when that header tells a size within `largest`; null, with `reason` set, when it may
// not be had.
SurfacePtr decodedPicture(const std::string& file, files::PictureSize largest, std::string& reason);

}  // namespace engine::detail
