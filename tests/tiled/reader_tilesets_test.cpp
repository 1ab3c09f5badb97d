// Tile sets in every form the editor has written them: XML (TSX) files under any name, the old
// JSON "tiles" object keyed by tile id, and image-collection tiles that show part of an image.
#include "reader_support.hpp"
#include "support/errors.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

using tiled_test::expectRect;
using tiled_test::fixture;
using tiled_test::mapText;
using testing_support::thrownMessage;

// The text of a map of the fixtures folder whose only tile set is the external file `source`.
std::string mapTextWithTilesetFile(const std::string& source, const std::string& layers = "") {
    // The set starts at gid 1, so tile id n of the file is gid n + 1 in any layer passed in. The
    // name is spliced into the JSON unescaped, so it must hold no quote or backslash.
    return mapText(layers, R"({"firstgid":1,"source":")" + source + R"("})");
}

// That map, read.
tiled_test::Read mapWithTilesetFile(const std::string& source, const std::string& layers = "") {
    // The fixtures folder is the base directory, so "tsx/grid.tsx" is looked up under it. A
    // ReadError comes back inside the Read, so callers check ok() before they look at the map.
    return tiled_test::readText(mapTextWithTilesetFile(source, layers), fixture(""));
}

// One tile set file for the XML grid test. The name becomes part of the test's name, so it must be
// unique in the suite and hold only letters, digits and underscores.
struct GridFile {
    const char* name;
    const char* source;
    // GoogleTest finds this by argument-dependent lookup and prints the name; without it, it would
    // dump the bytes of the struct, pointers included, in messages and listings.
    friend void PrintTo(const GridFile& c, std::ostream* os) { *os << c.name; }
};

class XmlGridTileset : public testing::TestWithParam<GridFile> {};

// Every form gives the terrain grid of the JSON twin: the old form works out its tile count,
// columns and image size from the image, as the editor does.
TEST_P(XmlGridTileset, IsCutLikeItsJsonTwin) {
    // The data runs row by row, four gids to a row: 1 2 _ 3, then _ 4 5 _, then 6 _ _ 8, where 0
    // is an empty cell. The layer is there for the cell check at the end.
    const auto fromXml =
        mapWithTilesetFile(GetParam().source, tiled_test::groundLayer(R"("data":[1,2,0,3, 0,4,5,0, 6,0,0,8])"));
    // The twin needs no layer, since just its tile set is compared.
    const auto fromJson = mapWithTilesetFile("tilesets/terrain.tsj");
    ASSERT_TRUE(fromXml.ok()) << fromXml.error()->what();
    const tiled::Tileset& xml = *fromXml->tilesets()[0];
    const tiled::Tileset& json = *fromJson->tilesets()[0];
    EXPECT_EQ(xml.name(), "terrain");
    // The path is the set file's folder joined with the image path written in the file. The ".."
    // is kept as it is, not folded away, so the comparison expects it literally.
    EXPECT_EQ(xml.imagePath(), "tsx/../terrain.png") << "the image as the map sees it, from the file's folder";
    EXPECT_EQ(xml.imageSize().x, 73);
    EXPECT_EQ(xml.imageSize().y, 37);
    EXPECT_EQ(xml.tileSize().x, 16);
    EXPECT_EQ(xml.tileSize().y, 16);
    EXPECT_EQ(xml.margin(), 1);
    EXPECT_EQ(xml.spacing(), 2);
    // For the form that leaves the counts out, they follow from the 73 x 37 image: (73 - 2 * 1 +
    // 2) / (16 + 2) gives 4 columns and (37 - 2 * 1 + 2) / 18 gives 2 rows, so 8 tiles. The odd
    // pixel at the right and bottom is left over.
    EXPECT_EQ(xml.columns(), 4);
    EXPECT_EQ(xml.tileCount(), 8);
    // This stops the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(xml.tiles().size(), json.tiles().size());
    for (std::size_t i = 0; i < xml.tiles().size(); ++i) {
        // expectRect reports its own source lines, so without the trace a failure would not tell
        // which tile is off.
        SCOPED_TRACE(i);
        EXPECT_EQ(xml.tiles()[i].id(), json.tiles()[i].id());
        expectRect(xml.tiles()[i].drawingRect(), json.tiles()[i].drawingRect());
    }
    // The reader hands out cells column by column, each from top to bottom, and the comparison
    // depends on that order: column 0 gives gid 1 in row 0 and gid 6 in row 2 before column 1
    // begins. The five empty cells do not appear.
    const std::vector<tiled_test::Cell> cells = {{0, 0, 1}, {0, 2, 6}, {1, 0, 2}, {1, 1, 4},
                                                 {2, 1, 5}, {3, 0, 3}, {3, 2, 8}};
    EXPECT_EQ(tiled_test::cellsOf(fromXml->layers()[0]), cells);
}

