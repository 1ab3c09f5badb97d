// Word wrapping by the width that the engine's text measuring gives, word by word.
#include "app/detail/TextWrap.hpp"

#include <sstream>

#include "engine/engine.hpp"

namespace {

// Measures lines as drawText draws them.
class LineMeasure {
public:
    LineMeasure(int size, float width) : size_(size), width_(width) {}

    bool fits(const std::string& line) const { return engine::textWidth(line, size_) <= width_; }

private:
    int size_;
    float width_;
};

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Breaks a word too wide for one line between its characters (never inside one): every line but
// the last is pushed, the last is left in `line` to be continued.
void breakWord(const std::string& word, const LineMeasure& measure, std::vector<std::string>& lines,
               std::string& line) {
    for (std::size_t start = 0; start < word.size();) {
        std::size_t end = start + 1;
        while (end < word.size() && isContinuationByte(word[end])) ++end;
        const std::string character = word.substr(start, end - start);
        if (!line.empty() && !measure.fits(line + character)) {
            lines.push_back(line);
            line.clear();
        }
        line += character;
        start = end;
    }
}

// One paragraph (no line breaks in it) as lines, appended to `lines`.
void wrapParagraph(const std::string& paragraph, const LineMeasure& measure, std::vector<std::string>& lines) {
    std::istringstream words(paragraph);
    std::string line;
    for (std::string word; words >> word;) {
        const std::string longer = line.empty() ? word : line + " " + word;
        if (measure.fits(longer)) {
            line = longer;
            continue;
        }
        if (!line.empty()) {
            lines.push_back(line);
            line.clear();
        }
        if (measure.fits(word)) {
            line = word;
        } else {
            breakWord(word, measure, lines, line);
        }
    }
    lines.push_back(line);
}

}  // namespace

std::vector<std::string> wrapText(const std::string& text, int size, float width) {
    const LineMeasure measure(size, width);
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    for (std::string paragraph; std::getline(paragraphs, paragraph);) wrapParagraph(paragraph, measure, lines);
    return lines;
}
