// Telling a picture's format from its first bytes, and its size from its header through the
// library that decodes the format (libpng, libjpeg) or stb_image's header probe (BMP).
#include "files/picture_header.hpp"

#include "files/input_file.hpp"

#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>

#include <array>
#include <csetjmp>
#include <cstdarg>
#include <string_view>

namespace files {
namespace {

using namespace std::string_view_literals;

// Enough of the file's start to tell its format; an SVG's <svg> tag may follow a long preamble.
constexpr std::size_t kSniffBytes = 4096;

using Start = std::string_view;

bool hasAt(Start start, std::size_t at, std::string_view magic) {
    return start.size() >= at + magic.size() && start.substr(at, magic.size()) == magic;
}

std::optional<PictureFormat> readFormat(Start start) {
    if (hasAt(start, 0, "\x89PNG\r\n\x1A\n")) return PictureFormat::Png;
    if (hasAt(start, 0, "\xFF\xD8\xFF")) return PictureFormat::Jpeg;
    if (hasAt(start, 0, "BM")) return PictureFormat::Bmp;
    return std::nullopt;
}

// The name of a picture format the game does not read, when the start shows one.
std::optional<std::string_view> refusedFormat(Start start) {
    struct Magic {
        std::size_t at;
        std::string_view bytes;
        std::string_view format;
    };
    static constexpr Magic kMagics[] = {
        {0, "GIF8", "GIF"},         {0, "II*\0"sv, "TIFF"}, {0, "MM\0*"sv, "TIFF"},   {8, "WEBP", "WebP"},
        {4, "ftypavi", "AVIF"},     {4, "ftyphei", "HEIF"}, {4, "ftypmif1", "HEIF"},  {0, "qoif", "QOI"},
        {0, "\xFF\x0A", "JPEG XL"}, {4, "JXL ", "JPEG XL"}, {0, "gimp xcf", "XCF"},   {0, "/* XPM */", "XPM"},
        {0, "FORM", "IFF (LBM)"},   {0, "8BPS", "PSD"},     {0, "#?RADIANCE", "HDR"}, {0, "#?RGBE", "HDR"},
    };
    for (const Magic& magic : kMagics) {
        if (hasAt(start, magic.at, magic.bytes)) return magic.format;
    }
    if (start.size() >= 2 && start[0] == 'P' && start[1] >= '1' && start[1] <= '7') return "PNM";
    if (start.find("<svg") != Start::npos) return "SVG";
    return std::nullopt;
}

std::string text(const char* format, ...) {
    std::array<char, 256> buffer{};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
    va_end(arguments);
    return buffer.data();
}

// The reason a header could not be read, in the decoding library's words.
using HeaderError = std::array<char, JMSG_LENGTH_MAX>;

void onPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<HeaderError*>(png_get_error_ptr(png));
    std::snprintf(error->data(), error->size(), "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// The size in a PNG file's header, read by libpng (the library that decodes it) without
// decoding any pixels. libpng reports failures by jumping back here, so nothing in this
// function needs unwinding.
std::optional<PictureSize> pngSize(std::FILE* in, HeaderError& error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(error.data(), error.size(), "out of memory");
        return std::nullopt;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_init_io(png, in);
    png_read_info(png, info);
    const PictureSize size{png_get_image_width(png, info), png_get_image_height(png, info)};
    png_destroy_read_struct(&png, &info, nullptr);
    return size;
}

struct JpegErrors {
    jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to this
    std::jmp_buf jump;
    HeaderError* message;
};

[[noreturn]] void onJpegError(j_common_ptr decoder) {
    auto* errors = reinterpret_cast<JpegErrors*>(decoder->err);
    (*decoder->err->format_message)(decoder, errors->message->data());
    std::longjmp(errors->jump, 1);
}

// The size in a JPEG file's frame header, read by libjpeg (the library that decodes it) up to
// the first scan, without decoding any pixels.
std::optional<PictureSize> jpegSize(std::FILE* in, HeaderError& error) {
    jpeg_decompress_struct decoder{};
    JpegErrors errors{};
    errors.message = &error;
    decoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onJpegError;
    errors.manager.output_message = [](j_common_ptr) {};
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&decoder);
        return std::nullopt;
    }
    jpeg_create_decompress(&decoder);
    jpeg_stdio_src(&decoder, in);
    jpeg_read_header(&decoder, TRUE);
    const PictureSize size{decoder.image_width, decoder.image_height};
    jpeg_destroy_decompress(&decoder);
    return size;
}

// The size in a BMP file's header, read by stb_image's header probe. Its reason for a failure is
// that of the last format it tried, so it is not passed on.
std::optional<PictureSize> bmpSize(std::FILE* in, HeaderError& error) {
    int width = 0, height = 0, channels = 0;
    if (stbi_info_from_file(in, &width, &height, &channels) != 1 || width <= 0 || height <= 0) {
        std::snprintf(error.data(), error.size(), "broken BMP header");
        return std::nullopt;
    }
    return PictureSize{static_cast<unsigned long>(width), static_cast<unsigned long>(height)};
}

std::optional<PictureSize> sizeOf(PictureFormat format, std::FILE* in, HeaderError& error) {
    switch (format) {
        case PictureFormat::Png:
            return pngSize(in, error);
        case PictureFormat::Jpeg:
            return jpegSize(in, error);
        case PictureFormat::Bmp:
            return bmpSize(in, error);
    }
    return std::nullopt;
}

PictureCheck refused(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

const char* formatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Png:
            return "PNG";
        case PictureFormat::Jpeg:
            return "JPEG";
        case PictureFormat::Bmp:
            return "BMP";
    }
    return "?";
}

PictureCheck checkPicture(std::FILE* stream, PictureSize largest) {
    std::array<char, kSniffBytes> bytes{};
    std::rewind(stream);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), stream);
    std::rewind(stream);
    const Start start(bytes.data(), got);
    const auto format = readFormat(start);
    if (!format) {
        if (const auto named = refusedFormat(start)) {
            return refused(std::string(*named) + " pictures are not read; the game reads PNG, JPEG and BMP");
        }
        return refused("not a picture the game reads (PNG, JPEG or BMP)");
    }
    HeaderError error{};
    const std::optional<PictureSize> size = sizeOf(*format, stream, error);
    std::rewind(stream);
    if (!size) return refused(error.data());
    if (size->width > largest.width || size->height > largest.height) {
        return refused(
            text("image is %lu x %lu; at most %lu x %lu", size->width, size->height, largest.width, largest.height));
    }
    return {PictureHeader{*format, *size}, ""};
}

PictureCheck checkPictureFile(const std::filesystem::path& path) {
    InputFile file(path);
    std::FILE* stream = file.stream();
    if (stream == nullptr) return refused(file.failure().reason);
    return checkPicture(stream);
}

}  // namespace files
