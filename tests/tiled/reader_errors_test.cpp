// What the reader says about maps it cannot load: the kind of failure of the file as a whole, an
// "ERROR: " text naming the layer (and cell or chunk) for bad content.
#include "reader_support.hpp"
#include "support/errors.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using tiled_test::groundLayer;
using tiled_test::mapText;

// One text that fails as a whole, with the exact kind and reason expected of it. The cases are
// JSON that does not parse, or JSON that parses but gives no usable map size. A map whose size is
// fine but whose layers or tile sets are bad belongs in ContentCase instead, where the expected
// text starts with "ERROR: ".
struct StatusCase {
    // The lambda at the end of the instantiation returns this as the test's suffix, so it must be
    // non-empty, unique within the suite and made of ASCII letters, digits and underscores, or
    // gtest refuses to register the tests. It points at a string literal and owns nothing.
    const char* name;
    std::string text;
    tiled::ReadFailure status;
    // Compared as a whole, byte offset included: editing the text of a case that ends in "at byte
    // N" means counting N again.
    std::string message;
    // ctest lists the case by its name, not by its bytes.
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
};

// The fixture holds no state of its own; it ties the StatusCase parameter to the test body below,
// which runs once for each case.
class StatusOfABadText : public testing::TestWithParam<StatusCase> {};

// Reading through readText hands the failure back as a value, so the kind can be checked apart
// from the text. BadMapContent calls the parser directly and checks the thrown message instead.
TEST_P(StatusOfABadText, IsReportedWithItsText) {
    const auto map = tiled_test::readText(GetParam().text, {});
    // ASSERT, not EXPECT: a map that loads has a null error(), so the test has to stop here before
    // the next lines dereference it.
    ASSERT_FALSE(map.ok()) << "no map comes of it";
    EXPECT_EQ(map.error()->kind(), GetParam().status);
    EXPECT_EQ(map.error()->reason(), GetParam().message);
}

// A std::string rather than a bare literal, so that the cases can join it with literals by +. It
// is the wording shared by the comma and cut-off cases, which differ in their byte offset alone.
const std::string kImproperStructure =
    "The JSON document has an improper structure: missing or superfluous commas, braces, missing keys, etc.";

// Offsets count from 0. In TrailingComma the closing brace is byte 12, just after the comma at 11.
// CutShort and UnclosedString are 15 and 13 bytes long, so their offsets point at the end of the
// text, and the empty text fails at 0. The last three cases are valid JSON: a missing tile height,
// a width given as text and a root that is an array all count as missing data, not as a JSON
// error.
INSTANTIATE_TEST_SUITE_P(
    Texts, StatusOfABadText,
    testing::Values(StatusCase{"TrailingComma", R"({"width": 4,})", tiled::ReadFailure::InvalidJson,
                               "Invalid JSON: " + kImproperStructure + " at byte 12"},
                    StatusCase{"CutShort", R"({"width": [1, 2)", tiled::ReadFailure::InvalidJson,
                               "Invalid JSON: " + kImproperStructure + " at byte 15"},
                    StatusCase{"UnclosedString", "{\"name\": \"abc", tiled::ReadFailure::InvalidJson,
                               "Invalid JSON: A string is opened, but never closed. at byte 13"},
                    StatusCase{"Empty", "", tiled::ReadFailure::InvalidJson,
                               "Invalid JSON: Empty: no JSON found at byte 0"},
                    StatusCase{"NoTileHeight", R"({"width":4,"height":3,"tilewidth":16,"layers":[]})",
                               tiled::ReadFailure::MissingData, "Missing map data..."},
                    StatusCase{"WidthAsText", R"({"width":"4","height":3,"tilewidth":16,"tileheight":16})",
                               tiled::ReadFailure::MissingData, "Missing map data..."},
                    StatusCase{"NotAnObject", "[1, 2, 3]", tiled::ReadFailure::MissingData, "Missing map data..."}),
    [](const auto& info) { return info.param.name; });

