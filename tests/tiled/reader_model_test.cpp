// The map model the game draws from: map members, layers of every kind, and tile sets with the
// drawing rectangles of their tiles.
#include "reader_support.hpp"

#include <gtest/gtest.h>

namespace {

using tiled::LayerType;
using tiled_test::expectRect;
using tiled_test::fixture;

TEST(MapModel, LayersOfEveryKindWithOffsetsParallaxAndGroups) {
    const auto map = tiled_test::read(fixture("layers.tmj"));
    ASSERT_TRUE(map.ok()) << map.error()->what();
    EXPECT_EQ(map->size().x, 2);
    EXPECT_EQ(map->size().y, 2);
    EXPECT_EQ(map->tileSize().x, 32);
    EXPECT_EQ(map->tileSize().y, 16);
    EXPECT_FALSE(map->isInfinite());
    EXPECT_FLOAT_EQ(map->parallaxOrigin().x, 120.0f);
    EXPECT_FLOAT_EQ(map->parallaxOrigin().y, -40.5f);

    const auto& layers = map->layers();
    ASSERT_EQ(layers.size(), 4u);
    const auto& sky = layers[0];
    EXPECT_EQ(sky.type(), LayerType::ImageLayer);
    EXPECT_EQ(sky.name(), "sky");
    EXPECT_EQ(sky.image(), "sky.png");
    EXPECT_FLOAT_EQ(sky.offset().x, 3.0f);
    EXPECT_FLOAT_EQ(sky.offset().y, -4.5f);
    EXPECT_FLOAT_EQ(sky.parallax().x, 0.25f);
    // A parallax of 0 stays 0; only an absent one becomes 1, as the group below shows.
    EXPECT_FLOAT_EQ(sky.parallax().y, 0.0f);
    EXPECT_TRUE(sky.hasRepeatX());
    EXPECT_FALSE(sky.hasRepeatY());

    const auto& scenery = layers[1];
    EXPECT_EQ(scenery.type(), LayerType::Group);
    EXPECT_FLOAT_EQ(scenery.offset().x, 10.0f);
    EXPECT_FLOAT_EQ(scenery.parallax().x, 0.5f);
    EXPECT_FLOAT_EQ(scenery.parallax().y, 1.0f) << "absent parallax is 1";
    ASSERT_EQ(scenery.layers().size(), 2u);
    EXPECT_EQ(scenery.layers()[0].image(), "./hills.png") << "image text as written";
    EXPECT_TRUE(scenery.layers()[0].hasRepeatY());
    const auto& inner = scenery.layers()[1];
    EXPECT_EQ(inner.type(), LayerType::Group);
    ASSERT_EQ(inner.layers().size(), 1u);
    // Each Cell is column, row and gid, with empty cells left out. The order is by column and then
    // by row: (0, 1) comes before (1, 0), which a walk along the rows would turn round.
    const std::vector<tiled_test::Cell> ground = {{0, 1, 1}, {1, 0, 1}};
    EXPECT_EQ(tiled_test::cellsOf(inner.layers()[0]), ground);

    EXPECT_EQ(layers[2].type(), LayerType::ObjectGroup);
    // A layer whose type comes out as Undefined does not fail the map: it keeps its place in the
    // list.
    EXPECT_EQ(layers[3].type(), LayerType::Undefined);
    // The number is held as well as the name: Undefined must stay 0 if the enumerators are
    // rearranged.
    EXPECT_EQ(static_cast<unsigned>(layers[3].type()), 0u);
}

// Object layers and image layers without an image, at the top and inside groups, around a tile layer.
const std::string kUndrawableLayers = tiled_test::mapText(
    R"({"id":3,"name":"spawns","type":"objectgroup","objects":[]},)"
    R"({"id":4,"name":"outer","type":"group","layers":[)"
    R"(  {"id":5,"name":"inner","type":"group","layers":[{"id":6,"name":"blank","type":"imagelayer","image":""}]},)"
    R"(  {"id":7,"name":"sky","type":"imagelayer","image":"sky.png"},)"
    R"(  {"id":8,"name":"triggers","type":"objectgroup"}]},)" +
    tiled_test::groundLayer(R"("id":9,"data":[1,0,0,0, 0,0,0,0, 0,0,0,0])"));

TEST(MapModel, UndrawableLayersStayInPlaceUnlessSkipped) {
    const auto kept = tiled_test::readText(kUndrawableLayers, {});
    ASSERT_TRUE(kept.ok()) << kept.error()->what();
    ASSERT_EQ(kept->layers().size(), 3u);
    EXPECT_EQ(kept->layers()[0].type(), LayerType::ObjectGroup);
    EXPECT_EQ(kept->layers()[0].id(), 3);
    EXPECT_EQ(kept->layers()[1].layers().size(), 3u);
    EXPECT_TRUE(kept->skippedLayers().empty());

    // Options not named here keep their defaults. Without spawns at the top, the ground layer
    // moves from index 2 to index 1, so an index into layers() from one way of reading does not
    // fit the other.
    const auto skipping = tiled_test::readText(kUndrawableLayers, {}, {.skipUndrawable = true});
    ASSERT_TRUE(skipping.ok()) << skipping.error()->what();
    const auto& layers = skipping->layers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].name(), "outer");
    ASSERT_EQ(layers[0].layers().size(), 2u);
    EXPECT_TRUE(layers[0].layers()[0].layers().empty()) << "the inner group stays, empty";
    EXPECT_EQ(layers[0].layers()[1].name(), "sky");
    EXPECT_EQ(tiled_test::cellsOf(layers[1]), (std::vector<tiled_test::Cell>{{0, 0, 1}}));

    struct Skipped {
        LayerType type;
        std::string name;
        int id;
        // Names from the outermost group to the innermost; empty for a layer at the top of the
        // map.
        std::vector<std::string> groups;
    };
    // The list follows the document, depth first: blank, inside outer and inner, comes before
    // triggers, which is a later child of outer.
    const std::vector<Skipped> expected = {{LayerType::ObjectGroup, "spawns", 3, {}},
                                           {LayerType::ImageLayer, "blank", 6, {"outer", "inner"}},
                                           {LayerType::ObjectGroup, "triggers", 8, {"outer"}}};
    ASSERT_EQ(skipping->skippedLayers().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const tiled::SkippedLayer& got = skipping->skippedLayers()[i];
        EXPECT_EQ(got.type, expected[i].type) << i;
        EXPECT_EQ(got.name, expected[i].name) << i;
        EXPECT_EQ(got.id, expected[i].id) << i;
        EXPECT_EQ(got.groups, expected[i].groups) << i;
    }
}

