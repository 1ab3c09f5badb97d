// Reading map files: missing ones, LZMA-compressed ones and what a wrong guess about either gives,
// files that hold something else than a map, and the tile set files a map names.
#include "reader_support.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using tiled::ReadFailure;
using tiled_test::failureOf;
using tiled_test::failureText;
using tiled_test::fixture;

TEST(MapFiles, MissingFileIsReportedWithForwardSlashes) {
    // operator/ joins the pieces with the platform's own separator, a backslash on Windows, so the
    // slashes expected below hold there only if the reader writes the path in generic form.
    const std::filesystem::path file = std::filesystem::path("Data") / "no such dir" / "Level 9.tmj";
    const auto map = tiled_test::read(file);
    EXPECT_EQ(failureOf(map), ReadFailure::FileNotFound);
    EXPECT_EQ(failureText(map), "File not found: Data/no such dir/Level 9.tmj");
}

// One failure path: the reader throws its error where it finds the fault, with the whole text the
// game shows, so that nothing on the way has to catch it to say it again.
TEST(MapFiles, AFailedReadIsThrownWithTheGamesWholeText) {
    const std::filesystem::path file = std::filesystem::path("Data") / "no such dir" / "Level 9.tmj";
    try {
        (void)tiled::parse(file);
        FAIL() << "no map comes of it";
    } catch (const tiled::ReadError& error) {
        EXPECT_EQ(error.kind(), ReadFailure::FileNotFound);
        EXPECT_EQ(std::string(error.what()),
                  "Failed to load tile-map Data/no such dir/Level 9.tmj. Error: File not found: Data/no such dir/"
                  "Level 9.tmj");
        EXPECT_EQ(error.reason(), "File not found: Data/no such dir/Level 9.tmj");
    }
    try {
        (void)tiled::parseText(tiled_test::mapText(tiled_test::groundLayer(R"("data":[9])")), {});
        FAIL() << "no map comes of it";
    } catch (const tiled::ReadError& error) {
        // Here the fault lies in the content of a text that has no file, so no sentence is put in
        // front of the reason. In the block above, what() is the reason with the sentence naming
        // the map before it.
        EXPECT_FALSE(error.isWholeFile());
        EXPECT_EQ(std::string(error.what()), error.reason()) << "bad content is shown as it stands";
        EXPECT_TRUE(error.reason().starts_with("ERROR: Layer 'ground'")) << error.reason();
    }
}

TEST(MapFiles, ADirectoryIsNotAMapFile) {
    const auto map = tiled_test::read(fixture("tilesets"));
    EXPECT_EQ(failureOf(map), ReadFailure::Unreadable);
    EXPECT_EQ(failureText(map),
              "Cannot read " + fixture("tilesets").generic_string() + ": Is a directory, not a regular file");
}

struct LzmaCase {
    // Also the last part of the test's name, so it must be unique in its table and made only of
    // letters, digits and underscores.
    const char* name;
    const char* file;
    bool lzma;
    std::optional<ReadFailure> status;  ///< none: the map is read
    // ctest lists the case by its name, not by its bytes.
    friend void PrintTo(const LzmaCase& c, std::ostream* os) { *os << c.name; }
};

class LzmaRule : public testing::TestWithParam<LzmaCase> {};

// The format follows the flag the caller gives, not the file's ending: the packed fixture read
// with lzma false goes to the JSON reader as it is and fails there with InvalidJson.
TEST_P(LzmaRule, DecompressesOnlyWhenAskedAndFailsWhenNothingComesOut) {
    const auto map = tiled_test::read(fixture(GetParam().file), GetParam().lzma);
    EXPECT_EQ(failureOf(map), GetParam().status) << failureText(map);
    if (GetParam().status == ReadFailure::DecompressionFailed) {
        EXPECT_EQ(failureText(map), "Error during decompression");
    }
    // EXPECT_EQ above does not end the test, so ok() is asked before the map is used; without it a
    // failed read would be dereferenced.
    if (!GetParam().status && map.ok()) {
        EXPECT_EQ(map->layers().at(0).tileObjects().size(), 7u);
    }
}

