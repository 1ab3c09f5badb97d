// The first bytes of picture files of many formats, saying a chosen size: enough for anything
// that reads a picture's size from its header, and for a decoder that trusts it to try to make
// a picture of that size. What follows the header is not valid pixel data (but for small BMPs).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace testing_support {

inline std::string bigEndian32(std::uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}
inline std::string bigEndian16(std::uint16_t value) { return {char(value >> 8), char(value)}; }
inline std::string littleEndian32(std::uint32_t value) {
    return {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}
inline std::string littleEndian16(std::uint16_t value) { return {char(value), char(value >> 8)}; }

// PNG: the signature and a header chunk (RGBA, 8 bits), with a right or a wrong checksum.
inline std::string pngHeader(std::uint32_t width, std::uint32_t height, bool goodChecksum = true) {
    const std::string header = "IHDR" + bigEndian32(width) + bigEndian32(height) + std::string{8, 6, 0, 0, 0};
    std::uint32_t checksum = crc32(0, reinterpret_cast<const Bytef*>(header.data()), static_cast<uInt>(header.size()));
    if (!goodChecksum) checksum ^= 1;
    return "\x89PNG\r\n\x1a\n" + bigEndian32(13) + header + bigEndian32(checksum) + bigEndian32(4) + "IDATjunk" +
           bigEndian32(0);
}

// JPEG: up to its first scan, three components.
inline std::string jpegHeader(std::uint16_t width, std::uint16_t height) {
    const std::string frame = std::string("\xFF\xC0\x00\x11\x08", 5) + bigEndian16(height) + bigEndian16(width) +
                              std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);
    const std::string scan("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
    return std::string("\xFF\xD8") + frame + scan + "junk";
}

// BMP: file header and a 40-byte information header, 24 bits a pixel, uncompressed. A BMP's
// header tells how long its file must be, so a small one comes with rows of black pixels (up to
// a megabyte of them) and a larger one with a few bytes of junk.
inline std::string bmpHeader(std::uint32_t width, std::uint32_t height) {
    constexpr std::uint64_t kLargestPixels = 1 << 20;
    const std::uint64_t rowBytes = (std::uint64_t(width) * 3 + 3) / 4 * 4;
    const std::uint64_t pixelBytes = rowBytes * height;
    const std::string pixels = pixelBytes <= kLargestPixels ? std::string(pixelBytes, '\0') : "junkjunkjunkjunk";
    const std::string info = littleEndian32(40) + littleEndian32(width) + littleEndian32(height) + littleEndian16(1) +
                             littleEndian16(24) + std::string(24, '\0');
    return "BM" + littleEndian32(std::uint32_t(54 + pixels.size())) + littleEndian32(0) + littleEndian32(54) + info +
           pixels;
}

// GIF: the logical screen, no colour table.
inline std::string gifHeader(std::uint16_t width, std::uint16_t height) {
    return "GIF89a" + littleEndian16(width) + littleEndian16(height) + std::string("\x00\x00\x00", 3) + "junk";
}

// TIFF (little-endian): one directory with the width and the length.
inline std::string tiffHeader(std::uint32_t width, std::uint32_t height) {
    const auto entry = [](std::uint16_t tag, std::uint32_t value) {
        return littleEndian16(tag) + littleEndian16(4) + littleEndian32(1) + littleEndian32(value);
    };
    return std::string("II*\0", 4) + littleEndian32(8) + littleEndian16(2) + entry(256, width) + entry(257, height) +
           littleEndian32(0);
}

// SVG: a picture of nothing at all, as large as it says.
inline std::string svgText(std::uint32_t width, std::uint32_t height) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\"/>\n";
}

// WebP: an extended header that gives the canvas size.
inline std::string webpHeader(std::uint32_t width, std::uint32_t height) {
    const auto less1 = [](std::uint32_t value) { return littleEndian32(value - 1).substr(0, 3); };
    return "RIFF" + littleEndian32(30) + "WEBPVP8X" + littleEndian32(10) + std::string(4, '\0') + less1(width) +
           less1(height);
}

// TGA: uncompressed true colour, 32 bits; the format has no signature.
inline std::string tgaHeader(std::uint16_t width, std::uint16_t height) {
    return std::string("\x00\x00\x02", 3) + std::string(9, '\0') + littleEndian16(width) + littleEndian16(height) +
           std::string("\x20\x08", 2) + "junk";
}

// QOI: its 14-byte header.
inline std::string qoiHeader(std::uint32_t width, std::uint32_t height) {
    return "qoif" + bigEndian32(width) + bigEndian32(height) + std::string("\x04\x00", 2);
}

}  // namespace testing_support
