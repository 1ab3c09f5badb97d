// Decoding a tile layer's data: base64, then zlib, gzip or zstd, into global tile ids.
#include "tiled/detail/tile_data.hpp"

#include <libdeflate.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace tiled::detail {
namespace {

// Turns a layer's base64 text into 32-bit tile ids. decodeGids drives it: decodeBase64 gives the
// packed bytes, which are copied or decompressed straight into a buffer for the expected number of
// ids. Data that holds too much is reported through a count above the expected one, while corrupt
// data throws DataError. The ids are put into the host's byte order last, and only when the count
// matches.
constexpr std::size_t kBytesPerId = 4;
constexpr int kBadDigit = -1;

// Value of each base64 digit, kBadDigit for every other byte.
constexpr std::array<int, 256> base64Digits() {
    std::array<int, 256> table{};
    table.fill(kBadDigit);
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = int(i);
    }
    return table;
}

constexpr auto kDigitValues = base64Digits();

std::string describeByte(unsigned char c, std::size_t offset) {
    // Blanks are outside this range, so a space is reported as byte 0x20 and a newline as byte
    // 0x0A instead of vanishing between quotes.
    constexpr unsigned char kFirstPrintable = 0x21, kLastPrintable = 0x7e;
    std::string shown;
    if (c >= kFirstPrintable && c <= kLastPrintable) {
        shown = std::string("'") + char(c) + "'";
    } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        shown = std::string("byte 0x") + kHex[c >> 4] + kHex[c & 0xF];
    }
    return "tile data is not valid base64: " + shown + " at offset " + std::to_string(offset);
}

// Writes the decoded bytes out little-endian on any host.
void fromLittleEndian(std::uint32_t* ids, std::size_t count) {
    // Id 1 is stored as 01 00 00 00, which a big-endian host loads as 0x01000000; the swap makes
    // it 1 again.
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t v = ids[i];
            ids[i] = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
        }
    }
}

// The name a compression's stream goes by in error texts.
const char* streamName(Compression compression) {
    switch (compression) {
        case Compression::Gzip:
            return "gzip stream";
        case Compression::Zstd:
            return "zstd frame";
        default:
            return "zlib stream";
    }
}

// A stream that ends before its data does: the rest would be dropped without a word.
[[noreturn]] void failOnTrailingBytes(Compression compression, std::size_t trailing) {
    throw DataError("compressed tile data has " + std::to_string(trailing) + " bytes after the end of its " +
                    streamName(compression));
}

// Checks the decompressed byte count and turns it into an id count.
std::size_t idCount(std::size_t bytes, std::size_t expected) {
    // Must come before the divisibility test, because a surplus may arrive as just capacity + 1:
    // with 100 ids expected, 401 bytes give a count of 101, not a complaint about whole ids.
    if (bytes > expected * kBytesPerId) {
        return expected + 1;
    }
    if (bytes % kBytesPerId != 0) {
        throw DataError("tile data is " + std::to_string(bytes) +
                        " bytes long, not a whole number of 4-byte tile ids");
    }
    return bytes / kBytesPerId;
}

// A zlib stream that ends itself, whatever way it is left.
class Inflater {
public:
    explicit Inflater(Compression compression) : compression_(compression) {
        // 15 is zlib's largest window; adding 32 makes it detect a gzip or zlib header itself.
        constexpr int kMaxWindowBits = 15, kAutoDetectHeader = 32;
        const int status = compression == Compression::Gzip
                               ? inflateInit2(&stream_, kMaxWindowBits + kAutoDetectHeader)
                               : inflateInit(&stream_);
        if (status != Z_OK) {
            throw DataError("cannot start zlib decompression");
        }
    }
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates into `out`, then probes for output beyond it. Returns the byte count, or more
    // than `capacity` when the stream holds more than fits.
    std::size_t run(std::string_view in, unsigned char* out, std::size_t capacity) {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream_.avail_in = checkedSize(in.size());
        stream_.next_out = out;
        stream_.avail_out = checkedSize(capacity);
        int status = inflate(&stream_, Z_FINISH);
        if (status == Z_STREAM_END) {
            if (stream_.avail_in != 0) failOnTrailingBytes(compression_, stream_.avail_in);
            return capacity - stream_.avail_out;
        }
        if (stream_.avail_out == 0 && (status == Z_BUF_ERROR || status == Z_OK)) {
            unsigned char probe = 0;
            stream_.next_out = &probe;
            stream_.avail_out = 1;
            status = inflate(&stream_, Z_FINISH);
            if (status == Z_STREAM_END && stream_.avail_out == 1) {
                if (stream_.avail_in != 0) failOnTrailingBytes(compression_, stream_.avail_in);
                return capacity;
            }
            if (stream_.avail_out == 0) {
                return capacity + 1;
            }
        }
        throw DataError(std::string("compressed tile data is corrupt or cut short (zlib: ") +
                        (stream_.msg ? stream_.msg : "unexpected end of data") + ")");
    }

private:
    static uInt checkedSize(std::size_t n) {
        if (n > std::numeric_limits<uInt>::max()) {
            throw DataError("compressed tile data is too large");
        }
        return uInt(n);
    }
    Compression compression_;
    z_stream stream_{};
};