// The three files share one set of expectations. The last one states neither counts nor image
// size, so it passes only while terrain.png itself can be read and measures 73 x 37.
INSTANTIATE_TEST_SUITE_P(Files, XmlGridTileset,
                         testing::Values(GridFile{"Tsx", "tsx/grid.tsx"},
                                         GridFile{"XmlExtension", "tsx/grid-saved-as.xml"},
                                         GridFile{"OldFormWithoutCountsOrImageSize", "tsx/old.tsx"}),
                         [](const auto& info) { return info.param.name; });

// These values belong to grid.tsx alone and are not compared with the JSON twin, so changing that
// file means changing the numbers here too.
TEST(XmlTileset, GridCarriesTransparentColourOffsetAndAnimations) {
    const auto map = mapWithTilesetFile("tsx/grid.tsx");
    ASSERT_TRUE(map.ok()) << map.error()->what();
    const tiled::Tileset& terrain = *map->tilesets()[0];
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ(terrain.transparentColor(), (tiled::Rgb{255, 0, 255}));
    EXPECT_EQ(terrain.tileOffset().x, -4);
    EXPECT_EQ(terrain.tileOffset().y, 2);
    // The reference points into the map, which stays alive to the end of the test.
    const auto& frames = terrain.tile(5)->animation();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].tileId, 5u);
    EXPECT_EQ(frames[0].durationMs, 100);
    EXPECT_EQ(frames[1].tileId, 7u);
    EXPECT_EQ(frames[1].durationMs, 250);
    // A <tile> element may carry other things than frames; its animation is then an empty list.
    EXPECT_TRUE(terrain.tile(2)->animation().empty()) << "a tile with properties only";
}

// A collection has no image of its own and no grid: each tile brings its image, and its drawing
// rectangle may differ from the set's tile size. Here that size is 64 x 96 while the tiles are 16
// x 16, 73 x 37 and 20 x 30.
TEST(XmlTileset, CollectionTilesShowTheirImagesOrPartsOfThem) {
    const auto map = mapWithTilesetFile("tsx/collection.tsx");
    ASSERT_TRUE(map.ok()) << map.error()->what();
    const tiled::Tileset& props = *map->tilesets()[0];
    EXPECT_EQ(props.name(), "props");
    EXPECT_TRUE(props.imagePath().empty());
    EXPECT_EQ(props.tileSize().x, 64);
    EXPECT_EQ(props.tileSize().y, 96);
    // The ids are 0, 2 and 4, so a position in tiles() is not a tile id: tiles()[1] is tile 2. The
    // checks below go by position.
    ASSERT_EQ(props.tiles().size(), 3u);
    EXPECT_EQ(props.tiles()[0].id(), 0u) << "tiles in id order";
    EXPECT_EQ(props.tiles()[0].image(), "tsx/../terrain.png");
    // This tile shows a part of the terrain image, the second cell of its grid: x is margin 1 +
    // (16 + 2) = 19, y is the margin.
    expectRect(props.tiles()[0].drawingRect(), {19, 1, 16, 16});
    EXPECT_EQ(props.tiles()[1].id(), 2u);
    expectRect(props.tiles()[1].drawingRect(), {0, 0, 73, 37});  // the size read from the image file
    ASSERT_EQ(props.tiles()[1].animation().size(), 1u);
    EXPECT_EQ(props.tiles()[1].animation()[0].durationMs, 40);
    EXPECT_EQ(props.tiles()[2].id(), 4u);
    EXPECT_EQ(props.tiles()[2].image(), "tsx/props/barrel.png");
    expectRect(props.tiles()[2].drawingRect(), {0, 0, 20, 30});
}

