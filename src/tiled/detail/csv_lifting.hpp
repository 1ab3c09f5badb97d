// Takes a map's CSV tile data out of its JSON text before the text is parsed. A parsed JSON
// number costs the parser 16 bytes and a big map holds millions of them, so every array of
// plain tile ids that is the value of a "data" key is read straight into 4-byte ids, and the
// parser sees a short marker string in its place.
#pragma once

#include "tiled/detail/tile_data.hpp"

#include <simdjson.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tiled::detail {

// A map's text with its CSV arrays lifted out.
class LiftedText {
public:
    // Lifts every "data" array whose items are all tile ids written plainly (no sign, fraction,
    // exponent or leading zero; at most 4294967295). Any other array stays in the text as it is,
    // for the parser to read or to reject.
    explicit LiftedText(const simdjson::padded_string& text);

    bool liftedAny() const { return !arrays_.empty(); }               ///< something was taken out
    const simdjson::padded_string& skeleton() const { return skeleton_; }  ///< the text with markers, when liftedAny
    void dropSkeleton() { skeleton_ = simdjson::padded_string(); }     ///< frees the text once it is parsed
    bool isMarker(std::string_view parsed) const;                      ///< a parsed string is one of the markers
    // The ids of the array a marker stands for; each array can be taken once, later takes are empty.
    GidBuffer take(std::string_view marker);

private:
    std::string prefix_;               ///< what every marker's text starts with; the array's index follows
    simdjson::padded_string skeleton_;  ///< the text with markers in place of the arrays
    std::vector<GidBuffer> arrays_;    ///< the lifted ids, in the order of the text
};

}  // namespace tiled::detail
