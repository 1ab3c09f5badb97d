// Colours as the editor writes them: "#rrggbb", or "#aarrggbb" with the alpha in front; the "#"
// may be missing (tile set files in XML leave it out).
#pragma once

#include "tiled/tiled.hpp"

#include <optional>
#include <string_view>

namespace tiled::detail {

// The colour's red, green and blue, or nothing when the text is not such a colour.
std::optional<Rgb> colorFromText(std::string_view text);

}  // namespace tiled::detail
