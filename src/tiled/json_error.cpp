// Placing the first fault of a text that simdjson rejected. simdjson names the fault but does not
// say where it is; nlohmann-json's event parser reads the text once more and stops at the first
// bad byte, without building anything.
#include "tiled/detail/map_text.hpp"

#include <nlohmann/json.hpp>

namespace tiled::detail {
namespace {

// Accepts every event and remembers where parsing failed.
class FaultLocator : public nlohmann::json_sax<nlohmann::json> {
public:
    std::optional<std::size_t> faultOffset;  ///< zero-based offset of the first bad byte

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t bytesRead, const std::string&, const nlohmann::detail::exception&) override {
        // The parser counts the bad byte as read; at the end of the text it counts one past it.
        faultOffset = bytesRead == 0 ? 0 : bytesRead - 1;
        return false;
    }
};

}  // namespace

std::string describeJsonError(std::string_view text, simdjson::error_code error) {
    std::string message = simdjson::error_message(error);
    FaultLocator locator;
    nlohmann::json::sax_parse(text.begin(), text.end(), &locator);
    if (locator.faultOffset) {
        message += " at byte " + std::to_string(*locator.faultOffset);
    }
    return message;
}

}  // namespace tiled::detail