// Compares whole messages, so a change of wording, of a line number in a fixture or of the way
// paths are joined shows up here.
TEST(XmlTileset, BrokenFilesNameTheFileAndTheLine) {
    // Messages write paths with forward slashes, so the expected text is built from the generic
    // form on every platform.
    const std::string folder = fixture("tsx").generic_string();
    struct Case {
        const char* source;
        std::string error;
    };
    // The cases fail at different depths: text that is not XML, a root element of another kind, an
    // attribute of the wrong type, an image that is absent or embedded, and a frame that is well
    // formed but names a tile outside the set.
    const Case cases[] = {
        {"tsx/broken.tsx",
         "ERROR: Tile set file '" + folder + "/broken.tsx' line 4: not valid XML: Start-end tags mismatch"},
        {"tsx/bad_size.tsx",
         "ERROR: Tile set file '" + folder + "/bad_size.tsx' line 2: <tileset> \"tilewidth\" must be a whole number"},
        {"tsx/old_missing_image.tsx", "ERROR: Tile set file '" + folder +
                                          "/old_missing_image.tsx' line 3 does not give the size of its image, "
                                          "and the image cannot be read for it: " +
                                          folder + "/../nowhere.png: No such file or directory"},
        {"tsx/bad_frame.tsx", "ERROR: Tile set file '" + folder +
                                  "/bad_frame.tsx' line 13: the animation frame shows tile 9, which the set lacks"},
        {"tmx/cells_csv.tmx", "ERROR: Tile set file '" + fixture("tmx/cells_csv.tmx").generic_string() +
                                  "' line 2: the file holds <map>, not a <tileset>"},
        {"tsx/image_inside.tsx", "ERROR: Tile set file '" + folder +
                                     "/image_inside.tsx' line 3: <image> has no \"source\"; images stored inside "
                                     "the tile set file are not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // parseText is called directly, because mapWithTilesetFile would catch the ReadError and
        // leave thrownMessage nothing to see.
        EXPECT_EQ(thrownMessage<std::runtime_error>(
                      [&] { (void)tiled::parseText(mapTextWithTilesetFile(c.source), fixture("")); }),
                  c.error);
    }
}

// Where the tile set's text ends up: in a file of its own that a JSON map names, inside a TMX map,
// or inside a JSON map.
enum class SetIn { TsxFile, TmxMap, JsonMap };

// The set's text is used unchanged in the place that `where` picks, so it has to be XML for
// TsxFile and TmxMap and JSON for JsonMap.
struct UnnumberedTileCase {
    const char* name;
    SetIn where;
    std::string tileset;  ///< a set whose first tile names no id, as XML or as a JSON tile set
    friend void PrintTo(const UnnumberedTileCase& c, std::ostream* os) { *os << c.name; }
};

class UnnumberedTile : public testing::TestWithParam<UnnumberedTileCase> {};

// A tile that gives no "id" describes tile 0, as the editor reads it; hand-edited files have them.
TEST_P(UnnumberedTile, IsTileZero) {
    const UnnumberedTileCase& c = GetParam();
    const testing_support::ScratchDirectory folder("pipwick-unnumbered-tile");
    const std::filesystem::path file = folder.path() / (c.where == SetIn::TsxFile ? "set.tsx" : "map.tmx");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the read below opens the file. The TMX case wraps the set in a minimal 1 x 1 map without
    // layers.
    std::ofstream(file) << (c.where == SetIn::TmxMap ? "<map width=\"1\" height=\"1\" tilewidth=\"16\" "
                                                       "tileheight=\"16\">\n" +
                                                           c.tileset + "</map>\n"
                                                     : c.tileset);
    // The TMX map is read from its file. The other two go through a JSON map text, which either
    // names set.tsx, found through the scratch folder as base directory, or holds the set itself.
    const auto map = c.where == SetIn::TmxMap ? tiled_test::read(file)
                     : c.where == SetIn::TsxFile
                         ? tiled_test::readText(mapText("", R"({"firstgid":1,"source":"set.tsx"})"), folder.path())
                         : tiled_test::readText(mapText("", c.tileset), folder.path());
    ASSERT_TRUE(map.ok()) << map.error()->what();
    const tiled::Tileset& set = *map->tilesets().at(0);
    // The first frame differs between the forms, 3 in the grids and 2 in the collections, so the
    // checks use what they share: two frames, the second showing tile 4.
    ASSERT_EQ(set.tile(0)->animation().size(), 2u) << "the unnumbered tile's frames";
    EXPECT_EQ(set.tile(0)->animation()[1].tileId, 4u);
    // Tile 2 has one frame in every form, which shows that the unnumbered tile's frames did not
    // land on its neighbour.
    EXPECT_EQ(set.tile(2)->animation().size(), 1u) << "a numbered tile beside it";
}

// The root element carries "firstgid" so that the same text also serves inside a TMX map. Frames
// 3, 4 and 1 lie within the 8 tiles, as they must: a frame showing a tile the set lacks is
// refused.
const std::string kXmlGridWithUnnumberedTile =
    R"(<tileset firstgid="1" name="t" tilewidth="16" tileheight="16" tilecount="8" columns="4">
 <image source="terrain.png" width="73" height="37"/>
 <tile><animation><frame tileid="3" duration="10"/><frame tileid="4" duration="10"/></animation></tile>
 <tile id="2"><animation><frame tileid="1" duration="10"/></animation></tile>
</tileset>
)";

