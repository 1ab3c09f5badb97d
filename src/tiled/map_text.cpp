// Reading a map's text from disk, held to a size, unpacking LZMA, and telling what a text holds
// before it is parsed; a JSON syntax fault is placed in json_error.cpp.
#include "tiled/detail/map_text.hpp"

#include "files/input_file.hpp"

#include <lzma.h>

#include <algorithm>
#include <cerrno>

#include <string>
#include <utility>

namespace tiled::detail {
namespace {

// A hostile file must not be able to make the decoder take more than this.
constexpr std::uint64_t kLzmaMemoryLimit = 256ull << 20;
// A packed map's text is held to what a plain map file may hold, so that a small file cannot
// inflate without end.
constexpr std::size_t kMaxDecompressedBytes = kMaxFileBytes;
constexpr std::size_t kDecodeChunkBytes = 1 << 20;

// An LZMA decoder that ends itself, whatever way it is left.
class LzmaDecoder {
public:
    LzmaDecoder() { ready_ = lzma_alone_decoder(&stream_, kLzmaMemoryLimit) == LZMA_OK; }
    ~LzmaDecoder() { lzma_end(&stream_); }
    LzmaDecoder(const LzmaDecoder&) = delete;
    LzmaDecoder& operator=(const LzmaDecoder&) = delete;

    // The whole decompressed text, or nothing on any decoder error or oversized output (which
    // sets `tooLarge`).
    std::optional<std::string> decode(std::string_view in, bool& tooLarge) {
        if (!ready_) {
            return std::nullopt;
        }
        std::string out;
        stream_.next_in = reinterpret_cast<const std::uint8_t*>(in.data());
        stream_.avail_in = in.size();
        for (;;) {
            const std::size_t used = out.size();
            if (used > kMaxDecompressedBytes) {  // room for one byte past the limit tells that it goes on
                tooLarge = true;
                return std::nullopt;
            }
            const std::size_t room = std::min(kDecodeChunkBytes, kMaxDecompressedBytes + 1 - used);
            out.resize(used + room);
            stream_.next_out = reinterpret_cast<std::uint8_t*>(out.data() + used);
            stream_.avail_out = room;
            const lzma_ret status = lzma_code(&stream_, LZMA_FINISH);
            out.resize(out.size() - stream_.avail_out);
            if (status == LZMA_STREAM_END && out.size() <= kMaxDecompressedBytes) {
                return out;
            }
            if (status != LZMA_OK && status != LZMA_STREAM_END) {
                return std::nullopt;
            }
        }
    }

private:
    lzma_stream stream_ = LZMA_STREAM_INIT;
    bool ready_ = false;
};

}  // namespace

std::string byteCount(std::uintmax_t bytes) {
    constexpr std::uintmax_t kMebibyte = 1 << 20;
    std::string text = std::to_string(bytes);
    if (bytes % kMebibyte == 0) text += " (" + std::to_string(bytes / kMebibyte) + " MiB)";
    return text;
}

std::string sizeRefusal(std::string_view what, std::uintmax_t size, std::uintmax_t limit) {
    return std::string(what) + " is " + std::to_string(size) + " bytes; at most " + byteCount(limit);
}

FileText readTextFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    FileText read;
    files::InputFile in(file);
    read.size = in.size();
    if (in.isOpen() && in.size() > maxBytes) {
        // Known from the file's size alone: nothing is allocated or read for it.
        read.tooLarge = true;
        read.failure = {EFBIG, sizeRefusal("file", in.size(), maxBytes)};
        return read;
    }
    if (in.isOpen()) {
        // Straight into the parser's padded buffer: a big map is not held twice.
        simdjson::padded_string text(in.size());
        if (in.read(text.data(), text.size())) read.text = std::move(text);
    }
    if (!read.text) read.failure = in.failure();
    return read;
}

std::optional<std::string_view> wideEncodingOf(std::string_view text) {
    using namespace std::string_view_literals;
    if (text.starts_with("\xFF\xFE\0\0"sv)) return "UTF-32 (little-endian)";
    if (text.starts_with("\0\0\xFE\xFF"sv)) return "UTF-32 (big-endian)";
    if (text.starts_with("\xFF\xFE"sv)) return "UTF-16 (little-endian)";
    if (text.starts_with("\xFE\xFF"sv)) return "UTF-16 (big-endian)";
    // Without a mark: a map's first character is plain ASCII ('<', '{', a blank), whose other bytes are zero.
    if (text.size() >= 4 && text[0] != '\0' && text.substr(1, 3) == "\0\0\0"sv) return "UTF-32 (little-endian)";
    if (text.size() >= 4 && text.substr(0, 3) == "\0\0\0"sv && text[3] != '\0') return "UTF-32 (big-endian)";
    if (text.size() >= 2 && text[0] != '\0' && text[1] == '\0') return "UTF-16 (little-endian)";
    if (text.size() >= 2 && text[0] == '\0' && text[1] != '\0') return "UTF-16 (big-endian)";
    return std::nullopt;
}

bool looksLikeXml(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    const auto first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '<';
}

std::string_view xmlRootName(std::string_view text) {
    for (;;) {
        const auto open = text.find('<');
        if (open == std::string_view::npos) {
            return {};
        }
        text.remove_prefix(open + 1);
        // Declarations and processing instructions, comments, and the document type come first.
        const std::string_view close = text.starts_with('?') ? "?>" : text.starts_with("!--") ? "-->" : ">";
        if (!text.starts_with('?') && !text.starts_with('!')) {
            return text.substr(0, std::min(text.size(), text.find_first_of(" \t\r\n/>")));
        }
        const auto end = text.find(close);
        if (end == std::string_view::npos) {
            return {};
        }
        text.remove_prefix(end + close.size());
    }
}

FileText readLzmaFile(const std::filesystem::path& file) {
    FileText packed = readTextFile(file);  // the whole packed file, read as it is
    if (!packed.text) {
        return packed;
    }
    bool tooLarge = false;
    auto text = LzmaDecoder().decode(*packed.text, tooLarge);
    FileText read;
    if (text && !text->empty()) {
        read.text = simdjson::padded_string(*text);
    } else if (tooLarge) {
        read.unpackFailure =
            "The decompressed map is over its limit of " + std::to_string(kMaxDecompressedBytes >> 20) + " MiB";
    } else {
        read.unpackFailure = "Error during decompression";
    }
    return read;
}

}  // namespace tiled::detail
