// Where a node sits in an XML file the editor saved (a TSX tile set or a TMX map), and strict
// reading of its attributes, so that a mistyped value is an error naming the file and the line
// instead of a silent 0.
#pragma once

#include "tiled/detail/color_text.hpp"
#include "tiled/tiled.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tiled::detail {

// What an XML file holds: a map, or a tile set of its own.
enum class XmlFile { Map, Tileset };

class XmlPlace {
public:
    // `kind` names the file in error texts: "Map file" or "Tile set file".
    // `text` must outlive the place: its lines are only counted once an error text needs them, or
    // countLines is called.
    XmlPlace(XmlFile kind, const std::filesystem::path& file, std::string_view text)
        : kind_(kind), file_(file.generic_string()), text_(text) {}

    // "<kind> '<file>' line <n>", for error texts.
    std::string at(const pugi::xml_node& node) const { return at(node.offset_debug()); }
    std::string at(std::ptrdiff_t offset) const {
        return std::string(kind_ == XmlFile::Map ? "Map file" : "Tile set file") + " '" + file_ + "' line " +
               std::to_string(lineAt(offset));
    }
    // "the map" or "the tile set file", as a text says where something is written.
    std::string_view fileNoun() const { return kind_ == XmlFile::Map ? "the map" : "the tile set file"; }
    // Bad content at `node`, or at an offset of the text: throws "ERROR: <place>: <what>".
    [[noreturn]] void fail(const pugi::xml_node& node, const std::string& what) const {
        fail(node.offset_debug(), what);
    }
    [[noreturn]] void fail(std::ptrdiff_t offset, const std::string& what) const {
        throw ReadError(ReadFailure::BadContent, "ERROR: " + at(offset) + ": " + what);
    }

    bool has(const pugi::xml_node& node, const char* name) const { return bool(node.attribute(name)); }
    std::string_view text(const pugi::xml_node& node, const char* name) const { return node.attribute(name).value(); }

    // A whole-number attribute, if present.
    std::optional<std::int64_t> integer(const pugi::xml_node& node, const char* name) const {
        const pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute) {
            return std::nullopt;
        }
        const std::string_view value = attribute.value();
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (error != std::errc() || end != value.data() + value.size()) {
            failAttribute(node, name, "a whole number");
        }
        return number;
    }
    int integerOr(const pugi::xml_node& node, const char* name, int fallback) const {
        const auto value = integer(node, name);
        if (value && (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())) {
            failAttribute(node, name, "a whole number in 32-bit range");
        }
        return value ? int(*value) : fallback;
    }
    int nonNegative(const pugi::xml_node& node, const char* name, int fallback) const {
        const int value = integerOr(node, name, fallback);
        if (value < 0) {
            failAttribute(node, name, "a whole number, 0 or more");
        }
        return value;
    }
    int positive(const pugi::xml_node& node, const char* name) const {
        const int value = integerOr(node, name, 0);
        if (value <= 0) {
            failAttribute(node, name, "a whole number above 0");
        }
        return value;
    }
    // Any number, as the editor writes it ("1.5", "-3", "1e-05").
    double numberOr(const pugi::xml_node& node, const char* name, double fallback) const {
        const pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute) {
            return fallback;
        }
        const char* value = attribute.value();
        char* end = nullptr;
        const double number = std::strtod(value, &end);
        if (*value == '\0' || *end != '\0') {
            failAttribute(node, name, "a number");
        }
        return number;
    }
    // "1" or "0" as the editor writes flags; "true" and "false" are taken too.
    bool booleanOr(const pugi::xml_node& node, const char* name, bool fallback) const {
        const pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute) {
            return fallback;
        }
        const std::string_view value = attribute.value();
        if (value == "1" || value == "true") return true;
        if (value == "0" || value == "false") return false;
        failAttribute(node, name, "1 or 0");
    }
    // An <image>'s "trans" colour ("rrggbb"), drawn as clear; none when absent or empty.
    std::optional<Rgb> transparentColor(const pugi::xml_node& image) const {
        const std::string_view value = text(image, "trans");
        if (value.empty()) {
            return std::nullopt;
        }
        const auto color = colorFromText(value);
        if (!color) {
            failAttribute(image, "trans", "a colour \"rrggbb\"");
        }
        return color;
    }
    [[noreturn]] void failAttribute(const pugi::xml_node& node, const char* name, const std::string& expected) const {
        fail(node, "<" + std::string(node.name()) + "> \"" + name + "\" must be " + expected);
    }

    // Fails at the first element nested more than kMaxNesting deep in `document`. Walks the tree
    // without recursion: it runs before anything that recurses through it.
    void refuseDeepNesting(const pugi::xml_node& document) const {
        pugi::xml_node node = document;
        int depth = 0;  // of `node` below the document
        for (;;) {
            if (const pugi::xml_node child = node.first_child()) {
                node = child;
                if (++depth > kMaxNesting && node.type() == pugi::node_element) {
                    fail(node, "The XML document was too deep (more than " + std::to_string(kMaxNesting) +
                                   " nested elements)");
                }
                continue;
            }
            while (node != document && !node.next_sibling()) {
                node = node.parent();
                --depth;
            }
            if (node == document) return;
            node = node.next_sibling();
        }
    }

    // Finds the text's line breaks now, for a text that is about to change.
    void countLines() const {
        if (counted_) return;
        for (std::size_t at = text_.find('\n'); at != std::string_view::npos; at = text_.find('\n', at + 1)) {
            lineEnds_.push_back(std::ptrdiff_t(at));
        }
        counted_ = true;
    }

private:
    // Lines that end before `offset`, plus one; error texts for every tile of a big set stay cheap.
    int lineAt(std::ptrdiff_t offset) const {
        countLines();
        return 1 + int(std::lower_bound(lineEnds_.begin(), lineEnds_.end(), offset) - lineEnds_.begin());
    }

    XmlFile kind_;                                  ///< what the file is, for error texts
    std::string file_;                              ///< the file as the map finds it, with forward slashes
    std::string_view text_;                         ///< the file's text
    mutable std::vector<std::ptrdiff_t> lineEnds_;  ///< offset of every line break in the text, once counted
    mutable bool counted_ = false;                  ///< whether lineEnds_ is filled
};

}  // namespace tiled::detail
