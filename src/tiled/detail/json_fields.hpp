// Typed access to the members of a parsed JSON object. A member that is absent gives the
// caller's default; a member of the wrong kind throws "ERROR: <owner>: ..." so that a map with a
// mistyped value never loads as something it is not.
#pragma once

#include "tiled/tiled.hpp"

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tiled::json {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// Reads members of one JSON object; `owner` names it in error texts ("Layer 'ground'").
class Fields {
public:
    Fields(object json, std::string owner) : json_(json), owner_(std::move(owner)) {}

    const std::string& owner() const { return owner_; }                  ///< who the object is, for error texts
    std::optional<element> find(std::string_view key) const;             ///< the member, if present
    bool has(std::string_view key) const { return find(key).has_value(); }  ///< whether the member is present

    std::optional<std::int64_t> integer(std::string_view key) const;     ///< a whole number, if present
    int integerOr(std::string_view key, int fallback) const;             ///< a whole number in int range
    double numberOr(std::string_view key, double fallback) const;        ///< any number
    bool booleanOr(std::string_view key, bool fallback) const;           ///< true or false
    std::string_view textOr(std::string_view key, std::string_view fallback) const;  ///< a string
    std::optional<array> arrayIfAny(std::string_view key) const;         ///< an array, if present

    [[noreturn]] void fail(std::string_view key, std::string_view expected) const;  ///< throws "must be" text

private:
    object json_;        ///< the object read; lives as long as the parsed document
    std::string owner_;  ///< names the object in error texts
};

// The members of `value`; throws "ERROR: <what> is not a JSON object" for anything else.
object asObject(element value, const std::string& what);
int requirePositive(const Fields& fields, std::string_view key);  ///< a whole number above 0
int requireNonNegative(const Fields& fields, std::string_view key,
                       int fallback);  ///< 0 or more; `fallback` when absent
// An optional "#rrggbb" member; the empty text means no colour, as the editor reads it.
std::optional<Rgb> colorOrNone(const Fields& fields, std::string_view key);

// The value as a whole number, if it is one (an integral double counts).
std::optional<std::int64_t> wholeNumber(element value);

}  // namespace tiled::json
