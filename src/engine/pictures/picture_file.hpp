// Decoding a picture file, once its header has shown a format the game reads and a size within
// the limit: the step every texture takes, and the one the picture fuzz target drives.
#pragma once

#include <string>

#include "engine/types.hpp"
#include "engine/video/surface.hpp"
#include "files/picture_header.hpp"

namespace engine::detail {

// The picture in `file`, opened as a regular file and decoded only as the format its header
// shows, when that header tells a size within `largest`; null, with `reason` set, when it may
// not be had.
SurfacePtr decodedPicture(const std::string& file, files::PictureSize largest, std::string& reason);

/// The picture as RGBA32: itself when it already is (every PNG), else a copy; null (SDL says why)
/// when it cannot be converted.
SurfacePtr inRgba(SurfacePtr picture);

/// The picture as RGBA32 (see inRgba) with every opaque pixel of exactly `key`'s red, green and
/// blue made clear: the colour key of older tile sets, whose own alpha is not looked at.
SurfacePtr withColourKey(SurfacePtr picture, Color key);

}  // namespace engine::detail
