// Pieces of the map reader's error texts that both map formats share.
#pragma once

#include "tiled/tiled.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace tiled::detail {

// Bad content: throws the "ERROR: <text>" that the game shows.
[[noreturn]] inline void fail(const std::string& text) { throw ReadError(ReadFailure::BadContent, "ERROR: " + text); }

// 'name', as error texts quote names.
inline std::string inQuotes(std::string_view name) { return "'" + std::string(name) + "'"; }

// What a tile set file given as a map is told, in either format.
constexpr std::string_view kTilesetGivenAsMap = "a map names such a file among its tile sets";

// "(column, row)".
inline std::string cellText(std::int64_t column, std::int64_t row) {
    return "(" + std::to_string(column) + ", " + std::to_string(row) + ")";
}

}  // namespace tiled::detail
