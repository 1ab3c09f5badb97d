// Word wrapping, word by word: by the width that the engine's text measuring gives, or by a count of
// characters; as far as the lines asked for, and no further.
#include "app/detail/TextWrap.hpp"

#include <algorithm>
#include <functional>
#include <iterator>

#include "engine/engine.hpp"

namespace {

// Whether a line is short enough: measured in pixels or counted in characters.
using LineFits = std::function<bool(const std::string&)>;

// A word is looked at this far at most: a longer one is broken like any word too wide for a line,
// without measuring the whole of it (a 10 MB layer name, say).
constexpr std::size_t kLongestWordLookedAt = 4096;

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The white space between words, as the standard streams read it; a line break ends a paragraph.
bool isSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\v' || byte == '\f'; }

std::size_t characterCount(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char byte) { return !isContinuationByte(byte); }));
}

// The first `count` characters of `word`, in bytes (never inside a character).
std::size_t prefixOfCharacters(std::string_view word, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t characters = 0; end < word.size() && characters < count; ++characters) {
        ++end;
        while (end < word.size() && isContinuationByte(word[end])) ++end;
    }
    return end;
}

// The bytes of the longest run of whole characters at the start of `word` that fits a line on its
// own, and at least one character: found by doubling, then halving, so that a line costs a few
// measurements of about its own length, however long the word is.
std::size_t longestFittingPrefix(std::string_view word, const LineFits& fits) {
    std::size_t fitting = 1;  // characters known to fit (one always goes, even if it does not)
    std::size_t failing = 2;
    while (prefixOfCharacters(word, failing) > prefixOfCharacters(word, fitting) &&
           fits(std::string(word.substr(0, prefixOfCharacters(word, failing))))) {
        fitting = failing;
        failing *= 2;
    }
    while (failing - fitting > 1) {
        const std::size_t middle = fitting + (failing - fitting) / 2;
        if (fits(std::string(word.substr(0, prefixOfCharacters(word, middle))))) {
            fitting = middle;
        } else {
            failing = middle;
        }
    }
    return prefixOfCharacters(word, fitting);
}

// Lines gathered from the start of a text until there are as many as asked for.
class Wrapping {
public:
    Wrapping(std::string_view text, const LineFits& fits, std::size_t maxLines)
        : text_(text), fits_(fits), maxLines_(maxLines) {}

    WrappedText run(std::size_t hiddenAfter);

private:
    bool full() const { return wrapped_.lines.size() >= maxLines_; }
    void endLine();
    std::size_t wordEnd(std::size_t from) const;
    void placeWord(std::size_t end);

    std::string_view text_;
    const LineFits& fits_;
    std::size_t maxLines_;
    std::size_t at_ = 0;               // how far the text has been placed on lines
    std::string line_;                 // the line being filled
    std::size_t lineStart_ = 0;        // where in the text it began
    std::vector<std::size_t> starts_;  // where each finished line began
    WrappedText wrapped_;
};

void Wrapping::endLine() {
    wrapped_.lines.push_back(std::move(line_));
    starts_.push_back(lineStart_);
    line_.clear();
    lineStart_ = at_;
}

// Where the word at `from` ends: at white space, a line break or the end of the text, or at the
// most that is looked at.
std::size_t Wrapping::wordEnd(std::size_t from) const {
    std::size_t end = from;
    while (end < text_.size() && end - from < kLongestWordLookedAt && !isSpace(text_[end]) && text_[end] != '\n') ++end;
    return end;
}

// The word from at_ to `end` goes on the line if it fits there, else starts the next line; a word
// too wide for a line of its own is broken between its characters, and its last piece stays on the
// line being filled.
void Wrapping::placeWord(std::size_t end) {
    const std::string_view word = text_.substr(at_, end - at_);
    const bool whole = end - at_ < kLongestWordLookedAt;
    if (whole) {
        std::string longer = line_.empty() ? std::string(word) : line_ + " " + std::string(word);
        if (fits_(longer)) {
            if (line_.empty()) lineStart_ = at_;
            line_ = std::move(longer);
            at_ = end;
            return;
        }
    }
    if (!line_.empty()) {
        endLine();
        if (full()) return;
    }
    lineStart_ = at_;
    if (whole && fits_(std::string(word))) {
        line_ = std::string(word);
        at_ = end;
        return;
    }
    const std::size_t piece = longestFittingPrefix(word, fits_);
    line_ = std::string(word.substr(0, piece));
    at_ += piece;
    if (at_ < end || !whole) endLine();
}

WrappedText Wrapping::run(std::size_t hiddenAfter) {
    bool paragraphOpen = false;
    while (at_ < text_.size() && !full()) {
        const char byte = text_[at_];
        if (byte == '\n') {
            ++at_;
            endLine();
            paragraphOpen = false;
        } else if (isSpace(byte)) {
            ++at_;
            paragraphOpen = true;
        } else {
            paragraphOpen = true;
            placeWord(wordEnd(at_));
        }
    }
    if (!full() && paragraphOpen) endLine();
    const bool more = text_.find_first_not_of(" \t\r\v\f\n", at_) != std::string_view::npos || hiddenAfter > 0;
    if (full() && more && !wrapped_.lines.empty()) {
        wrapped_.hiddenBytes = text_.size() - starts_.back() + hiddenAfter;
        wrapped_.lines.back() = cutNote(wrapped_.hiddenBytes);
    }
    return std::move(wrapped_);
}

}  // namespace

std::string cutNote(std::size_t hiddenBytes) {
    return "... and " + std::to_string(hiddenBytes) + " more bytes, cut to fit the screen";
}

WrappedText wrapTextWithin(std::string_view text, int size, float width, std::size_t maxLines,
                           std::size_t hiddenAfter) {
    const LineFits fits = [size, width](const std::string& line) { return engine::textWidth(line, size) <= width; };
    return Wrapping(text, fits, maxLines).run(hiddenAfter);
}

WrappedText wrapTextWithin(std::string_view first, std::string_view second, int size, float width,
                           std::size_t maxLines) {
    if (second.empty()) return wrapTextWithin(first, size, width, maxLines);
    WrappedText shown = wrapTextWithin(first, size, width, maxLines, second.size() + 1);
    if (shown.hiddenBytes != 0) return shown;
    // The line break between them closes the first text's last paragraph, or, after one that
    // ends in a line break already, makes an empty one.
    if (!first.empty() && first.back() == '\n') {
        if (shown.lines.size() + 1 >= maxLines) {
            shown.hiddenBytes = second.size() + 1;
            shown.lines.push_back(cutNote(shown.hiddenBytes));
            return shown;
        }
        shown.lines.emplace_back();
    }
    WrappedText rest = wrapTextWithin(second, size, width, maxLines - std::min(maxLines, shown.lines.size()));
    shown.lines.insert(shown.lines.end(), std::make_move_iterator(rest.lines.begin()),
                       std::make_move_iterator(rest.lines.end()));
    shown.hiddenBytes = rest.hiddenBytes;
    return shown;
}

std::vector<std::string> wrapText(std::string_view text, int size, float width) {
    return wrapTextWithin(text, size, width, SIZE_MAX).lines;
}

std::vector<std::string> wrapToColumns(std::string_view text, std::size_t columns) {
    const LineFits fits = [columns](const std::string& line) { return characterCount(line) <= columns; };
    return Wrapping(text, fits, SIZE_MAX).run(0).lines;
}
