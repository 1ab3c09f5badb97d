// Breaking the game's messages into lines that fit a width: for the error screen and the watch banner in
// pixels, as many lines as the screen holds; for the start-up message box in characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What of a text is shown in a given number of lines.
struct WrappedText {
    std::vector<std::string> lines;  ///< at most the number asked for
    std::size_t hiddenBytes = 0;     ///< what did not fit; when not 0, the last line says so (cutNote)
};

// `text` as lines that each fit `width` pixels when drawn with drawText at `size`: broken at
// its own line breaks, then between words, and a word wider than the width (a long path) between
// its characters. Spaces where a line is broken go; nothing else of the text is lost.
std::vector<std::string> wrapText(std::string_view text, int size, float width);

// The same, as far as `maxLines` lines: when the text, and the `hiddenAfter` bytes that would be
// shown after it, need more, the last line says how many bytes are cut instead. The wrapping stops
// there, so that its cost follows the lines shown, not the length of the text.
WrappedText wrapTextWithin(std::string_view text, int size, float width, std::size_t maxLines,
                           std::size_t hiddenAfter = 0);

// `first`, then `second` from the line after it, as if the two were one text with a line break
// between them, wrapped as far as `maxLines` lines as the one above wraps one text.
WrappedText wrapTextWithin(std::string_view first, std::string_view second, int size, float width,
                           std::size_t maxLines);

// The line that stands for `hiddenBytes` of text that did not fit: "... and N more bytes, cut to fit the screen".
std::string cutNote(std::size_t hiddenBytes);

// `text` as lines of at most `columns` characters (UTF-8 characters, not bytes), broken as
// wrapText breaks them.
std::vector<std::string> wrapToColumns(std::string_view text, std::size_t columns);