// A map text with the full error text it must give. Two suites share it: BadMapContent feeds it
// JSON, BadTmxMap feeds it XML and treats the expected text as a pattern with marks to fill in.
struct ContentCase {
    // Has to be unique within one instantiation only. CsvTooShort and NotZlib, for example, appear
    // in both suites, and the suite name keeps the full test names apart.
    const char* name;
    std::string text;
    // For BadMapContent this is the literal message. For BadTmxMap the capital words FILE and DIR
    // are replaced wherever they occur, so a message there must not use them for anything else,
    // and the exact text "Missing map data..." also selects the expected failure kind.
    std::string error;
    // ctest lists the case by its name, not by its bytes.
    friend void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }
};

// Kept as a class apart from BadTmxMap although the parameter type is the same: gtest binds test
// bodies and case lists to the fixture class, so a shared one would run the JSON cases through the
// TMX test and the other way round.
class BadMapContent : public testing::TestWithParam<ContentCase> {};

TEST_P(BadMapContent, ThrowsItsErrorText) {
    // The second argument is the folder that relative tile set sources are looked up from, which
    // is why MissingTileSetFile expects the fixture path joined with "tilesets/nowhere.tsj". The
    // text is added to the failure output because PrintTo shows just the case name.
    EXPECT_EQ(testing_support::thrownMessage<std::runtime_error>(
                  [&] { (void)tiled::parseText(GetParam().text, tiled_test::fixture("")); }),
              GetParam().error)
        << GetParam().text;
}

// A terrain-only layer of 4 x 3 cells whose second cell holds `gid`.
std::string gidLayer(const std::string& gid) {
    // The gid is pasted in as text, so values above the signed 32-bit range can be written as they
    // are. 2147483657 is 2147483648 + 9: with the top flag bit masked off, the error must name 9,
    // just as it does for a plain 9. The 1 in the first cell matters too. With a tile set it is
    // valid and the error falls on (1, 0); with no tile sets it is the first cell to fail, hence
    // (0, 0) and id 1 in that case.
    return groundLayer(R"("data":[1,)" + gid + ",0,0, 0,0,0,0, 0,0,0,0]");
}

