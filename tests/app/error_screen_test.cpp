// The error screen's text layout: lines wrapped within the frame, the first line where it always
// was, a short message drawn exactly as before, and a long one cut to a screenful; and the start-up
// message box's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/FrameLoop.hpp"
#include "app/detail/TextWrap.hpp"
#include "engine/engine.hpp"
#include "support/frame.hpp"

namespace {

using testing_support::captureFrame;
using testing_support::Frame;

constexpr int kSize = 20;
constexpr float kWidth = 300.0f;

class ErrorScreenTest : public ::testing::Test {
protected:
    engine::Window window{640, 360, "error screen"};
};

float widthOf(const std::string& line) { return engine::textWidth(line, kSize); }

std::string joined(const std::vector<std::string>& lines, const std::string& between) {
    std::string text;
    for (const auto& line : lines) text += (text.empty() ? "" : between) + line;
    return text;
}

TEST_F(ErrorScreenTest, WrappedLinesFitAndKeepEveryWordAndCharacter) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t lines;    // at least this many
        std::string between;  // what the lines are joined with to give the text again
    };
    const std::string path = "/home/designer/levels/the-long-winding-cave-under-the-northern-hills/tiles.png";
    const Case cases[] = {
        {"short", "File not found", 1, " "},
        {"words", "Failed to load tile-map maps/cave.tmj. Error: the layer named ground has no data at all", 3, " "},
        {"its own line breaks", "first line\nsecond line", 2, "\n"},
        {"a path wider than a line", path, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> lines = wrapText(c.text, kSize, kWidth);
        EXPECT_GE(lines.size(), c.lines);
        EXPECT_EQ(joined(lines, c.between), c.text);
        for (const auto& line : lines) EXPECT_LE(widthOf(line), kWidth) << line;
    }

    // Never inside a character: every line of a long word of "é"s is whole characters.
    std::string accents;
    for (int i = 0; i < 80; ++i) accents += "\xC3\xA9";
    const std::vector<std::string> lines = wrapText("see " + accents, kSize, kWidth);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "see");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size() % 2, 0u);
        EXPECT_EQ(static_cast<unsigned char>(lines[i][0]), 0xC3u);
    }
}

std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

// The start-up message box's text: at most 70 characters a line, broken between words, and a
// word longer than a line (a path) between its characters; every character kept.
TEST(ColumnWrap, LinesHoldAtMostTheColumnsAndKeepEveryCharacter) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t lines;
        std::string between;
    };
    const Case cases[] = {
        {"short", "pipwick: no display", 1, " "},
        {"the no-sound message",
         "pipwick: Failed to initialize AudioDevice: ALSA: Couldn't open audio device: No such file or directory; "
         "to play without sound, start the game with SDL_AUDIODRIVER=dummy",
         3, " "},
        {"accents count as one character each",
         "pipwick: " + std::string(25, 'x') + " " +
             [] {
                 std::string accents;
                 for (int i = 0; i < 35; ++i) accents += "\xC3\xA9";
                 return accents;
             }(),
         1, " "},
        {"a path longer than a line", "/home/designer/" + std::string(150, 'p'), 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> lines = wrapToColumns(c.text, 70);
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(joined(lines, c.between), c.text);
        for (const auto& line : lines) EXPECT_LE(characters(line), 70u) << line;
    }
    EXPECT_EQ(wrapToColumns("one two three", 7), (std::vector<std::string>{"one two", "three"}));
}

// The error screen as it was drawn before it wrapped: each of its two lines in one piece.
Frame unwrapped(const std::string& message, const std::string& reason) {
    return captureFrame([&] {
        engine::clearBackground(engine::BLACK);
        engine::drawText(message, 20, 20, kSize, engine::RED);
        engine::drawText(reason, 20, 50, kSize, engine::RED);
    });
}

TEST_F(ErrorScreenTest, AShortMessageIsDrawnAsBefore) {
    const char* message = "Failed to load Texture from file: Data/pipwick.png";
    const char* reason = "No such file or directory";
    const Frame wrapped = captureFrame([&] { drawErrorScreen(message, reason); });
    std::string where;
    EXPECT_EQ(wrapped.differences(unwrapped(message, reason), where), 0) << "first at " << where;
}

TEST_F(ErrorScreenTest, ALongMessageStaysInsideTheFrameAndStartsWhereAShortOneDoes) {
    const std::string folder = "levels/the long winding cave under the northern hills, second draft";
    const std::string message = "Failed to load Texture from file: ./" + folder + "/" + std::string(40, 'x') + ".png";
    const std::string reason = "No such file or directory";
    const Frame wrapped = captureFrame([&] { drawErrorScreen(message.c_str(), reason.c_str()); });

    int right = -1, bottom = -1;
    for (int y = 0; y < wrapped.height; ++y)
        for (int x = 0; x < wrapped.width; ++x)
            if (!(wrapped.at(x, y) == engine::BLACK)) right = std::max(right, x), bottom = std::max(bottom, y);
    EXPECT_LT(right, wrapped.width - 20) << "the text reaches into the right margin";
    EXPECT_GT(bottom, 20 + 3 * 30) << "the message and its reason take fewer than four lines";

    // The first line is the beginning of the old single line, pixel for pixel: same place,
    // font, size and colour.
    int firstLineRight = -1;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < wrapped.width; ++x)
            if (!(wrapped.at(x, y) == engine::BLACK)) firstLineRight = std::max(firstLineRight, x);
    const Frame before = unwrapped(message, reason);
    int differing = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x <= firstLineRight; ++x) differing += wrapped.at(x, y) == before.at(x, y) ? 0 : 1;
    EXPECT_GT(firstLineRight, 200);
    EXPECT_EQ(differing, 0);
}