// With lzma set, a missing file gives DecompressionFailed, where a plain read gives FileNotFound.
// CutShort keeps a stream that ends early from passing as a shorter map.
INSTANTIATE_TEST_SUITE_P(
    Files, LzmaRule,
    testing::Values(LzmaCase{"Compressed", "data_csv.tmj.lzma", true, std::nullopt},
                    LzmaCase{"Missing", "nowhere.tmj.lzma", true, ReadFailure::DecompressionFailed},
                    LzmaCase{"YieldsNothing", "empty.tmj.lzma", true, ReadFailure::DecompressionFailed},
                    LzmaCase{"CutShort", "cut_short.tmj.lzma", true, ReadFailure::DecompressionFailed},
                    LzmaCase{"PlainJsonTakenForLzma", "data_csv.tmj", true, ReadFailure::DecompressionFailed},
                    LzmaCase{"LzmaTakenForJson", "data_csv.tmj.lzma", false, ReadFailure::InvalidJson}),
    [](const auto& info) { return info.param.name; });

// Binary mode keeps line ends as they are. A fixture that cannot be opened gives an empty string
// and no error here.
std::string fileText(const std::string& name) {
    std::ifstream in(fixture(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct NotAMapCase {
    const char* name;
    // A std::string and not a const char*, since the widened cases hold zero bytes: in
    // little-endian UTF-16 the letter 'm' is 6D 00, and a C string would end there.
    std::string content;
    ReadFailure status;
    std::string message;
    friend void PrintTo(const NotAMapCase& c, std::ostream* os) { *os << c.name; }
};

class NotAMap : public testing::TestWithParam<NotAMapCase> {};

// A file given as a map that holds something else says what it holds.
TEST_P(NotAMap, SaysWhatTheFileIs) {
    const testing_support::ScratchDirectory folder("pipwick-not-a-map");
    // Each case gets the same name, with the ending of a JSON map even for XML content, so the
    // expected message can come only from the bytes.
    const std::filesystem::path file = folder.path() / "given.tmj";
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the file before it is read.
    std::ofstream(file, std::ios::binary) << GetParam().content;
    const auto map = tiled_test::read(file);
    EXPECT_EQ(failureOf(map), GetParam().status);
    EXPECT_EQ(failureText(map), GetParam().message);
}

const std::string kTileSetGiven = "a map names such a file among its tile sets";
// Starts with a space because it is appended right after the closing bracket of the encoding's
// name.
const std::string kNotUtf8 = " text, and maps are read as UTF-8, as the editor saves them";

// Counted from 0, byte 12 of the first case is the brace right after the superfluous comma. The
// XML tile set fails as InvalidJson, but the JSON one parses, so it is refused only later, as
// MissingData. The UTF-16 case without a mark must be recognised from the text itself.
INSTANTIATE_TEST_SUITE_P(
    Files, NotAMap,
    testing::Values(
        NotAMapCase{"JsonWithAFault", R"({"width": 4,})", ReadFailure::InvalidJson,
                    "Invalid JSON: The JSON document has an improper structure: missing or superfluous commas, "
                    "braces, missing keys, etc. at byte 12"},
        NotAMapCase{"TsxTileSet", fileText("tilesets/terrain.tsx"), ReadFailure::InvalidJson,
                    "Not a map: the file is a tile set (XML, its root is <tileset>); " + kTileSetGiven},
        NotAMapCase{"JsonTileSet", fileText("tilesets/terrain.tsj"), ReadFailure::MissingData,
                    "Missing map data... The file is a tile set (\"type\": \"tileset\"); " + kTileSetGiven},
        NotAMapCase{"OtherXml", "<?xml version=\"1.0\"?>\n<svg width=\"4\"/>", ReadFailure::InvalidJson,
                    "Not a map: the file is XML whose root is <svg>, not <map>"},
        NotAMapCase{"Utf16TmxWithItsMark", tiled_test::widened(fileText("tmx/cells_csv.tmx"), 2, true, true),
                    ReadFailure::InvalidJson, "Not a map: the file is UTF-16 (little-endian)" + kNotUtf8},
        NotAMapCase{"Utf16JsonWithoutAMark", tiled_test::widened(fileText("data_csv.tmj"), 2, false, false),
                    ReadFailure::InvalidJson, "Not a map: the file is UTF-16 (big-endian)" + kNotUtf8},
        NotAMapCase{"Utf32Tmx", tiled_test::widened(fileText("tmx/cells_csv.tmx"), 4, true, true),
                    ReadFailure::InvalidJson, "Not a map: the file is UTF-32 (little-endian)" + kNotUtf8}),
    [](const auto& info) { return info.param.name; });

// The map's own folder resolves its TSX tile set file and, from there, the set's image.
TEST(MapFiles, TsxTileSetIsFoundFromTheMapsFolder) {
    const auto map = tiled_test::read(fixture("tsx_tileset.tmj"));
    ASSERT_TRUE(map.ok()) << map.error()->what();
    // The set's folder and its image text are joined without folding the ".." away, so code that
    // compares image paths must expect this form.
    EXPECT_EQ(map->tilesets().at(0)->imagePath(), "tilesets/../terrain.png");
    EXPECT_EQ(map->layers().at(0).tileObjects().size(), 1u);
}

// The tile set files a map names, without any of them there: what must be put beside a copy of
// the map, in its order, from the map's folder; nothing from a map that cannot be read.
struct NamedTilesetsCase {
    const char* name;
    const char* mapText;
    std::vector<std::string> files;  // relative to the scratch folder
    friend void PrintTo(const NamedTilesetsCase& c, std::ostream* os) { *os << c.name; }
};

class NamedTilesets : public testing::TestWithParam<NamedTilesetsCase> {};

TEST_P(NamedTilesets, AreReadFromTheMapAlone) {
    const testing_support::ScratchDirectory folder("pipwick-named-tilesets");
    std::filesystem::create_directory(folder.path() / "maps");
    // The name has no ending, so whether the map is XML or JSON has to be told from its content.
    const std::filesystem::path map = folder.path() / "maps" / "the map";
    std::ofstream(map) << GetParam().mapText;
    std::vector<std::string> named;
    for (const auto& file : tiled::namedTilesetFiles(map)) {
        // lexically_relative works on the text of the paths alone: "maps/../shared/sky.tsj" keeps
        // its "..", which std::filesystem::relative would fold to "shared/sky.tsj".
        named.push_back(file.lexically_relative(folder.path()).generic_string());
    }
    EXPECT_EQ(named, GetParam().files);
}

// A set without a source adds no entry. The Json case has no tile size and no layers and is listed
// all the same. Both broken cases name a.tsx before the fault, and still nothing comes of them;
// OtherXml names it too, but its root is not a map.
INSTANTIATE_TEST_SUITE_P(
    Maps, NamedTilesets,
    testing::Values(NamedTilesetsCase{"Tmx",
                                      R"(<?xml version="1.0"?><map width="1" height="1" tilewidth="8" tileheight="8">)"
                                      R"(<tileset firstgid="1" source="sets/ground set.tsx"/>)"
                                      R"(<tileset firstgid="9" name="inline"><image source="x.png"/></tileset>)"
                                      R"(<tileset firstgid="17" source="../shared/sky.tsj"/></map>)",
                                      {"maps/sets/ground set.tsx", "maps/../shared/sky.tsj"}},
                    NamedTilesetsCase{"Json",
                                      R"({"width":1,"height":1,"tilesets":[{"firstgid":1,"source":"a.tsx"},)"
                                      R"({"firstgid":2,"image":"b.png"},{"firstgid":3,"source":"c/d.json"}]})",
                                      {"maps/a.tsx", "maps/c/d.json"}},
                    NamedTilesetsCase{"EmbeddedOnly", R"({"tilesets":[{"firstgid":1,"image":"b.png"}]})", {}},
                    NamedTilesetsCase{"BrokenXml", R"(<map><tileset firstgid="1" source="a.tsx"/)", {}},
                    NamedTilesetsCase{"BrokenJson", R"({"tilesets":[{"source":"a.tsx"})", {}},
                    NamedTilesetsCase{"OtherXml", R"(<tileset><tileset source="a.tsx"/></tileset>)", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The list is empty and nothing is thrown, where tiled::parse throws for a missing file. A caller
// that must tell a missing map from one without tile set files has to check for the file itself.
TEST(MapFiles, NamedTilesetsOfAMissingMapAreNone) {
    EXPECT_TRUE(tiled::namedTilesetFiles("/nonexistent/pipwick/map.tmx").empty());
}

}  // namespace