// Each cell keeps its gid's flip flags beside its tile, in a grid layer and in chunks alike, so
// that the checker can draw it as the editor does; the tile is the one without the flags.
TEST(MapModel, CellsKeepTheirFlipFlags) {
    // A gid holds its flags in the top bits and the tile in the rest. 2147483649 is 0x80000001,
    // flipped horizontally, and 4026531844 is 0xF0000004, with the four top bits set; less the
    // flags and the set's first gid of 1 they are tiles 0 and 3. The fifth value, a plain 1,
    // starts the second row.
    const std::string grid =
        tiled_test::groundLayer(R"("data":[2147483649,1073741826,536870915,4026531844,1,0,0,0,0,0,0,0])");
    // 2684354561 is 0xA0000001, that is 0x80000000 and 0x20000000 together: two flags on tile 0.
    const std::string chunks = R"({"name":"ground","type":"tilelayer","chunks":[{"x":0,"y":0,"width":2,"height":1,)"
                               R"("data":[2684354561,2]}]})";
    struct Cell {
        int column, tileId;
        std::uint32_t flips;
    };
    // The expected cells stand in the order of tileObjects(), which finishes a column before the
    // next, so the plain cell of the second row comes second and not fifth.
    const std::vector<std::pair<std::string, std::vector<Cell>>> cases = {
        {tiled_test::mapText(grid),
         {{0, 0, tiled::kFlippedHorizontally},
          {0, 0, 0},  // the second row's first cell, column-major
          {1, 1, tiled::kFlippedVertically},
          {2, 2, tiled::kFlippedDiagonally},
          {3, 3, tiled::kCellFlags}}},
        {R"({"width":4,"height":3,"tilewidth":16,"tileheight":16,"infinite":true,"layers":[)" + chunks +
             R"(],"tilesets":[)" + tiled_test::kTerrainTileset + "]}",
         {{0, 0, tiled::kFlippedHorizontally | tiled::kFlippedDiagonally}, {1, 1, 0}}},
    };
    for (const auto& [text, expected] : cases) {
        const auto map = tiled_test::readText(text, {});
        const auto& cells = map->layers().at(0).tileObjects();
        std::vector<Cell> seen;
        for (const tiled::TileObject& cell : cells) {
            seen.push_back({cell.column(), int(cell.tile().id()), cell.flips()});
        }
        ASSERT_EQ(seen.size(), expected.size()) << text;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].column, expected[i].column) << i;
            EXPECT_EQ(seen[i].tileId, expected[i].tileId) << i;
            EXPECT_EQ(seen[i].flips, expected[i].flips) << i;
        }
        // A cell counts once however many flags it has: the grid's 0xF0000004 adds one, which
        // makes 4 of its 5 cells. The chunk case is told by its two expected cells, so a new case
        // in the table has to fit this choice.
        EXPECT_EQ(map->layers().at(0).flippedCells(), std::size_t(expected.size() == 2 ? 1 : 4));
    }
}

