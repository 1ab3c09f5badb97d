// Reading map files: missing ones, LZMA-compressed ones and what a wrong guess about either gives.
#include "reader_support.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using tiled::ReadFailure;
using tiled_test::failureOf;
using tiled_test::failureText;
using tiled_test::fixture;

TEST(MapFiles, MissingFileIsReportedWithForwardSlashes) {
    // The parts are joined with the platform's separator, a backslash on Windows, while the
    // message has to show forward slashes everywhere.
    const std::filesystem::path file = std::filesystem::path("Data") / "no such dir" / "Level 9.tmj";
    const auto map = tiled::parse(file);
    EXPECT_EQ(failureOf(map), ReadFailure::FileNotFound);
    EXPECT_EQ(failureText(map), "File not found: Data/no such dir/Level 9.tmj");
}

TEST(MapFiles, ADirectoryIsNotAMapFile) {
    // The path exists, so the failure is Unreadable and not FileNotFound.
    const auto map = tiled::parse(fixture("tilesets"));
    EXPECT_EQ(failureOf(map), ReadFailure::Unreadable);
    EXPECT_EQ(failureText(map),
              "Cannot read " + fixture("tilesets").generic_string() + ": Is a directory, not a regular file");
}

struct LzmaCase {
    const char* name;
    const char* file;
    // Passed to parse() as it is. The file's extension does not decide, as the last two rows of
    // the table show.
    bool lzma;
    std::optional<ReadFailure> status;  ///< none: the map is read
    // ctest lists the case by its name, not by its bytes.
    friend void PrintTo(const LzmaCase& c, std::ostream* os) { *os << c.name; }
};

class LzmaRule : public testing::TestWithParam<LzmaCase> {};

TEST_P(LzmaRule, DecompressesOnlyWhenAskedAndFailsWhenNothingComesOut) {
    const auto map = tiled::parse(fixture(GetParam().file), GetParam().lzma);
    // A map that was read counts as an empty optional, so one comparison covers the row that
    // succeeds and the rows that fail.
    EXPECT_EQ(failureOf(map), GetParam().status) << failureText(map);
    if (GetParam().status == ReadFailure::DecompressionFailed) {
        EXPECT_EQ(failureText(map), "Error during decompression");
    }
    // The comparison above does not end the test when it fails, so ok() has to be asked before the
    // map is touched.
    if (!GetParam().status && map.ok()) {
        EXPECT_EQ(map->layers().at(0).tileObjects().size(), 7u);
    }
}

// With decompression asked for, a missing file, one that yields nothing, a cut stream and plain
// JSON all end as the same failure; the missing file is not FileNotFound here. Without it, a
// compressed file goes to the JSON parser as it stands and fails there.
INSTANTIATE_TEST_SUITE_P(
    Files, LzmaRule,
    testing::Values(LzmaCase{"Compressed", "data_csv.tmj.lzma", true, std::nullopt},
                    LzmaCase{"Missing", "nowhere.tmj.lzma", true, ReadFailure::DecompressionFailed},
                    LzmaCase{"YieldsNothing", "empty.tmj.lzma", true, ReadFailure::DecompressionFailed},
                    LzmaCase{"CutShort", "cut_short.tmj.lzma", true, ReadFailure::DecompressionFailed},
                    LzmaCase{"PlainJsonTakenForLzma", "data_csv.tmj", true, ReadFailure::DecompressionFailed},
                    LzmaCase{"LzmaTakenForJson", "data_csv.tmj.lzma", false, ReadFailure::InvalidJson}),
    [](const auto& info) { return info.param.name; });

TEST(MapFiles, InvalidJsonFileNamesTheFault) {
    // replace_filename() swaps only the last part of the path, so this is terrain.tsx in the
    // tilesets folder beside that map.
    const auto map = tiled::parse(fixture("tsx_tileset.tmj").replace_filename("tilesets/terrain.tsx"));
    EXPECT_EQ(failureOf(map), ReadFailure::InvalidJson);
    EXPECT_EQ(failureText(map),
              "Invalid JSON: The JSON document has an improper structure: missing or superfluous commas, "
              "braces, missing keys, etc. at byte 0");
}

// The map's own folder resolves its TSX tile set file and, from there, the set's image.
TEST(MapFiles, TsxTileSetIsFoundFromTheMapsFolder) {
    const auto map = tiled::parse(fixture("tsx_tileset.tmj"));
    ASSERT_TRUE(map.ok()) << map.error()->what();
    // The set's folder and the image's path from there are joined without shortening the "..".
    EXPECT_EQ(map->tilesets().at(0)->imagePath(), "tilesets/../terrain.png");
    EXPECT_EQ(map->layers().at(0).tileObjects().size(), 1u);
}

}  // namespace
