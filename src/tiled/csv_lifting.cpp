// Lifting CSV tile arrays out of a map's JSON text: a quote-to-quote scan for "data" keys and a
// plain reader of unsigned decimal ids.
#include "tiled/detail/csv_lifting.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>

namespace tiled::detail {
namespace {

constexpr std::size_t kNpos = std::string_view::npos;
constexpr int kLongestId = 10;  // digits of 4294967295

bool isJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::size_t skipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && isJsonSpace(text[at])) ++at;
    return at;
}

// One past the closing quote of the string whose opening quote is at `open`, or kNpos.
std::size_t stringEnd(std::string_view text, std::size_t open) {
    std::size_t from = open + 1;
    while (from < text.size()) {
        const void* found = std::memchr(text.data() + from, '"', text.size() - from);
        if (found == nullptr) return kNpos;
        const auto quote = std::size_t(static_cast<const char*>(found) - text.data());
        std::size_t slashes = 0;
        while (quote - slashes > open + 1 && text[quote - 1 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 0) return quote + 1;
        from = quote + 1;
    }
    return kNpos;
}

// A plain tile id at `at`, which is moved past it. Up to seven digits are read eight bytes at a
// time (the text's padding makes that safe at its end), longer ones digit by digit.
std::optional<std::uint32_t> readId(const char*& at) {
    constexpr std::uint64_t kZeros = 0x3030303030303030ull;
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, at, sizeof chunk);
    const std::uint64_t values = chunk ^ kZeros;  // a digit's byte becomes its value 0..9
    // A byte is no digit when its high nibble is set, or its low nibble is 10 or more.
    const std::uint64_t nonDigits =
        (values & 0xF0F0F0F0F0F0F0F0ull) |
        (((values & 0x0F0F0F0F0F0F0F0Full) + 0x0606060606060606ull) & 0x1010101010101010ull);
    const char* start = at;
    std::uint64_t value = 0;
    // The text's first byte is the lowest of the eight only on a little-endian machine.
    if (std::endian::native == std::endian::little && nonDigits != 0) {
        const int length = std::countr_zero(nonDigits) / 8;
        if (length == 0) return std::nullopt;
        // The digits moved to the top bytes, then combined pairwise: 2, 4, then 8 digits a lane.
        value = values << (64 - 8 * length);
        value = (value * 10 + (value >> 8)) & 0x00FF00FF00FF00FFull;
        value = (value * 100 + (value >> 16)) & 0x0000FFFF0000FFFFull;
        value = (value * 10000 + (value >> 32)) & 0xFFFFFFFFull;
        at += length;
    } else {
        for (unsigned digit = 0; (digit = unsigned(static_cast<unsigned char>(*at) - '0')) <= 9; ++at) {
            value = value * 10 + digit;
            if (at - start >= kLongestId) return std::nullopt;
        }
    }
    if (at - start > 1 && (*start == '0' || value > UINT32_MAX)) return std::nullopt;
    return std::uint32_t(value);
}

// The ids of the array from '[' at `open` to the first ']' after it, when every item is a plain
// tile id; nothing otherwise.
std::optional<GidBuffer> readIds(std::string_view text, std::size_t open, std::size_t close) {
    const char* at = text.data() + skipSpace(text, open + 1);
    const char* end = text.data() + close;
    GidBuffer ids;
    if (at == end) {
        ids.ids = std::make_unique<std::uint32_t[]>(0);
        return ids;
    }
    const std::size_t items = std::size_t(std::count(at, end, ',')) + 1;
    ids.ids = unclearedIds(items);
    std::uint32_t* out = ids.ids.get();
    for (;;) {
        const auto value = readId(at);
        if (!value) return std::nullopt;
        *out++ = *value;
        if (*at == ',' && !isJsonSpace(at[1])) {  // the editor's own way: no spaces
            ++at;
            continue;
        }
        while (isJsonSpace(*at)) ++at;
        if (at == end) break;
        if (*at++ != ',') return std::nullopt;
        while (isJsonSpace(*at)) ++at;
    }
    ids.count = std::size_t(out - ids.ids.get());
    return ids;
}

// A prefix no map writes: a control character and a number drawn afresh for each reading.
std::string freshPrefix() {
    std::random_device random;
    return "\x01" "csv-" + std::to_string(random()) + "-" + std::to_string(random()) + ":";
}

}  // namespace

LiftedText::LiftedText(const simdjson::padded_string& padded) : prefix_(freshPrefix()) {
    const std::string_view text = padded;
    struct Cut {
        std::size_t open, close;  ///< the array's brackets
    };
    std::vector<Cut> cuts;
    for (std::size_t at = 0;;) {
        const void* found = std::memchr(text.data() + at, '"', text.size() - at);
        if (found == nullptr) break;
        const auto open = std::size_t(static_cast<const char*>(found) - text.data());
        const std::size_t end = stringEnd(text, open);
        if (end == kNpos) break;
        at = end;
        if (text.substr(open, end - open) != "\"data\"") continue;
        const std::size_t colon = skipSpace(text, end);
        if (colon >= text.size() || text[colon] != ':') continue;
        const std::size_t bracket = skipSpace(text, colon + 1);
        if (bracket >= text.size() || text[bracket] != '[') continue;
        const void* closing = std::memchr(text.data() + bracket, ']', text.size() - bracket);
        if (closing == nullptr) break;
        const auto close = std::size_t(static_cast<const char*>(closing) - text.data());
        auto ids = readIds(text, bracket, close);
        if (!ids) continue;
        arrays_.push_back(std::move(*ids));
        cuts.push_back({bracket, close});
        at = close + 1;
    }
    if (cuts.empty()) return;
    // Each marker is a JSON string, its control character written as an escape.
    const auto marker = [&](std::size_t index) {
        return "\"\\u0001" + prefix_.substr(1) + std::to_string(index) + "\"";
    };
    std::size_t size = text.size();
    for (std::size_t i = 0; i < cuts.size(); ++i) size += marker(i).size() - (cuts[i].close + 1 - cuts[i].open);
    skeleton_ = simdjson::padded_string(size);
    char* out = skeleton_.data();
    std::size_t copied = 0;  // text before this is in the skeleton already
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        out = std::copy(text.data() + copied, text.data() + cuts[i].open, out);
        const std::string written = marker(i);
        out = std::copy(written.begin(), written.end(), out);
        copied = cuts[i].close + 1;
    }
    std::copy(text.data() + copied, text.data() + text.size(), out);
}

bool LiftedText::isMarker(std::string_view parsed) const { return !arrays_.empty() && parsed.starts_with(prefix_); }

GidBuffer LiftedText::take(std::string_view marker) {
    std::size_t index = 0;
    for (const char digit : marker.substr(prefix_.size())) index = index * 10 + std::size_t(digit - '0');
    if (index >= arrays_.size()) return {};
    return std::move(arrays_[index]);
}

}  // namespace tiled::detail
