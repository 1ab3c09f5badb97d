// Formatted texts and the directory part of a path.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.hpp"

namespace {

TEST(TextFormat, FormatsLikePrintf) {
    EXPECT_EQ(engine::textFormat("Failed to load tile-map %s. Error: %s", "map.tmj", "missing"),
              "Failed to load tile-map map.tmj. Error: missing");
    // The width and zero flag pad the number to three digits, so 7 becomes 007.
    EXPECT_EQ(engine::textFormat("screenshot%03i.png", 7), "screenshot007.png");
}

TEST(TextFormat, LongTextIsCutAt1023Characters) {
    // With its brackets the whole text would be 3002 characters. The first 1023 are kept, which
    // are the '<' and 1022 of the x's, so the closing '>' is lost.
    const std::string longText(3000, 'x');
    const std::string formatted = engine::textFormat("<%s>", longText.c_str());
    ASSERT_EQ(formatted.size(), 1023u);
    EXPECT_EQ(formatted.front(), '<');
    EXPECT_EQ(formatted.substr(1), std::string(1022, 'x'));

    // Exactly 1023 characters must come back whole, which fixes the limit from the other side.
    const std::string fits(1023, 'y');
    EXPECT_EQ(engine::textFormat("%s", fits.c_str()), fits);
}

struct PathCase {
    const char* path;
    const char* directory;
};

TEST(DirectoryPath, GivesTheDirectorySpelledFromTheRootOrFromDot) {
    // The last part goes even without an extension, and a path with no slash gives "./".
    const PathCase cases[] = {
        {"Data/Level 1.tmj", "./Data"},
        {"map.tmj", "./"},
        {"/a/b/c.tmj", "/a/b"},
        {"a/b/c", "./a/b"},
        {"/top.tmj", "/"},
        {"./Data/x.png", "./Data"},
        {"../maps/x.tmj", "../maps"},
        {"", "./"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(engine::directoryPath(c.path), c.directory) << "path \"" << c.path << "\"";
    }
}

}  // namespace