// The byte count of a zlib or gzip stream inflated by libdeflate, which reads a whole buffer at
// once at two to three times zlib's speed; nothing when it does not end cleanly in `out`, and zlib
// then reads the stream again to tell exactly how it fails. Bytes after the stream's end are an error.
std::optional<std::size_t> inflateWhole(Compression compression, std::string_view in, unsigned char* out,
                                        std::size_t capacity) {
    using Decompressor = std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)>;
    const Decompressor decompressor(libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!decompressor) return std::nullopt;
    std::size_t read = 0, produced = 0;
    const auto inflate =
        compression == Compression::Gzip ? &libdeflate_gzip_decompress_ex : &libdeflate_zlib_decompress_ex;
    if (inflate(decompressor.get(), in.data(), in.size(), out, capacity, &read, &produced) != LIBDEFLATE_SUCCESS) {
        return std::nullopt;
    }
    if (read != in.size()) failOnTrailingBytes(compression, in.size() - read);
    return produced;
}

std::size_t decompressZstd(std::string_view in, unsigned char* out, std::size_t capacity) {
    using Context = std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)>;
    Context context(ZSTD_createDCtx(), &ZSTD_freeDCtx);
    if (!context) {
        throw DataError("cannot start zstd decompression");
    }
    // The editor writes one frame; whatever follows it is not tile data.
    if (const std::size_t frame = ZSTD_findFrameCompressedSize(in.data(), in.size());
        !ZSTD_isError(frame) && frame < in.size()) {
        failOnTrailingBytes(Compression::Zstd, in.size() - frame);
    }
    const std::size_t result = ZSTD_decompressDCtx(context.get(), out, capacity, in.data(), in.size());
    if (ZSTD_isError(result)) {
        if (ZSTD_getErrorCode(result) == ZSTD_error_dstSize_tooSmall) {
            return capacity + 1;
        }
        throw DataError(std::string("compressed tile data is corrupt (zstd: ") +
                        ZSTD_getErrorName(result) + ")");
    }
    return result;
}

}  // namespace

// An empty name means uncompressed, while an unknown one gives nothing, so a caller can tell them
// apart. Case matters.
std::optional<Compression> compressionNamed(std::string_view name) {
    if (name.empty()) return Compression::None;
    if (name == "zlib") return Compression::Zlib;
    if (name == "gzip") return Compression::Gzip;
    if (name == "zstd") return Compression::Zstd;
    return std::nullopt;
}

std::string decodeBase64(std::string_view text) {
    constexpr std::size_t kDigitsPerGroup = 4, kMaxPadding = 2;
    std::size_t digits = text.size();
    // Strips two signs at most; a third stays among the digits and is refused as a bad one.
    while (digits > 0 && text.size() - digits < kMaxPadding && text[digits - 1] == '=') {
        --digits;
    }
    // An upper bound, trimmed after the loop: 7 digits reserve 1 * 3 + 2 = 5 bytes and fill them
    // all, while 6 digits fill 4.
    std::string bytes(digits / kDigitsPerGroup * 3 + 2, '\0');
    std::size_t written = 0;
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        // A plain char may be negative, which would index before the table.
        const auto c = static_cast<unsigned char>(text[i]);
        const int value = kDigitValues[c];
        if (value == kBadDigit) {
            throw DataError(describeByte(c, i));
        }
        // Only the low `bitCount` bits still matter; older ones drift off the top. For "TW", 19
        // and 22 give 1238 with 12 bits held; shifting right by 4 yields 77, the byte 'M', and 4
        // bits wait.
        bits = (bits << 6) | std::uint32_t(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes[written++] = char((bits >> bitCount) & 0xFFu);
        }
    }
    bytes.resize(written);
    const bool padded = digits != text.size();
    // Padding is optional, but once present the whole text must fill groups of four. A single
    // digit left over holds 6 bits, too few for a byte, so 5 digits are refused while 6 or 7 pass.
    if ((padded && text.size() % kDigitsPerGroup != 0) || digits % kDigitsPerGroup == 1) {
        throw DataError("tile data is not valid base64: its length " + std::to_string(text.size()) +
                        " does not fit whole groups of digits");
    }
    return bytes;
}

GidBuffer decodeGids(std::string_view base64Text, Compression compression, std::size_t expected) {
    const std::string bytes = decodeBase64(base64Text);
    GidBuffer result;
    result.ids = unclearedIds(expected);
    auto* out = reinterpret_cast<unsigned char*>(result.ids.get());
    const std::size_t capacity = expected * kBytesPerId;
    std::size_t produced = 0;
    switch (compression) {
    case Compression::None:
        // Uncompressed data knows its own length, so a surplus is counted exactly.
        if (bytes.size() % kBytesPerId == 0 && bytes.size() != capacity) {
            // Nothing is copied into the ids here, so they may be read only when the count equals
            // `expected`.
            result.count = bytes.size() / kBytesPerId;
            return result;
        }
        produced = bytes.size();
        // The size may still be wrong here, though not by whole ids: for 2 ids, 9 bytes copy only
        // 8 and idCount then gives 3, while 7 bytes make it throw.
        std::memcpy(out, bytes.data(), std::min(produced, capacity));
        break;
    case Compression::Zlib:
    case Compression::Gzip:
        if (const auto whole = inflateWhole(compression, bytes, out, capacity)) {
            produced = *whole;
        } else {
            // Starts over from the first byte, overwriting whatever the failed attempt left in
            // `out`.
            produced = Inflater(compression).run(bytes, out, capacity);
        }
        break;
    case Compression::Zstd:
        produced = decompressZstd(bytes, out, capacity);
        break;
    }
    result.count = idCount(produced, expected);
    // A surplus count is larger than the number of ids asked for, so swapping that many would run
    // past them.
    if (result.count == expected) {
        fromLittleEndian(result.ids.get(), result.count);
    }
    return result;
}

}  // namespace tiled::detail
