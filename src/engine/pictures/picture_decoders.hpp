// The decoders of the picture formats that the engine reads with their own libraries (libpng,
// libjpeg) rather than through SDL_image, so that a picture whose data is cut short or broken is
// refused with the library's reason instead of being shown with made-up pixels.
#pragma once

#include <cstdio>
#include <string>

#include "engine/video/surface.hpp"
#include "files/picture_header.hpp"

namespace engine::detail {

// The PNG in `in`, whose header read as `header`, as RGBA32 pixels: every chunk up to the end
// (IEND) read and checked. Null, with `reason` in libpng's words, when any of it is missing or wrong.
SurfacePtr decodePng(std::FILE* in, const files::PictureHeader& header, std::string& reason);

// The JPEG in `in`, whose header read as `header`, as RGB24 pixels. Null, with `reason` in
// libjpeg's words, when its data is cut short or corrupt: libjpeg only warns about that, and
// would make up the missing pixels.
SurfacePtr decodeJpeg(std::FILE* in, const files::PictureHeader& header, std::string& reason);

}  // namespace engine::detail
