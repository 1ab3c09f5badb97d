// Telling a picture's format from its first bytes, and its size from its header: through the
// library that decodes the format (libpng, libjpeg), or from a BMP's fixed fields.
#include "files/picture_header.hpp"

#include "files/input_file.hpp"

#include <jpeglib.h>
#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <string_view>
#include <sys/stat.h>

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

// A picture's size from its header, and the least a file must hold for its pixels where the
// header tells that (0 where it does not: compressed pixels).
struct SizeFromHeader {
    PictureSize size;
    std::uint64_t fileBytes = 0;
};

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

// A BMP's headers are fixed fields, read here as SDL's BMP reader reads them, so that every kind
// it decodes (top-down, run-length coded, OS/2 2.x) passes, and no other.
std::uint32_t littleEndian(Start start, std::size_t at, std::size_t bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = bytes; i-- > 0;) value = value << 8 | static_cast<unsigned char>(start[at + i]);
    return value;
}

constexpr std::size_t kBmpFileHeader = 14;
constexpr std::uint32_t kOs2CoreHeader = 12;  // OS/2 1.x and Windows 2.x: 16-bit sides
constexpr std::uint32_t kInfoHeader = 40;     // Windows 3.x and every later one, which only add to it
constexpr std::uint32_t kOs2InfoHeader = 64;  // OS/2 2.x: the Windows 3.x fields, and more of its own

// The fields of a BMP's headers that tell its size and how its pixels are stored.
struct BmpFields {
    std::uint32_t infoSize = 0;     ///< the information header's size, which tells its kind
    std::uint32_t pixelsAt = 0;     ///< where the pixels start in the file
    std::int64_t width = 0;         ///< pixels across
    std::int64_t height = 0;        ///< pixels down; negative when the rows are stored top-down
    std::uint32_t bits = 0;         ///< bits a pixel
    std::uint32_t compression = 0;  ///< how the pixels are stored: 0 as they are, 1 RLE8, 2 RLE4, 3 bit fields...
};

// The fields, when the file is long enough to hold them.
std::optional<BmpFields> bmpFields(Start start) {
    if (start.size() < kBmpFileHeader + 4) return std::nullopt;
    BmpFields bmp;
    bmp.pixelsAt = littleEndian(start, 10, 4);
    bmp.infoSize = littleEndian(start, kBmpFileHeader, 4);
    const std::size_t at = kBmpFileHeader + 4;
    if (bmp.infoSize == kOs2CoreHeader) {
        if (start.size() < kBmpFileHeader + kOs2CoreHeader) return std::nullopt;
        bmp.width = littleEndian(start, at, 2);
        bmp.height = littleEndian(start, at + 2, 2);
        bmp.bits = littleEndian(start, at + 6, 2);
    } else if (bmp.infoSize >= kInfoHeader) {
        if (start.size() < kBmpFileHeader + kInfoHeader) return std::nullopt;
        // Signed from Windows 3.x on: a negative height says the rows are stored top-down.
        bmp.width = std::int32_t(littleEndian(start, at, 4));
        bmp.height = std::int32_t(littleEndian(start, at + 4, 4));
        bmp.bits = littleEndian(start, at + 10, 2);
        bmp.compression = littleEndian(start, at + 12, 4);
    }
    return bmp;
}

std::string bmpNotRead(const std::string& what, const char* read) {
    return "BMP pictures " + what + " are not read; the game reads " + read;
}

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

// Why SDL's BMP reader would not decode this kind of BMP, named; empty when it does.
std::string bmpKindRefusal(const BmpFields& bmp) {
    const char* const kCodings = "them uncompressed, in RLE8 or RLE4, or with bit fields";
    if (bmp.infoSize != kOs2CoreHeader && bmp.infoSize < kInfoHeader) {
        return bmpNotRead("with a " + std::to_string(bmp.infoSize) + "-byte information header",
                          "those of 12 bytes and of 40 or more");
    }
    if (bmp.infoSize == kOs2InfoHeader && bmp.compression >= kBitFields) {
        return "OS/2 " + bmpNotRead(bmp.compression == kBitFields ? "in Huffman coding" : "in RLE24", kCodings);
    }
    if (bmp.compression > kBitFields) {
        const std::string what = bmp.compression == 4   ? "that hold a JPEG"
                                 : bmp.compression == 5 ? "that hold a PNG"
                                                        : "in coding " + std::to_string(bmp.compression);
        return bmpNotRead(what, kCodings);
    }
    const std::uint32_t bits = bmp.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return bmpNotRead("of " + std::to_string(bits) + " bits a pixel", "1, 4, 8, 16, 24 and 32");
    }
    return "";
}