// However long a text, only the lines asked for come of it, the last saying how many bytes are
// cut; the lines before it are the text's own, as wrapping all of it would give them.
TEST_F(ErrorScreenTest, AScreenfulOfAHugeTextIsWrappedAndTheRestIsSaidToBeCut) {
    struct Case {
        const char* what;
        std::string text;
    };
    std::string words;
    while (words.size() < 10 * 1024 * 1024) words += "cave ";
    const Case cases[] = {
        {"10 MB of words", words},
        {"10 MB without a space", std::string(10 * 1024 * 1024, 'x')},
        {"a thousand short lines",
         [] {
             std::string lines;
             for (int k = 1; k <= 1000; ++k) lines += "line " + std::to_string(k) + "\n";
             return lines;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WrappedText shown = wrapTextWithin(c.text, kSize, kWidth, 12);
        ASSERT_EQ(shown.lines.size(), 12u);
        const std::vector<std::string> head = wrapText(std::string_view(c.text).substr(0, 4000), kSize, kWidth);
        for (std::size_t k = 0; k + 1 < shown.lines.size(); ++k) EXPECT_EQ(shown.lines[k], head[k]) << "line " << k;
        std::size_t placed = 0;
        for (std::size_t k = 0; k + 1 < shown.lines.size(); ++k) placed += shown.lines[k].size();
        EXPECT_GT(shown.hiddenBytes, c.text.size() - placed - 1000) << "about all the rest is cut";
        EXPECT_LE(shown.hiddenBytes, c.text.size() - placed);
        EXPECT_EQ(shown.lines.back(), cutNote(shown.hiddenBytes));
    }
    EXPECT_EQ(wrapTextWithin("one two three", kSize, kWidth, 1).hiddenBytes, 0u) << "a line that fits is not cut";
    EXPECT_EQ(wrapTextWithin("one\ntwo\n\n", kSize, kWidth, 2).lines, (std::vector<std::string>{"one", "two"}))
        << "nothing but line breaks after the last line is nothing cut";
}

// A message and its reason are wrapped as the one text they make with a line break between them,
// also where the lines run out in the first, at the break, or in the second.
TEST_F(ErrorScreenTest, TwoTextsWrapAsTheOneTheyMake) {
    struct Case {
        std::string first;
        std::string second;
        std::size_t maxLines;
    };
    const std::string many = "one two three four five six seven eight nine ten eleven twelve thirteen";
    const Case cases[] = {
        {"File not found", "No such file or directory", 5},
        {"File not found", "", 5},
        {"ends in a break\n", "reason", 5},
        {"ends in a break\n", "reason", 2},
        {many, "reason", 2},
        {many, "reason", 3},
        {"short", many, 2},
        {many + "\n" + many, many, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " | " + c.second + " | " + std::to_string(c.maxLines));
        const WrappedText two = wrapTextWithin(c.first, c.second, kSize, kWidth, c.maxLines);
        const std::string joined = c.second.empty() ? c.first : c.first + "\n" + c.second;
        const WrappedText one = wrapTextWithin(joined, kSize, kWidth, c.maxLines);
        EXPECT_EQ(two.lines, one.lines);
        EXPECT_EQ(two.hiddenBytes, one.hiddenBytes);
    }
}

// A message longer than the screen: the lines the screen holds, as a short message's would be
// drawn, the last of them saying how much is cut instead of going on below the screen.
TEST_F(ErrorScreenTest, AMessageLongerThanTheScreenEndsWithWhatIsCut) {
    std::string message;
    for (int k = 1; k <= 100; ++k) message += "line " + std::to_string(k) + "\n";
    const std::string reason = "No such file or directory";
    const Frame shown = captureFrame([&] { drawErrorScreen(message, reason); });
    // 640 x 360 holds eleven lines of 30 px between margins of 20; the eleventh begins at "line 11".
    const std::size_t hidden = message.size() - message.find("line 11\n") + reason.size() + 1;
    const Frame expected = captureFrame([&] {
        engine::clearBackground(engine::BLACK);
        for (int k = 1; k <= 10; ++k)
            engine::drawText("line " + std::to_string(k), 20, 20 + 30 * (k - 1), kSize, engine::RED);
        engine::drawText(cutNote(hidden), 20, 20 + 30 * 10, kSize, engine::RED);
    });
    std::string where;
    EXPECT_EQ(shown.differences(expected, where), 0) << "first at " << where;
}

}  // namespace
