// Reading typed members of a JSON object, with the owner's name in every type error.
#include "tiled/detail/json_fields.hpp"

#include "tiled/detail/color_text.hpp"
#include "tiled/detail/reader_text.hpp"
#include "tiled/tiled.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tiled::json {

// Gives nothing for values of other kinds, so the string "16" does not count as 16;
// Fields::integer turns that into an error with owner and key.
std::optional<std::int64_t> wholeNumber(element value) {
    switch (value.type()) {
    case simdjson::dom::element_type::INT64:
        return std::int64_t(value);
    case simdjson::dom::element_type::UINT64: {
        // Only values above INT64_MAX land here; none of them is a sensible tile-map number.
        return std::nullopt;
    }
    case simdjson::dom::element_type::DOUBLE: {
        // Integral doubles such as 16.0 are accepted; anything beyond ±2^53 is not exact.
        constexpr double kExactLimit = 9007199254740992.0;
        const double d = double(value);
        // 16.0 becomes 16, while 16.5 fails the trunc test. The limit also keeps the cast defined,
        // since a double outside the int64 range cannot be converted.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= kExactLimit) {
            return std::int64_t(d);
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// A lookup error counts as absence. A member that is present but null is still found, so the typed
// readers reject it instead of using their fallback.
std::optional<element> Fields::find(std::string_view key) const {
    element value;
    if (json_.at_key(key).get(value) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return value;
}

// The typed readers rely on this throwing: after a failed get they would otherwise return the
// local's starting value, such as 0.0 or false.
void Fields::fail(std::string_view key, std::string_view expected) const {
    throw ReadError(ReadFailure::BadContent,
                    "ERROR: " + owner_ + ": \"" + std::string(key) + "\" must be " + std::string(expected));
}

// An empty result means only that the key is absent, since a member of the wrong type throws.
std::optional<std::int64_t> Fields::integer(std::string_view key) const {
    const auto value = find(key);
    if (!value) {
        return std::nullopt;
    }
    const auto whole = wholeNumber(*value);
    if (!whole) {
        fail(key, "a whole number");
    }
    return whole;
}

int Fields::integerOr(std::string_view key, int fallback) const {
    const auto value = integer(key);
    if (!value) {
        return fallback;
    }
    // Tested on the 64-bit value before narrowing, because 2147483648 does not fit an int and
    // would come out as another number.
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        fail(key, "a whole number in 32-bit range");
    }
    return int(*value);
}

double Fields::numberOr(std::string_view key, double fallback) const {
    const auto value = find(key);
    if (!value) {
        return fallback;
    }
    double number = 0.0;
    // get_double converts integers too, so 3 is read as 3.0.
    if (value->get_double().get(number) != simdjson::SUCCESS) {
        fail(key, "a number");
    }
    return number;
}

bool Fields::booleanOr(std::string_view key, bool fallback) const {
    const auto value = find(key);
    if (!value) {
        return fallback;
    }
    bool flag = false;
    if (value->get_bool().get(flag) != simdjson::SUCCESS) {
        fail(key, "true or false");
    }
    return flag;
}

// The view points into the parsed document's string storage or at the fallback, so it must not
// outlive its source. A member holding "" gives the empty text, not the fallback.
std::string_view Fields::textOr(std::string_view key, std::string_view fallback) const {
    const auto value = find(key);
    if (!value) {
        return fallback;
    }
    std::string_view text;
    if (value->get_string().get(text) != simdjson::SUCCESS) {
        fail(key, "a string");
    }
    return text;
}

// An empty array still counts as present, so callers can tell "chunks": [] from no "chunks" at
// all.
std::optional<array> Fields::arrayIfAny(std::string_view key) const {
    const auto value = find(key);
    if (!value) {
        return std::nullopt;
    }
    array items;
    if (value->get_array().get(items) != simdjson::SUCCESS) {
        fail(key, "an array");
    }
    return items;
}

object asObject(element value, const std::string& what) {
    object members;
    if (value.get_object().get(members) != simdjson::SUCCESS) {
        detail::fail(what + " is not a JSON object");
    }
    return members;
}

int requirePositive(const Fields& fields, std::string_view key) {
    // The fallback 0 fails the test below, so a missing key is an error like a zero or negative
    // one.
    const int value = fields.integerOr(key, 0);
    if (value <= 0) {
        fields.fail(key, "a whole number above 0");
    }
    return value;
}

int requireNonNegative(const Fields& fields, std::string_view key, int fallback) {
    // The fallback passes through the same test, so it must not be negative itself.
    const int value = fields.integerOr(key, fallback);
    if (value < 0) {
        fields.fail(key, "a whole number, 0 or more");
    }
    return value;
}

// An optional "#rrggbb" member; the empty text means no colour, as the editor reads it.
std::optional<Rgb> colorOrNone(const Fields& fields, std::string_view key) {
    const std::string_view text = fields.textOr(key, "");
    if (text.empty()) {
        return std::nullopt;
    }
    const auto color = detail::colorFromText(text);
    if (!color) {
        fields.fail(key, "a colour \"#rrggbb\"");
    }
    return color;
}

}  // namespace tiled::json
