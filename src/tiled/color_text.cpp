// Reading "#rrggbb" and "#aarrggbb" colour texts.
#include "tiled/detail/color_text.hpp"

#include <charconv>

namespace tiled::detail {

std::optional<Rgb> colorFromText(std::string_view text) {
    if (text.starts_with('#')) {
        text.remove_prefix(1);
    }
    if (text.size() != 6 && text.size() != 8) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // Any alpha sits above the 24 colour bits and is dropped.
    return Rgb{std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

}  // namespace tiled::detail