// The same in a collection of images, whose tiles are 0 (unnumbered), 2 and 4.
const std::string kXmlCollectionWithUnnumberedTile =
    R"(<tileset firstgid="1" name="c" tilewidth="16" tileheight="16" tilecount="3" columns="0">
 <tile><image source="a.png" width="16" height="16"/>
  <animation><frame tileid="2" duration="10"/><frame tileid="4" duration="10"/></animation></tile>
 <tile id="2"><image source="b.png" width="16" height="16"/><animation><frame tileid="0" duration="10"/></animation>
 </tile>
 <tile id="4"><image source="c.png" width="16" height="16"/></tile>
</tileset>
)";

// Every image here states its width and height, since the scratch folder holds no image files to
// measure. The JsonMap case drops the closing brace of kTerrainTileset, appends a "tiles" member
// and closes the object again.
INSTANTIATE_TEST_SUITE_P(
    Forms, UnnumberedTile,
    testing::Values(UnnumberedTileCase{"TsxFile", SetIn::TsxFile, kXmlGridWithUnnumberedTile},
                    UnnumberedTileCase{"TmxMap", SetIn::TmxMap, kXmlGridWithUnnumberedTile},
                    UnnumberedTileCase{"TsxCollection", SetIn::TsxFile, kXmlCollectionWithUnnumberedTile},
                    UnnumberedTileCase{"JsonCollection", SetIn::JsonMap,
                                       R"({"firstgid":1,"name":"c","tilewidth":16,"tileheight":16,"tiles":[)"
                                       R"({"image":"a.png","imagewidth":16,"imageheight":16,"animation":[)"
                                       R"({"tileid":2,"duration":10},{"tileid":4,"duration":10}]},)"
                                       R"({"id":2,"image":"b.png","imagewidth":16,"imageheight":16,)"
                                       R"("animation":[{"tileid":0,"duration":10}]},)"
                                       R"({"id":4,"image":"c.png","imagewidth":16,"imageheight":16}]})"},
                    UnnumberedTileCase{"JsonMap", SetIn::JsonMap,
                                       tiled_test::kTerrainTileset.substr(0, tiled_test::kTerrainTileset.size() - 1) +
                                           R"(,"tiles":[{"animation":[{"tileid":3,"duration":10},)"
                                           R"({"tileid":4,"duration":10}]},)"
                                           R"({"id":2,"animation":[{"tileid":1,"duration":10}]}]})"}),
    [](const auto& info) { return info.param.name; });

