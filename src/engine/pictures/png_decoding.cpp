// Decoding a PNG file with libpng into RGBA pixels, to its very end.
#include "engine/pictures/picture_decoders.hpp"

#include <png.h>

#include <array>
#include <vector>

namespace engine::detail {
namespace {

using Message = std::array<char, 256>;

void onError(png_structp png, png_const_charp message) {
    auto* text = static_cast<Message*>(png_get_error_ptr(png));
    std::snprintf(text->data(), text->size(), "%s", message);
    png_longjmp(png, 1);
}

// libpng's own reading says only "Read Error" when the file ends too soon.
void readBytes(png_structp png, png_bytep into, png_size_t length) {
    if (std::fread(into, 1, length, static_cast<std::FILE*>(png_get_io_ptr(png))) != length) {
        png_error(png, files::kCutShort);
    }
}

// Warnings concern chunks the game does not use (colour profiles, text), or data past the
// picture's end; the pixels are whole.
void onWarning(png_structp, png_const_charp) {}

// Every row, expanded to 8-bit RGBA, then the chunks after the pixels up to IEND. libpng reports
// failures by jumping back here, so this function holds nothing that needs unwinding.
bool readRows(png_structp png, png_infop info, png_bytepp rows, png_uint_32 width, png_uint_32 height,
              Message& message) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height) {
        std::snprintf(message.data(), message.size(), "the header changed while it was read");
        return false;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);  // no-op for pictures that have alpha
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4) {
        std::snprintf(message.data(), message.size(), "a PNG of a kind that does not expand to RGBA");
        return false;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

SurfacePtr decodePng(std::FILE* in, const files::PictureHeader& header, std::string& reason) {
    const auto width = static_cast<png_uint_32>(header.size.width);
    const auto height = static_cast<png_uint_32>(header.size.height);
    SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, int(width), int(height), 32, SDL_PIXELFORMAT_RGBA32));
    if (!picture) {
        reason = SDL_GetError();
        return nullptr;
    }
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = static_cast<png_bytep>(picture->pixels) + std::ptrdiff_t(y) * picture->pitch;
    }
    Message message{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, onError, onWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool read = false;
    if (info == nullptr) {
        std::snprintf(message.data(), message.size(), "out of memory");
    } else {
        png_set_read_fn(png, in, readBytes);
        read = readRows(png, info, rows.data(), width, height, message);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) {
        reason = message.data();
        return nullptr;
    }
    return picture;
}

}  // namespace engine::detail