// What is wrong with the fields of a kind that SDL decodes; empty when nothing is.
std::string bmpFault(const BmpFields& bmp) {
    if (bmp.width <= 0 || bmp.height == 0) return "broken BMP header: no pixels";
    if ((bmp.compression == kRle8 && bmp.bits != 8) || (bmp.compression == kRle4 && bmp.bits != 4)) {
        return "broken BMP header: run-length coding that does not match its bits a pixel";
    }
    if (bmp.compression == kBitFields && bmp.bits != 16 && bmp.bits != 32) {
        return "broken BMP header: bit fields for a palette";
    }
    // Run-length coded rows are stored bottom-up only; SDL would draw such a picture upside down.
    if (bmp.height < 0 && (bmp.compression == kRle8 || bmp.compression == kRle4)) {
        return "broken BMP header: top-down and run-length coded";
    }
    return "";
}

// What the BMP's headers tell, when SDL's BMP reader decodes that kind of BMP.
std::optional<SizeFromHeader> bmpSize(Start start, HeaderError& error) {
    const std::optional<BmpFields> bmp = bmpFields(start);
    std::string refusal = bmp ? bmpKindRefusal(*bmp) : "broken BMP header";
    if (refusal.empty()) refusal = bmpFault(*bmp);
    if (!refusal.empty()) {
        std::snprintf(error.data(), error.size(), "%s", refusal.c_str());
        return std::nullopt;
    }
    const std::uint64_t height = std::uint64_t(bmp->height < 0 ? -bmp->height : bmp->height);
    SizeFromHeader read{{static_cast<unsigned long>(bmp->width), static_cast<unsigned long>(height)}, 0};
    if (bmp->compression == kRgb || bmp->compression == kBitFields) {
        // Every row is padded to 4 bytes; the last one's padding may be left out.
        const std::uint64_t row = (std::uint64_t(bmp->width) * bmp->bits + 7) / 8;
        read.fileBytes = bmp->pixelsAt + (height - 1) * ((row + 3) / 4 * 4) + row;
    }
    return read;
}

std::optional<SizeFromHeader> sizeOf(PictureFormat format, std::FILE* in, Start start, HeaderError& error) {
    const auto compressed = [](std::optional<PictureSize> size) {
        return size ? std::optional<SizeFromHeader>({*size, 0}) : std::nullopt;
    };
    switch (format) {
        case PictureFormat::Png:
            return compressed(pngSize(in, error));
        case PictureFormat::Jpeg:
            return compressed(jpegSize(in, error));
        case PictureFormat::Bmp:
            return bmpSize(start, error);
    }
    return std::nullopt;
}

std::uint64_t fileSize(std::FILE* stream) {
    struct stat status {};
    return fstat(fileno(stream), &status) == 0 ? std::uint64_t(status.st_size) : 0;
}

PictureCheck refused(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

std::string mebibytes(std::uint64_t bytes) {
    constexpr double kMebibyte = 1 << 20;
    const double value = double(bytes) / kMebibyte;
    return value >= 10 || bytes % (1 << 20) == 0 ? text("%.0f MiB", value) : text("%.1f MiB", value);
}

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
    const std::optional<SizeFromHeader> read = sizeOf(*format, stream, start, error);
    std::rewind(stream);
    if (!read) return refused(error.data());
    const PictureSize size = read->size;
    if (size.width > largest.width || size.height > largest.height) {
        return refused(
            text("image is %lu x %lu; at most %lu x %lu", size.width, size.height, largest.width, largest.height));
    }
    if (loadedBytes(size) > kLevelPictureBytes) {
        return refused(text("image is %lu x %lu, %s once loaded; at most %s", size.width, size.height,
                            mebibytes(loadedBytes(size)).c_str(), mebibytes(kLevelPictureBytes).c_str()));
    }
    if (fileSize(stream) < read->fileBytes) return refused(kCutShort);
    return {PictureHeader{*format, size}, ""};
}

PictureCheck checkPictureFile(const std::filesystem::path& path) {
    InputFile file(path);
    std::FILE* stream = file.stream();
    if (stream == nullptr) return refused(file.failure().reason);
    return checkPicture(stream);
}

}  // namespace files