TEST(XmlTileset, AFileInUtf16SaysSo) {
    const testing_support::ScratchDirectory folder("pipwick-utf16-tile-set");
    // Binary mode, so that the bytes that get widened are exactly those of the fixture.
    std::ifstream grid(fixture("tsx/grid.tsx"), std::ios::binary);
    // Binary again: a text-mode stream on Windows would put a single CR byte before each LF byte
    // and shift the 16-bit units after it. The arguments ask for 2 bytes a character, low byte
    // first, after a mark, so the file begins FF FE 3C 00 if the fixture begins with "<".
    std::ofstream(folder.path() / "set.tsx", std::ios::binary)
        << tiled_test::widened({std::istreambuf_iterator<char>(grid), std::istreambuf_iterator<char>()}, 2, true, true);
    const auto map = tiled_test::readText(mapText("", R"({"firstgid":1,"source":"set.tsx"})"), folder.path());
    // failureText is empty when the read gave a map, so an unexpected success fails here without
    // an ok() check.
    EXPECT_EQ(tiled_test::failureText(map), "ERROR: Tile set file " + (folder.path() / "set.tsx").generic_string() +
                                                " is UTF-16 (little-endian) text, and tile sets are read as UTF-8, "
                                                "as the editor saves them");
}

// The text holds two whole tile sets separated by a comma, a grid and then a collection. mapText
// puts it between the brackets of "tilesets", so the map gets both.
struct JsonForm {
    const char* name;
    std::string tileset;
    friend void PrintTo(const JsonForm& c, std::ostream* os) { *os << c.name; }
};

class JsonTilesForms : public testing::TestWithParam<JsonForm> {};

// Before editor 1.2 "tiles" was an object keyed by tile id; both forms describe the same tiles.
TEST_P(JsonTilesForms, DescribeTheSameTiles) {
    // The base directory is empty: both sets are inline and state their image sizes, so no file
    // has to be found.
    const auto map = tiled_test::readText(mapText("", GetParam().tileset), {});
    ASSERT_TRUE(map.ok()) << map.error()->what();
    const tiled::Tileset& grid = *map->tilesets()[0];
    // A tile of a grid set can name an image of its own beside the set's.
    EXPECT_EQ(grid.tile(2)->image(), "special.png");
    ASSERT_EQ(grid.tile(5)->animation().size(), 2u);
    EXPECT_EQ(grid.tile(5)->animation()[1].tileId, 7u);
    EXPECT_EQ(grid.tile(5)->animation()[1].durationMs, 250);
    const tiled::Tileset& props = *map->tilesets()[1];
    ASSERT_EQ(props.tiles().size(), 2u);
    // Both forms list tile 4 before tile 0, so this also checks that the reader puts tiles in id
    // order.
    EXPECT_EQ(props.tiles()[0].id(), 0u);
    expectRect(props.tiles()[0].drawingRect(), {0, 0, 64, 96});
    EXPECT_EQ(props.tiles()[1].id(), 4u);
    EXPECT_EQ(props.tiles()[1].image(), "props/barrel.png");
}

// Ends just before the value of "tiles", so whoever appends to it supplies that value and the
// brace that closes the set.
const std::string kGridHead =
    R"({"firstgid":1,"name":"terrain","image":"terrain.png","imagewidth":73,"imageheight":37,)"
    R"("margin":1,"spacing":2,"columns":4,"tilecount":8,"tilewidth":16,"tileheight":16,"tiles":)";
// With no "image" this set is a collection. Its gids start at 20, clear of the grid's 1 to 8.
const std::string kPropsHead = R"({"firstgid":20,"name":"props","tilewidth":64,"tileheight":96,"tiles":)";
// A bare member without braces, so that it fits both an array entry, after "id", and an entry of
// the keyed object.
const std::string kAnimation = R"("animation":[{"tileid":5,"duration":100},{"tileid":7,"duration":250}])";