TEST(MapModel, AbsentParallaxOriginIsZero) {
    const auto map = tiled_test::readText(tiled_test::mapText(""), {});
    EXPECT_FLOAT_EQ(map->parallaxOrigin().x, 0.0f);
    EXPECT_FLOAT_EQ(map->parallaxOrigin().y, 0.0f);
}

TEST(Tilesets, GridTilesAreCutWithMarginAndSpacing) {
    const auto map = tiled_test::read(fixture("data_csv.tmj"));
    const auto& terrain = *map->tilesets()[0];
    EXPECT_EQ(terrain.name(), "terrain");
    EXPECT_EQ(terrain.imagePath(), "terrain.png");
    EXPECT_EQ(terrain.imageSize().x, 73);
    EXPECT_EQ(terrain.margin(), 1);
    EXPECT_EQ(terrain.spacing(), 2);
    EXPECT_EQ(terrain.columns(), 4);
    ASSERT_EQ(terrain.tiles().size(), 8u);
    // A tile starts at margin + index * (tile size + spacing) on each axis. Tile 3 has x = 1 + 3 *
    // 18 = 55; tile 5, with 4 columns, is column 1 of row 1, so x and y are both 1 + 18 = 19.
    expectRect(terrain.tiles()[0].drawingRect(), {1, 1, 16, 16});
    expectRect(terrain.tiles()[3].drawingRect(), {55, 1, 16, 16});
    expectRect(terrain.tiles()[5].drawingRect(), {19, 19, 16, 16});
    expectRect(terrain.tiles()[7].drawingRect(), {55, 19, 16, 16});
    for (const auto& tile : terrain.tiles()) {
        // Compared by address: a tile refers to the very set that holds it, not to a copy, so the
        // set may not move in memory once its tiles refer to it.
        EXPECT_EQ(&tile.tileset(), &terrain);
        EXPECT_TRUE(tile.image().empty());
    }
    // The flipped cell (2, 1) shows tile 4 at its grid place.
    const auto objects = tiled_test::objectsOf(map->layers()[0]);
    // Tile 4 opens the second row: x = 1 and y = 1 + 18 = 19. The flip leaves the rectangle as it
    // is.
    expectRect(objects[4].drawingRect(), {1, 19, 16, 16});
}

