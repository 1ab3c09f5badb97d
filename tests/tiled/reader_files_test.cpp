// Reading map files: missing ones, LZMA-compressed ones and what a wrong guess about either gives.
#include "reader_support.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using tiled::ParseStatus;
using tiled_test::fixture;

TEST(MapFiles, MissingFileIsReportedWithForwardSlashes) {
    const std::filesystem::path file = std::filesystem::path("Data") / "no such dir" / "Level 9.tmj";
    const auto map = tiled::parse(file);
    EXPECT_EQ(map->status(), ParseStatus::FileNotFound);
    EXPECT_EQ(map->statusMessage(), "File not found: Data/no such dir/Level 9.tmj");
}

TEST(MapFiles, ADirectoryIsNotAMapFile) {
    const auto map = tiled::parse(fixture("tilesets"));
    EXPECT_EQ(map->status(), ParseStatus::FileNotFound);
}

struct LzmaCase {
    const char* name;
    const char* file;
    bool lzma;
    ParseStatus status;
    // ctest lists the case by its name, not by its bytes.
    friend void PrintTo(const LzmaCase& c, std::ostream* os) { *os << c.name; }
};

class LzmaRule : public testing::TestWithParam<LzmaCase> {};

TEST_P(LzmaRule, DecompressesOnlyWhenAskedAndFailsWhenNothingComesOut) {
    const auto map = tiled::parse(fixture(GetParam().file), GetParam().lzma);
    EXPECT_EQ(map->status(), GetParam().status) << map->statusMessage();
    if (GetParam().status == ParseStatus::DecompressionFailed) {
        EXPECT_EQ(map->statusMessage(), "Error during decompression");
    }
    if (GetParam().status == ParseStatus::OK) {
        EXPECT_EQ(map->layers().at(0).tileObjects().size(), 7u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LzmaRule,
    testing::Values(LzmaCase{"Compressed", "data_csv.tmj.lzma", true, ParseStatus::OK},
                    LzmaCase{"Missing", "nowhere.tmj.lzma", true, ParseStatus::DecompressionFailed},
                    LzmaCase{"YieldsNothing", "empty.tmj.lzma", true, ParseStatus::DecompressionFailed},
                    LzmaCase{"CutShort", "cut_short.tmj.lzma", true, ParseStatus::DecompressionFailed},
                    LzmaCase{"PlainJsonTakenForLzma", "data_csv.tmj", true, ParseStatus::DecompressionFailed},
                    LzmaCase{"LzmaTakenForJson", "data_csv.tmj.lzma", false, ParseStatus::InvalidJson}),
    [](const auto& info) { return info.param.name; });

TEST(MapFiles, InvalidJsonFileNamesTheFault) {
    const auto map = tiled::parse(fixture("tsx_tileset.tmj").replace_filename("tilesets/terrain.tsx"));
    EXPECT_EQ(map->status(), ParseStatus::InvalidJson);
    EXPECT_EQ(map->statusMessage(), "Invalid JSON: The JSON document has an improper structure: missing or superfluous commas, "
                                       "braces, missing keys, etc. at byte 0");
}

// The map's own folder resolves its TSX tile set file and, from there, the set's image.
TEST(MapFiles, TsxTileSetIsFoundFromTheMapsFolder) {
    const auto map = tiled::parse(fixture("tsx_tileset.tmj"));
    ASSERT_EQ(map->status(), ParseStatus::OK) << map->statusMessage();
    EXPECT_EQ(map->tilesets().at(0)->imagePath(), "tilesets/../terrain.png");
    EXPECT_EQ(map->layers().at(0).tileObjects().size(), 1u);
}

}  // namespace