// The two texts differ only in where the id stands: in an "id" member of the array entry, or as
// the key of the object entry, which then has no "id".
INSTANTIATE_TEST_SUITE_P(
    Forms, JsonTilesForms,
    testing::Values(
        JsonForm{"Array", kGridHead + R"([{"id":5,)" + kAnimation + R"(},{"id":2,"image":"special.png"}]},)" +
                              kPropsHead +
                              R"([{"id":4,"image":"props/barrel.png","imagewidth":20,"imageheight":30},)"
                              R"({"id":0,"image":"tree.png","imagewidth":64,"imageheight":96}]})"},
        JsonForm{"ObjectKeyedById", kGridHead + R"({"5":{)" + kAnimation + R"(},"2":{"image":"special.png"}}},)" +
                                        kPropsHead +
                                        R"({"4":{"image":"props/barrel.png","imagewidth":20,"imageheight":30},)"
                                        R"("0":{"image":"tree.png","imagewidth":64,"imageheight":96}}})"}),
    [](const auto& info) { return info.param.name; });

TEST(JsonTileset, CollectionTileShowsItsSubRectangle) {
    // Both tiles use the same 1024 x 512 sheet. The first one's rectangle ends at x 521 + 160 =
    // 681 and y 114 + 208 = 322, inside the sheet; the set's tile size of 16 x 16 plays no part in
    // either rectangle.
    const auto map =
        tiled_test::readText(mapText("", R"({"firstgid":1,"name":"parts","tilewidth":16,"tileheight":16,"tiles":[)"
                                         R"({"id":0,"image":"sheet.png","imagewidth":1024,"imageheight":512,)"
                                         R"("x":521,"y":114,"width":160,"height":208},)"
                                         R"({"id":1,"image":"sheet.png","imagewidth":1024,"imageheight":512}]})"),
                             {});
    ASSERT_TRUE(map.ok()) << map.error()->what();
    expectRect(map->tilesets()[0]->tiles()[0].drawingRect(), {521, 114, 160, 208});
    expectRect(map->tilesets()[0]->tiles()[1].drawingRect(), {0, 0, 1024, 512});  // no rectangle: the whole image
}

TEST(JsonTileset, TilesOfAnotherKindAreRefused) {
    // The appended "7}" makes "tiles" a number, which is neither of the two accepted forms.
    EXPECT_EQ(thrownMessage<std::runtime_error>([] { (void)tiled::parseText(mapText("", kGridHead + "7}"), {}); }),
              "ERROR: Tile set 'terrain': \"tiles\" must be an array, or an object keyed by tile id");
    // The key "x" is no number, so it names none of the tiles 0 to 7. The message speaks of "id"
    // because in this form the key stands for it.
    EXPECT_EQ(
        thrownMessage<std::runtime_error>([] { (void)tiled::parseText(mapText("", kGridHead + R"({"x":{}}})"), {}); }),
        "ERROR: Tile set 'terrain' describes a tile whose \"id\" is not one of its 8 tiles");
}

// A tile id has the 28 bits below a gid's flip flags, so 0x0FFFFFFF is the largest a set may
// name, as a tile or as an animation frame, and JSON and XML sets draw the line in one place.
constexpr long long kLargestTileId = 0x0FFFFFFF;

enum class SetFile { Json, Tsx };

// One set to write and read. The ids are signed 64-bit numbers, which leaves room for values past
// the limit; the checks narrow them to 32 bits only for sets that were read.
struct TileIdCase {
    const char* name;
    SetFile file;
    long long tileId;
    long long frameTileId;
    std::string refusal;  ///< the error's text after the file's own place; empty when the set is read
    friend void PrintTo(const TileIdCase& c, std::ostream* os) { *os << c.name; }
};