// mapText takes the layers first and the tile sets second; the tile set cases leave the layers
// empty, so no layer error can come first. Several cases step just past an edge. A chunk at
// 2147483647 of width 2 needs column 2147483648, which a 32-bit int cannot hold. Chunks over
// columns 0 to 1 and 1 to 2 meet at (1, 0). A set of 4 tiles has ids 0 to 3, so a frame showing 4
// fails. The layer 'vast' asks for 100000 x 100000 = 10000000000 cells, and the limit must be
// reported rather than its data.
INSTANTIATE_TEST_SUITE_P(
    Content, BadMapContent,
    testing::Values(
        ContentCase{"GidBeyondTileCount", mapText(gidLayer("9")),
                    "ERROR: Layer 'ground': cell (1, 0) holds tile id 9, which belongs to no tile set "
                    "(tile set 'terrain' starts at 1 and has 8 tiles)"},
        ContentCase{"GidBeyondTileCountWithFlags", mapText(gidLayer("2147483657")),
                    "ERROR: Layer 'ground': cell (1, 0) holds tile id 9, which belongs to no tile set "
                    "(tile set 'terrain' starts at 1 and has 8 tiles)"},
        ContentCase{"GidWithoutTileSets", mapText(gidLayer("2"), ""),
                    "ERROR: Layer 'ground': cell (0, 0) holds tile id 1, which belongs to no tile set"},
        ContentCase{"GidInAGapOfACollection",
                    mapText(gidLayer("2"), R"({"firstgid":1,"name":"props","tiles":[{"id":0,"image":"a.png"},)"
                                           R"({"id":2,"image":"c.png"}]})"),
                    "ERROR: Layer 'ground': cell (1, 0) holds tile id 2, which belongs to no tile set "
                    "(tile set 'props' starts at 1 and has 2 tiles)"},
        ContentCase{"CsvTooShort", mapText(groundLayer(R"("data":[1,1,1,1, 1,1,1,1, 1,1,1])")),
                    "ERROR: Layer 'ground': tile data holds 11 tile ids, but the layer is 4 x 3 = 12 cells"},
        ContentCase{
            "Base64TooShort",
            mapText(groundLayer(
                R"("encoding":"base64","data":"AQAAAAEAAAABAAAAAQAAAAEAAAABAAAAAQAAAAEAAAABAAAAAQAAAAEAAAA=")")),
            "ERROR: Layer 'ground': tile data holds 11 tile ids, but the layer is 4 x 3 = 12 cells"},
        ContentCase{"ZlibTooLong",
                    mapText(groundLayer(R"("encoding":"base64","compression":"zlib","data":"eJxjZGBgYCQRAwABoAAO")")),
                    "ERROR: Layer 'ground': tile data holds more than 12 tile ids, but the layer is 4 x 3 = 12 cells"},
        ContentCase{"ZstdTooLong",
                    mapText(groundLayer(
                        R"("encoding":"base64","compression":"zstd","data":"KLUv/QRYVQAAIAEAAAABAB05IiViFSM=")")),
                    "ERROR: Layer 'ground': tile data holds more than 12 tile ids, but the layer is 4 x 3 = 12 cells"},
        ContentCase{"ChunkTooShort",
                    mapText(R"({"name":"ground","type":"tilelayer","chunks":[)"
                            R"({"x":-16,"y":0,"width":2,"height":2,"data":[1,1,1]}]})"),
                    "ERROR: Layer 'ground', chunk at (-16, 0): tile data holds 3 tile ids, but the chunk is "
                    "2 x 2 = 4 cells"},
        ContentCase{"ChunkBeyondTheLastCell",
                    mapText(R"({"name":"ground","type":"tilelayer","chunks":[)"
                            R"({"x":2147483647,"y":0,"width":2,"height":1,"data":[1,1]}]})"),
                    "ERROR: Layer 'ground', chunk at (2147483647, 0) reaches beyond the largest cell number"},
        ContentCase{"GidInAChunk",
                    mapText(R"({"name":"ground","type":"tilelayer","encoding":"base64","chunks":[)"
                            R"({"x":-4,"y":-1,"width":3,"height":1,"data":"AQAAAAEAAAAgAAAA"}]})"),
                    "ERROR: Layer 'ground', chunk at (-4, -1): cell (-2, -1) holds tile id 32, which belongs to "
                    "no tile set (tile set 'terrain' starts at 1 and has 8 tiles)"},
        ContentCase{"OverlappingChunks",
                    mapText(R"({"name":"ground","type":"tilelayer","chunks":[)"
                            R"({"x":0,"y":0,"width":2,"height":1,"data":[1,1]},)"
                            R"({"x":1,"y":0,"width":2,"height":1,"data":[2,2]}]})"),
                    "ERROR: Layer 'ground': chunks overlap at cell (1, 0)"},
        ContentCase{"BadBase64Digit", mapText(groundLayer(R"("encoding":"base64","data":"AQAA!AAA")")),
                    "ERROR: Layer 'ground': tile data is not valid base64: '!' at offset 4"},
        ContentCase{"Base64LineBreak", mapText(groundLayer(R"("encoding":"base64","data":"AQAA\nAAAA")")),
                    "ERROR: Layer 'ground': tile data is not valid base64: byte 0x0A at offset 4"},
        ContentCase{"Base64NotWholeIds", mapText(groundLayer(R"("encoding":"base64","data":"AQAAAAI=")")),
                    "ERROR: Layer 'ground': tile data is 5 bytes long, not a whole number of 4-byte tile ids"},
        ContentCase{
            "NotZlib", mapText(groundLayer(R"("encoding":"base64","compression":"zlib","data":"aGVsbG8gd29ybGQh")")),
            "ERROR: Layer 'ground': compressed tile data is corrupt or cut short (zlib: incorrect header check)"},
        ContentCase{
            "ZlibCutShort", mapText(groundLayer(R"("encoding":"base64","compression":"zlib","data":"eJxjZGBgYCQB")")),
            "ERROR: Layer 'ground': compressed tile data is corrupt or cut short (zlib: unexpected end of data)"},
        ContentCase{
            "ZlibWithBytesAfterItsEnd",
            mapText(groundLayer(R"("encoding":"base64","compression":"zlib","data":"eJxjZGBgYCQBAwABaAANanVuaw==")")),
            "ERROR: Layer 'ground': compressed tile data has 4 bytes after the end of its zlib stream"},
        ContentCase{"GzipWithBytesAfterItsEnd",
                    mapText(groundLayer(R"("encoding":"base64","compression":"gzip",)"
                                        R"("data":"H4sIAAAAAAACA2NkYGBgJAEDACo904owAAAAanVuaw==")")),
                    "ERROR: Layer 'ground': compressed tile data has 4 bytes after the end of its gzip stream"},
        ContentCase{"ZstdWithBytesAfterItsEnd",
                    mapText(groundLayer(
                        R"("encoding":"base64","compression":"zstd","data":"KLUv/QRYVQAAIAEAAAABAG06IkUXHfxqdW5r")")),
                    "ERROR: Layer 'ground': compressed tile data has 4 bytes after the end of its zstd frame"},
        ContentCase{"NotZstd",
                    mapText(groundLayer(R"("encoding":"base64","compression":"zstd","data":"aGVsbG8gd29ybGQh")")),
                    "ERROR: Layer 'ground': compressed tile data is corrupt (zstd: Src size is incorrect)"},
        ContentCase{"UnknownEncoding", mapText(groundLayer(R"("encoding":"base32","data":"AAAA")")),
                    "ERROR: Layer 'ground' uses unknown encoding 'base32'"},
        ContentCase{"UnknownCompression",
                    mapText(groundLayer(R"("encoding":"base64","compression":"lz4","data":"AAAA")")),
                    "ERROR: Layer 'ground' uses unknown compression 'lz4'"},
        ContentCase{"CompressedCsv", mapText(groundLayer(R"("compression":"zlib","data":[1])")),
                    "ERROR: Layer 'ground' uses compression 'zlib' without base64 encoding"},
        ContentCase{"CsvItemNotATileId", mapText(groundLayer(R"("data":[1,1,-1,1, 1,1,1,1, 1,1,1,1])")),
                    "ERROR: Layer 'ground': tile data item 2 is not a tile id (a whole number from 0 to 4294967295)"},
        ContentCase{"Base64DataAsArray", mapText(groundLayer(R"("encoding":"base64","data":[1])")),
                    "ERROR: Layer 'ground': \"data\" must be base64 text"},
        ContentCase{"NoData", mapText(R"({"name":"ground","type":"tilelayer","width":4,"height":3})"),
                    "ERROR: Layer 'ground' has neither \"data\" nor \"chunks\""},
        ContentCase{"MistypedOffset", mapText(R"({"name":"sky","type":"imagelayer","offsetx":"3"})"),
                    "ERROR: Layer 'sky': \"offsetx\" must be a number"},
        ContentCase{"MissingTileSetFile", mapText("", R"({"firstgid":1,"source":"tilesets/nowhere.tsj"})"),
                    "ERROR: Tile set file not found: " + tiled_test::fixture("tilesets/nowhere.tsj").generic_string()},
        ContentCase{"TileSetWithoutFirstGid",
                    mapText("", R"({"name":"x","image":"x.png","tilewidth":8,"tileheight":8})"),
                    "ERROR: Tile set 1: \"firstgid\" must be a tile id from 1 up"},
        ContentCase{"SharedFirstGid", mapText("", tiled_test::kTerrainTileset + "," + tiled_test::kTerrainTileset),
                    "ERROR: Tile sets 'terrain' and 'terrain' share firstgid 1"},
        ContentCase{"GridWithoutColumns",
                    mapText("", R"({"firstgid":1,"name":"flat","image":"f.png","tilecount":4,"columns":0,)"
                                R"("tilewidth":8,"tileheight":8})"),
                    "ERROR: Tile set 'flat' has 4 tiles but no columns"},
        ContentCase{"HugeTileSet",
                    mapText("", R"({"firstgid":1,"name":"huge","image":"h.png","tilecount":2000000000,"columns":1,)"
                                R"("tilewidth":8,"tileheight":8})"),
                    "ERROR: Tile set 'huge' brings the map to more than 1048576 tiles"},
        ContentCase{"AnimationFrameOfAMissingTile",
                    mapText("", R"({"firstgid":1,"name":"t","image":"t.png","tilecount":4,"columns":2,)"
                                R"("tilewidth":8,"tileheight":8,"tiles":[{"id":1,"animation":[)"
                                R"({"tileid":0,"duration":10},{"tileid":4,"duration":10}]}]})"),
                    "ERROR: Tile set 't' tile 1: animation frame shows tile 4, which the set lacks"},
        ContentCase{"AnimationFrameWithNegativeDuration",
                    mapText("", R"({"firstgid":1,"name":"t","image":"t.png","tilecount":4,"columns":2,)"
                                R"("tilewidth":8,"tileheight":8,"tiles":[{"id":1,"animation":[)"
                                R"({"tileid":0,"duration":-5}]}]})"),
                    "ERROR: Tile set 't' tile 1 animation frame: \"duration\" must be a whole number, 0 or more"},
        ContentCase{"BadTransparentColour",
                    mapText("", R"({"firstgid":1,"name":"t","image":"t.png","tilecount":4,"columns":2,)"
                                R"("tilewidth":8,"tileheight":8,"transparentcolor":"#ff00zz"})"),
                    "ERROR: Tile set 't': \"transparentcolor\" must be a colour \"#rrggbb\""},
        ContentCase{"HugeLayer",
                    mapText(R"({"name":"vast","type":"tilelayer","width":100000,"height":100000,)"
                            R"("encoding":"base64","compression":"zstd","data":"AAAA"})"),
                    "ERROR: Layer 'vast' brings the map to more than 33554432 cells"}),
    [](const auto& info) { return info.param.name; });

// A 4 x 3 TMX map: line 2 opens the map, line 3 its tile set, line 5 the layer; `layer` holds
// what goes inside <layer> and the attributes after its name, `map` what goes after <map>'s size.
std::string tmxText(const std::string& layer, const std::string& map = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map orientation=\"orthogonal\" width=\"4\" height=\"3\" tilewidth=\"16\" tileheight=\"16\"" +
           map +
           ">\n"
           " <tileset firstgid=\"1\" name=\"terrain\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"8\" "
           "columns=\"4\">\n"
           "  <image source=\"terrain.png\" width=\"73\" height=\"37\"/></tileset>\n"
           " <layer id=\"1\" name=\"ground\"" +
           layer +
           "\n"
           " </layer>\n</map>\n";
}

// A layer of the 4 x 3 map with `data` as its <data> element.
std::string tmxLayer(const std::string& data) { return tmxText(" width=\"4\" height=\"3\">\n  " + data); }

// `text` with each mark replaced by its meaning, in one pass from left to right: what a meaning
// brings in (a random folder name holding "DIR", say) is never taken for a mark.
std::string withMarksFilledIn(const std::string& text, const std::vector<std::pair<std::string, std::string>>& marks) {
    // Only `text` is searched and only `filled` is written to, so a meaning that has been put in
    // is out of reach of later matches.
    std::string filled;
    // The header has no step because the step varies: one character where no mark starts, the
    // whole mark where one does. Marks must therefore be non-empty, or `at` would not move.
    for (std::size_t at = 0; at < text.size();) {
        // Takes the first entry in list order that matches at `at`, so a mark that is a prefix of
        // another has to come after it. Near the end of the text compare() looks at the shorter
        // remainder, which then differs from the mark, so no length check is needed.
        const auto mark = std::find_if(marks.begin(), marks.end(), [&](const auto& entry) {
            return text.compare(at, entry.first.size(), entry.first) == 0;
        });
        if (mark == marks.end()) {
            // Characters outside marks are copied unchanged. The comparison is case-sensitive, so
            // "File" in a message is not taken for FILE.
            filled += text[at++];
            continue;
        }
        filled += mark->second;
        // Skips the mark's own length in `text`, not the length of its meaning: FILE at index 6
        // moves `at` to 10, whatever was appended.
        at += mark->first.size();
    }
    return filled;
}

// Here the meaning of FILE holds both marks. Replacing one mark after the other over the whole
// text would find the DIR inside the new path and give "/tmp/a-/tmp/a-DIR/FILE"; the single pass
// leaves it alone and replaces just the DIR that stood in the text.
TEST(MarksFilledIn, AreReplacedOnceWhateverTheMeaningsHold) {
    EXPECT_EQ(withMarksFilledIn("File 'FILE' in DIR/x", {{"FILE", "/tmp/a-DIR/FILE"}, {"DIR", "/tmp/a-DIR"}}),
              "File '/tmp/a-DIR/FILE' in /tmp/a-DIR/x");
}

class BadTmxMap : public testing::TestWithParam<ContentCase> {};

// Written to a file, so that the text can name it; "FILE" in the expected text stands for it, "DIR" for its folder.
TEST_P(BadTmxMap, GivesItsErrorTextWithTheFileAndLine) {
    // Declared first, so it is destroyed last and outlives the map read from its folder.
    const testing_support::ScratchDirectory folder("pipwick-bad-tmx");
    const std::filesystem::path file = folder.path() / "level.tmx";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before it is read below; a named stream could still hold it in its buffer. Binary mode keeps
    // line breaks as written on platforms that would translate them.
    std::ofstream(file, std::ios::binary) << GetParam().text;
    // generic_string() gives forward slashes on every platform, which agrees with patterns such as
    // DIR/nowhere.tsx.
    const std::string expected =
        withMarksFilledIn(GetParam().error, {{"FILE", file.generic_string()}, {"DIR", folder.path().generic_string()}});
    const auto map = tiled_test::read(file);
    // EXPECT lets the kind below be checked even when the text differs, so one run shows both.
    EXPECT_EQ(tiled_test::failureText(map), expected) << GetParam().text;
    // The kind follows from the expected text: "Missing map data..." means MissingData, anything
    // else BadContent. That includes XML that is not well formed, whereas unparsable JSON has a
    // kind of its own, InvalidJson. A case with a different kind would need a field for it.
    EXPECT_EQ(tiled_test::failureOf(map), GetParam().error == "Missing map data..." ? tiled::ReadFailure::MissingData
                                                                                    : tiled::ReadFailure::BadContent);
}

const std::string kGroundIn = "Map file 'FILE' line 5: Layer 'ground'";

// Faults tied to one element name that element's line: the tile and chunk cases break the line
// inside the data and expect 7. GidInNoTileSet expects neither file nor line, just the layer and
// cell. In TooFewTileElements a tile without a gid still counts, giving 2 ids. Line breaks and
// spaces around base64 text are accepted here: the case with bytes after its end has them and
// still gets as far as the zlib error, while a line feed inside the JSON form's base64 is an error
// in itself.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadTmxMap,
    testing::Values(
        ContentCase{"NotClosed", tmxText(">\n  <data encoding=\"csv\">1,2</layer>"),
                    "ERROR: Map file 'FILE' line 6: not valid XML: Start-end tags mismatch"},
        ContentCase{"NoTileHeight", "<map width=\"4\" height=\"3\" tilewidth=\"16\"></map>", "Missing map data..."},
        // The first look at the text takes it for a map; the document type's quoted text hides its real root.
        ContentCase{"RootIsNoMap", "<!DOCTYPE t SYSTEM \"> <map x\">\n<tileset/>", "Missing map data..."},
        ContentCase{"MistypedWidth", tmxText(" width=\"four\" height=\"3\">"),
                    "ERROR: Map file 'FILE' line 5: <layer> \"width\" must be a whole number"},
        ContentCase{"MistypedParallax", tmxText(" parallaxx=\"half\" width=\"4\" height=\"3\">"),
                    "ERROR: Map file 'FILE' line 5: <layer> \"parallaxx\" must be a number"},
        ContentCase{"MistypedFlag", tmxText(" visible=\"yes\" width=\"4\" height=\"3\">"),
                    "ERROR: Map file 'FILE' line 5: <layer> \"visible\" must be 1 or 0"},
        ContentCase{"MistypedMapFlag", tmxText(" width=\"4\" height=\"3\">", " infinite=\"maybe\""),
                    "ERROR: Map file 'FILE' line 2: <map> \"infinite\" must be 1 or 0"},
        ContentCase{"NoData", tmxText(" width=\"4\" height=\"3\">"), "ERROR: " + kGroundIn + " has no <data>"},
        ContentCase{"UnknownEncoding", tmxLayer("<data encoding=\"hex\">00</data>"),
                    "ERROR: " + kGroundIn + " uses unknown encoding 'hex'"},
        ContentCase{"UnknownCompression", tmxLayer("<data encoding=\"base64\" compression=\"lz4\">AAAA</data>"),
                    "ERROR: " + kGroundIn + " uses unknown compression 'lz4'"},
        ContentCase{"CompressedCsv", tmxLayer("<data encoding=\"csv\" compression=\"zlib\">1</data>"),
                    "ERROR: " + kGroundIn + " uses compression 'zlib' without base64 encoding"},
        ContentCase{"CsvTooShort", tmxLayer("<data encoding=\"csv\">1,1,1,1,\n1,1,1,1,\n1,1,1</data>"),
                    "ERROR: " + kGroundIn + ": tile data holds 11 tile ids, but the layer is 4 x 3 = 12 cells"},
        ContentCase{
            "CsvTooLong", tmxLayer("<data encoding=\"csv\">1,1,1,1,1,1,1,1,1,1,1,1,1</data>"),
            "ERROR: " + kGroundIn + ": tile data holds more than 12 tile ids, but the layer is 4 x 3 = 12 cells"},
        ContentCase{
            "CsvItemNotATileId", tmxLayer("<data encoding=\"csv\">1,1,-1,1,1,1,1,1,1,1,1,1</data>"),
            "ERROR: " + kGroundIn + ": tile data item 2 is not a tile id (a whole number from 0 to 4294967295)"},
        ContentCase{
            "CsvGidTooLarge", tmxLayer("<data encoding=\"csv\">4294967296,1,1,1,1,1,1,1,1,1,1,1</data>"),
            "ERROR: " + kGroundIn + ": tile data item 0 is not a tile id (a whole number from 0 to 4294967295)"},
        ContentCase{"TooFewTileElements", tmxLayer("<data><tile gid=\"1\"/><tile/></data>"),
                    "ERROR: " + kGroundIn + ": tile data holds 2 tile ids, but the layer is 4 x 3 = 12 cells"},
        ContentCase{"NegativeTileElement", tmxLayer("<data>\n<tile gid=\"-1\"/></data>"),
                    "ERROR: Map file 'FILE' line 7: <tile> \"gid\" must be a tile id (a whole number from 0 to "
                    "4294967295)"},
        ContentCase{"BadBase64Digit", tmxLayer("<data encoding=\"base64\">AQAA!AAA</data>"),
                    "ERROR: " + kGroundIn + ": tile data is not valid base64: '!' at offset 4"},
        ContentCase{
            "NotZlib", tmxLayer("<data encoding=\"base64\" compression=\"zlib\">aGVsbG8gd29ybGQh</data>"),
            "ERROR: " + kGroundIn + ": compressed tile data is corrupt or cut short (zlib: incorrect header check)"},
        ContentCase{
            "ZlibWithBytesAfterItsEnd",
            tmxLayer("<data encoding=\"base64\" compression=\"zlib\">\n   eJxjZGBgYCQBAwABaAANanVuaw==\n</data>"),
            "ERROR: " + kGroundIn + ": compressed tile data has 4 bytes after the end of its zlib stream"},
        ContentCase{
            "ChunkTooShort",
            tmxLayer("<data encoding=\"csv\">\n<chunk x=\"-16\" y=\"0\" width=\"2\" height=\"2\">1,1,1</chunk></data>"),
            "ERROR: Map file 'FILE' line 7: Layer 'ground', chunk at (-16, 0): tile data holds 3 tile ids, but "
            "the chunk is 2 x 2 = 4 cells"},
        ContentCase{
            "ChunkBeyondTheLastCell",
            tmxLayer("<data encoding=\"csv\">\n<chunk x=\"2147483647\" y=\"0\" width=\"2\" height=\"1\">1,1</chunk>"
                     "</data>"),
            "ERROR: Map file 'FILE' line 7: Layer 'ground', chunk at (2147483647, 0) reaches beyond the largest "
            "cell number"},
        ContentCase{"GidInNoTileSet", tmxLayer("<data encoding=\"csv\">1,9,0,0,0,0,0,0,0,0,0,0</data>"),
                    "ERROR: Layer 'ground': cell (1, 0) holds tile id 9, which belongs to no tile set "
                    "(tile set 'terrain' starts at 1 and has 8 tiles)"},
        ContentCase{"MissingTileSetFile",
                    "<map width=\"4\" height=\"3\" tilewidth=\"16\" tileheight=\"16\">\n"
                    " <tileset firstgid=\"1\" source=\"nowhere.tsx\"/>\n</map>",
                    "ERROR: Tile set file not found: DIR/nowhere.tsx"},
        ContentCase{"EmbeddedTileSetWithoutTileWidth",
                    "<map width=\"4\" height=\"3\" tilewidth=\"16\" tileheight=\"16\">\n"
                    " <tileset firstgid=\"1\" name=\"t\" tileheight=\"8\">\n  <image source=\"t.png\"/>\n"
                    " </tileset>\n</map>",
                    "ERROR: Map file 'FILE' line 2: <tileset> \"tilewidth\" must be a whole number above 0"},
        ContentCase{"ImageStoredInsideTheMap",
                    "<map width=\"4\" height=\"3\" tilewidth=\"16\" tileheight=\"16\">\n"
                    " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\">\n"
                    "  <image format=\"png\" width=\"16\" height=\"16\"><data encoding=\"base64\">iVBORw0KGgo=</data>"
                    "</image>\n </tileset>\n</map>",
                    "ERROR: Map file 'FILE' line 3: <image> has no \"source\"; images stored inside the map are not "
                    "supported"},
        ContentCase{"TileSetWithoutFirstGid",
                    "<map width=\"4\" height=\"3\" tilewidth=\"16\" tileheight=\"16\">\n"
                    " <tileset source=\"t.tsx\"/>\n</map>",
                    "ERROR: Map file 'FILE' line 2: <tileset> \"firstgid\" must be a tile id from 1 up"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
