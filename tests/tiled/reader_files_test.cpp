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

TEST(MapFiles, TsxTileSetOfAMapFileIsRejectedByName) {
    EXPECT_THROW(
        {
            try {
                tiled::parse(fixture("tsx_tileset.tmj"));
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(),
                             "ERROR: Tile set 'tilesets/terrain.tsx' is a TSX (XML) file, which this reader "
                             "cannot read; export the tile set as JSON (.tsj) from the Tiled editor and let the "
                             "map use that file");
                throw;
            }
        },
        std::runtime_error);
}

}  // namespace