// A collection set of one tile showing a 16 x 16 image, animated by one frame.
std::string collectionText(const TileIdCase& c) {
    // JSON has no hexadecimal numbers, so the ids are written in decimal: 0x0FFFFFFF becomes
    // 268435455.
    const std::string id = std::to_string(c.tileId), frame = std::to_string(c.frameTileId);
    if (c.file == SetFile::Json) {
        return R"({"name":"far","tilewidth":16,"tileheight":16,"tiles":[{"id":)" + id +
               R"(,"image":"a.png","imagewidth":16,"imageheight":16,"animation":[{"tileid":)" + frame +
               R"(,"duration":10}]}]})";
    }
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<tileset name="far" tilewidth="16" tileheight="16" tilecount="1" columns="0">
 <tile id=")" +
           id + R"(">
  <image width="16" height="16" source="a.png"/>
  <animation>
   <frame tileid=")" +
           frame + R"(" duration="10"/>
  </animation>
 </tile>
</tileset>
)";
}

class TileIdLimit : public testing::TestWithParam<TileIdCase> {};

TEST_P(TileIdLimit, EndsWhereTheFlipFlagsBegin) {
    const TileIdCase& c = GetParam();
    const testing_support::ScratchDirectory folder("pipwick-tile-id-limit");
    const std::string fileName = c.file == SetFile::Json ? "far.tsj" : "far.tsx";
    // The temporary stream closes the file at the end of this statement, before either branch
    // reads it.
    std::ofstream(folder.path() / fileName) << collectionText(c);
    const std::string map = mapText("", R"({"firstgid":1,"source":")" + fileName + R"("})");
    // An empty refusal means that the set must be read; otherwise the whole message is compared
    // and the test ends in this branch.
    if (!c.refusal.empty()) {
        // A JSON error is placed by set and tile, an XML one by file and line. The JSON prefix
        // stops after "tile" because a refused id leaves no tile to name, while a refused frame
        // goes on with " 0 animation frame".
        const std::string place = c.file == SetFile::Json
                                      ? "ERROR: Tile set 'far' tile"
                                      : "ERROR: Tile set file '" + (folder.path() / fileName).generic_string() + "'";
        EXPECT_EQ(thrownMessage<std::runtime_error>([&] { (void)tiled::parseText(map, folder.path()); }),
                  place + c.refusal);
        return;
    }
    const auto read = tiled_test::readText(map, folder.path());
    ASSERT_TRUE(read.ok()) << read.error()->what();
    // at(0) is a position, not an id: the set's single tile comes first even when its id is
    // 268435455.
    const tiled::Tile& tile = read->tilesets()[0]->tiles().at(0);
    EXPECT_EQ(tile.id(), std::uint32_t(c.tileId));
    ASSERT_EQ(tile.animation().size(), 1u);
    EXPECT_EQ(tile.animation()[0].tileId, std::uint32_t(c.frameTileId));
}

// Both formats get the same three cases: the limit itself, a tile id one above it, and a frame id
// one above it. At the limit the frame shows its own tile, so it stays within the set. Where the
// tile id is too large, the frame's 0 names no tile of the set either, so the expected message
// also fixes that the id is refused first.
INSTANTIATE_TEST_SUITE_P(
    Boundary, TileIdLimit,
    testing::Values(TileIdCase{"JsonLargestIdIsRead", SetFile::Json, kLargestTileId, kLargestTileId, ""},
                    TileIdCase{"JsonTileIdAboveIsRefused", SetFile::Json, kLargestTileId + 1, 0,
                               ": \"id\" must be a tile id, 0 or more"},
                    TileIdCase{"JsonFrameTileIdAboveIsRefused", SetFile::Json, 0, kLargestTileId + 1,
                               " 0 animation frame: \"tileid\" must be a tile id, 0 or more"},
                    TileIdCase{"TsxLargestIdIsRead", SetFile::Tsx, kLargestTileId, kLargestTileId, ""},
                    TileIdCase{"TsxTileIdAboveIsRefused", SetFile::Tsx, kLargestTileId + 1, 0,
                               " line 3: <tile> \"id\" must be a tile id, 0 or more"},
                    TileIdCase{"TsxFrameTileIdAboveIsRefused", SetFile::Tsx, 0, kLargestTileId + 1,
                               " line 6: <frame> \"tileid\" must be a tile id, 0 or more"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
