// Decoding a JPEG file with libjpeg into RGB pixels, refusing one whose data is cut short or
// corrupt, where libjpeg itself only warns and fills the rest of the picture with grey.
#include "engine/pictures/picture_decoders.hpp"

// jpeglib.h needs the definitions of <cstdio> first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

namespace engine::detail {
namespace {

struct Failure {
    jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to this
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

constexpr std::uint64_t kDecodingBytes = 2 * files::kLevelPictureBytes;

[[noreturn]] void stop(j_common_ptr decoder) {
    auto* failure = reinterpret_cast<Failure*>(decoder->err);
    // Asked for more than its memory bound, libjpeg would store the rest on disk, which it cannot.
    if (decoder->err->msg_code == JERR_NO_BACKING_STORE) {
        std::snprintf(failure->message, sizeof failure->message, "decoding it takes more than %s",
                      files::mebibytes(kDecodingBytes).c_str());
    } else {
        (*decoder->err->format_message)(decoder, failure->message);
    }
    std::longjmp(failure->jump, 1);
}

// The end of the file before the end of the picture, said as for the other formats.
[[noreturn]] void stopCutShort(j_common_ptr decoder) {
    auto* failure = reinterpret_cast<Failure*>(decoder->err);
    std::snprintf(failure->message, sizeof failure->message, "%s", files::kCutShort);
    std::longjmp(failure->jump, 1);
}

// libjpeg's warnings (level -1) say that data is missing or corrupt, and it goes on with
// made-up pixels: each ends the decoding, but for the two that concern no pixel. The rest
// (levels 0 and up) are traces.
void onMessage(j_common_ptr decoder, int level) {
    if (level >= 0) return;
    const int code = decoder->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_BOGUS_ICC) return;
    if (code == JWRN_JPEG_EOF) stopCutShort(decoder);
    stop(decoder);
}

// A row of CMYK as libjpeg gives it, as RGB. Adobe's programs, which write nearly all CMYK
// JPEGs, store the inks inverted (255 is no ink).
void cmykToRgb(const JSAMPLE* cmyk, unsigned char* rgb, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int channel = 0; channel < 3; ++channel) {
            const unsigned ink = inverted ? cmyk[channel] : 255u - cmyk[channel];
            rgb[channel] = static_cast<unsigned char>(ink * k / 255u);
        }
    }
}

// Every scan line into `picture`, through `cmykRow` (4 bytes a pixel) for a CMYK picture.
// libjpeg reports failures by jumping back here, so this function holds nothing that needs
// unwinding.
bool readLines(jpeg_decompress_struct& decoder, std::FILE* in, Failure& failure, SDL_Surface* picture,
               JSAMPLE* cmykRow) {
    if (setjmp(failure.jump)) return false;
    jpeg_create_decompress(&decoder);
    // A progressive JPEG keeps every coefficient of its picture while it decodes, 2 bytes each:
    // up to 6 bytes a pixel of three colours, for as few bytes of file as it likes. Twice what a
    // level's pictures may take holds that for the largest picture the header check lets by.
    decoder.mem->max_memory_to_use = long(kDecodingBytes);
    jpeg_stdio_src(&decoder, in);
    jpeg_read_header(&decoder, TRUE);
    if (decoder.image_width != JDIMENSION(picture->w) || decoder.image_height != JDIMENSION(picture->h)) {
        std::snprintf(failure.message, sizeof failure.message, "the header changed while it was read");
        return false;
    }
    const bool cmyk = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
    decoder.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&decoder);
    while (decoder.output_scanline < decoder.output_height) {
        auto* row = static_cast<JSAMPLE*>(picture->pixels) + std::ptrdiff_t(decoder.output_scanline) * picture->pitch;
        JSAMPROW into = cmyk ? cmykRow : row;
        jpeg_read_scanlines(&decoder, &into, 1);
        if (cmyk) cmykToRgb(cmykRow, row, decoder.output_width, decoder.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&decoder);
    return true;
}

}  // namespace

SurfacePtr decodeJpeg(std::FILE* in, const files::PictureHeader& header, std::string& reason) {
    const int width = int(header.size.width), height = int(header.size.height);
    SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24));
    if (!picture) {
        reason = SDL_GetError();
        return nullptr;
    }
    std::vector<JSAMPLE> cmykRow(std::size_t(width) * 4);
    jpeg_decompress_struct decoder{};
    Failure failure{};
    decoder.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = stop;
    failure.manager.emit_message = onMessage;
    const bool read = readLines(decoder, in, failure, picture.get(), cmykRow.data());
    jpeg_destroy_decompress(&decoder);  // also after a failure while it was being made
    if (!read) {
        reason = failure.message;
        return nullptr;
    }
    return picture;
}

}  // namespace engine::detail