// Both numbers are worked out from the image. Four tiles, three gaps and a margin on both sides
// take 64 + 6 + 2 = 72 of the 73 pixels across; two rows take 32 + 2 + 2 = 36 of the 37 down. The
// pixel left over makes no tile, which gives 4 columns and 8 tiles.
TEST(Tilesets, MissingColumnsAndCountFollowTheImage) {
    const auto map = tiled_test::readText(
        tiled_test::mapText("", R"({"firstgid":1,"name":"t","image":"t.png","imagewidth":73,"imageheight":37,)"
                                R"("margin":1,"spacing":2,"tilewidth":16,"tileheight":16})"),
        {});
    EXPECT_EQ(map->tilesets()[0]->columns(), 4);
    EXPECT_EQ(map->tilesets()[0]->tileCount(), 8);
}

TEST(Tilesets, ImageCollectionTilesCarryTheirOwnImages) {
    const auto map = tiled_test::read(fixture("collection.tmj"));
    ASSERT_TRUE(map.ok()) << map.error()->what();
    const auto& props = *map->tilesets()[0];
    EXPECT_TRUE(props.imagePath().empty());
    ASSERT_EQ(props.tiles().size(), 2u);
    EXPECT_EQ(props.tiles()[0].id(), 0u) << "tiles in id order";
    EXPECT_EQ(props.tiles()[0].image(), "props/barrel.png");
    expectRect(props.tiles()[0].drawingRect(), {0, 0, 20, 30});
    EXPECT_EQ(props.tiles()[1].id(), 3u);
    EXPECT_EQ(props.tiles()[1].image(), "props/tree.png");
    expectRect(props.tiles()[1].drawingRect(), {0, 0, 64, 96});
    // tile() looks up by id and returns the address of the element in tiles(): id 3 is at index 1.
    // An id in the gap between them gives nullptr, so callers must check before they use it.
    EXPECT_EQ(props.tile(3), &props.tiles()[1]);
    EXPECT_EQ(props.tile(1), nullptr);

    const auto objects = tiled_test::objectsOf(map->layers()[0]);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].tile().image(), "props/barrel.png");
    EXPECT_EQ(objects[1].tile().image(), "props/tree.png");
    // A grid tile set keeps a tile's own image as written, but cuts the tile from its grid.
    EXPECT_EQ(&objects[2].tile().tileset(), map->tilesets()[1].get());
    EXPECT_EQ(objects[2].tile().image(), "special.png");
    expectRect(objects[2].drawingRect(), {16, 0, 16, 16});
}

TEST(Tilesets, ExternalJsonTileSetTakesItsFirstGidFromTheMap) {
    const auto map = tiled_test::read(fixture("external_tileset.tmj"));
    ASSERT_TRUE(map.ok()) << map.error()->what();
    ASSERT_EQ(map->tilesets().size(), 2u);
    const auto& terrain = *map->tilesets()[0];
    // The first gid comes from the map's entry, not from the set's file. With 8 tiles from 5 on,
    // this set covers the gids 5 to 12.
    EXPECT_EQ(terrain.firstGid(), 5u);
    EXPECT_EQ(terrain.name(), "terrain");
    EXPECT_EQ(terrain.source(), "tilesets/terrain.tsj");
    EXPECT_TRUE(map->tilesets()[1]->source().empty()) << "an embedded set has no file of its own";
    EXPECT_EQ(terrain.tiles().size(), 8u);
    expectRect(terrain.tiles()[7].drawingRect(), {55, 19, 16, 16});
    // The tile set's file names its image relative to itself; the map sees it from its own folder.
    EXPECT_EQ(terrain.imagePath(), "tilesets/../terrain.png");
    // Gid 12 is 5 + 7, the last tile of terrain. Gid 1 lies below terrain's range, so it belongs
    // to the embedded set, which stands second: the list is not in order of first gids.
    const std::vector<tiled_test::Cell> cells = {{0, 0, 1}, {2, 0, 12}};
    EXPECT_EQ(tiled_test::cellsOf(map->layers()[0]), cells);
    EXPECT_EQ(&tiled_test::objectsOf(map->layers()[0])[1].tile().tileset(), &terrain);
}

