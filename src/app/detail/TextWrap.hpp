// Breaking the game's messages into lines that fit a width: for the error screen and the watch banner in
// pixels, for the start-up message box in characters.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// `text` as lines that each fit `width` pixels when drawn with drawText at `size`: broken at
// its own line breaks, then between words, and a word wider than the width (a long path) between
// its characters. Spaces where a line is broken go; nothing else of the text is lost.
std::vector<std::string> wrapText(const std::string& text, int size, float width);

// `text` as lines of at most `columns` characters (UTF-8 characters, not bytes), broken as
// wrapText breaks them.
std::vector<std::string> wrapToColumns(const std::string& text, std::size_t columns);
