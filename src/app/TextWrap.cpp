// Word wrapping, word by word: by the width that the engine's text measuring gives, or by a count of characters.
#include "app/detail/TextWrap.hpp"

#include <algorithm>
#include <functional>
#include <sstream>

#include "engine/engine.hpp"

namespace {

// Whether a line is short enough: measured in pixels or counted in characters.
using LineFits = std::function<bool(const std::string&)>;

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

std::size_t characterCount(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char byte) { return !isContinuationByte(byte); }));
}

// Breaks a word too wide for one line between its characters (never inside one): every line but
// the last is pushed, the last is left in `line` to be continued.
void breakWord(const std::string& word, const LineFits& fits, std::vector<std::string>& lines, std::string& line) {
    for (std::size_t start = 0; start < word.size();) {
        std::size_t end = start + 1;
        while (end < word.size() && isContinuationByte(word[end])) ++end;
        const std::string character = word.substr(start, end - start);
        if (!line.empty() && !fits(line + character)) {
            lines.push_back(line);
            line.clear();
        }
        line += character;
        start = end;
    }
}

// One paragraph (no line breaks in it) as lines, appended to `lines`.
void wrapParagraph(const std::string& paragraph, const LineFits& fits, std::vector<std::string>& lines) {
    std::istringstream words(paragraph);
    std::string line;
    for (std::string word; words >> word;) {
        const std::string longer = line.empty() ? word : line + " " + word;
        if (fits(longer)) {
            line = longer;
            continue;
        }
        if (!line.empty()) {
            lines.push_back(line);
            line.clear();
        }
        if (fits(word)) {
            line = word;
        } else {
            breakWord(word, fits, lines, line);
        }
    }
    lines.push_back(line);
}

// Each paragraph wrapped on its own: the text's own line breaks stay.
std::vector<std::string> wrapLines(const std::string& text, const LineFits& fits) {
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    for (std::string paragraph; std::getline(paragraphs, paragraph);) wrapParagraph(paragraph, fits, lines);
    return lines;
}

}  // namespace

// Measures lines as drawText draws them.
std::vector<std::string> wrapText(const std::string& text, int size, float width) {
    return wrapLines(text, [size, width](const std::string& line) { return engine::textWidth(line, size) <= width; });
}

std::vector<std::string> wrapToColumns(const std::string& text, std::size_t columns) {
    return wrapLines(text, [columns](const std::string& line) { return characterCount(line) <= columns; });
}