// The terrain set with an animated tile 2 (frames 5, 2, 7), a transparent colour and a tile offset.
const std::string kAnimatedTerrain =
    R"({"firstgid":1,"name":"terrain","image":"terrain.png","imagewidth":73,"imageheight":37,)"
    R"("margin":1,"spacing":2,"columns":4,"tilecount":8,"tilewidth":16,"tileheight":16,)"
    R"("transparentcolor":"#ff00c8","tileoffset":{"x":-3,"y":5},)"
    R"("tiles":[{"id":2,"animation":[{"tileid":5,"duration":100},{"tileid":2,"duration":250},)"
    R"({"tileid":7,"duration":0}]}]})";

TEST(Tilesets, AnimationTransparentColourAndTileOffsetAreRead) {
    const auto map = tiled_test::readText(tiled_test::mapText("", kAnimatedTerrain), {});
    const auto& terrain = *map->tilesets()[0];
    ASSERT_TRUE(terrain.transparentColor().has_value());
    EXPECT_EQ(*terrain.transparentColor(), (tiled::Rgb{0xff, 0x00, 0xc8}));
    EXPECT_EQ(terrain.tileOffset().x, -3);
    EXPECT_EQ(terrain.tileOffset().y, 5);
    // Frames keep the order of the file, may show the animated tile itself (2) and keep a duration
    // of 0, so code that steps through them must cope with a frame that takes no time.
    const auto& frames = terrain.tile(2)->animation();
    ASSERT_EQ(frames.size(), 3u);
    const std::vector<std::pair<std::uint32_t, int>> expected = {{5, 100}, {2, 250}, {7, 0}};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].tileId, expected[i].first) << "frame " << i;
        EXPECT_EQ(frames[i].durationMs, expected[i].second) << "frame " << i;
    }
    // Tile 1 has no entry in "tiles" and still exists: the grid makes the tiles, and the entries
    // only add to them.
    EXPECT_TRUE(terrain.tile(1)->animation().empty());
}

TEST(Tilesets, WithoutThemNoColourNoOffsetNoAnimation) {
    const auto map = tiled_test::readText(tiled_test::mapText(""), {});
    const auto& terrain = *map->tilesets()[0];
    EXPECT_FALSE(terrain.transparentColor().has_value());
    EXPECT_EQ(terrain.tileOffset().x, 0);
    EXPECT_EQ(terrain.tileOffset().y, 0);
    for (const auto& tile : terrain.tiles()) {
        EXPECT_TRUE(tile.animation().empty());
    }
}

// The tiles are given as 4 and then 1, and the frame that names tile 4 means its id; the set holds
// only two tiles, so read as an index it would be out of range.
TEST(Tilesets, CollectionTilesAreAnimatedToo) {
    const auto map = tiled_test::readText(
        tiled_test::mapText("", R"({"firstgid":1,"name":"props","tiles":[)"
                                R"({"id":4,"image":"b.png","imagewidth":8,"imageheight":8},)"
                                R"({"id":1,"image":"a.png","imagewidth":8,"imageheight":8,)"
                                R"("animation":[{"tileid":4,"duration":40},{"tileid":1,"duration":60}]}]})"),
        {});
    const auto& frames = map->tilesets()[0]->tile(1)->animation();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].tileId, 4u);
    EXPECT_EQ(frames[1].durationMs, 60);
}

TEST(Layers, ImageLayerTransparentColourTakesRgbOrArgb) {
    const auto map = tiled_test::readText(
        tiled_test::mapText(R"({"name":"a","type":"imagelayer","image":"a.png","transparentcolor":"#0a0b0c"},)"
                            R"({"name":"b","type":"imagelayer","image":"b.png","transparentcolor":"#800a0b0c"},)"
                            R"({"name":"c","type":"imagelayer","image":"c.png"})"),
        {});
    const auto& layers = map->layers();
    // The pairs 0a, 0b and 0c are 10, 11 and 12. An empty optional is unequal to an Rgb, so this
    // comparison also fails when no colour was read.
    EXPECT_EQ(layers[0].transparentColor(), (tiled::Rgb{10, 11, 12}));
    EXPECT_EQ(layers[1].transparentColor(), (tiled::Rgb{10, 11, 12})) << "alpha in front is dropped";
    EXPECT_FALSE(layers[2].transparentColor().has_value());
}

}  // namespace
