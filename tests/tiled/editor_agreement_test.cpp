// The reader against the Tiled editor itself: the editor exports TMX fixtures holding one set of
// cells in each of its layer formats, and the reader must find those cells in every export; and
// each TMX fixture, read directly, must give the same model as its export.
#include "reader_support.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace {

using tiled_test::Cell;

// Cells of the TMX fixtures (written by fixtures/make_fixtures.py), column by column.
const std::vector<Cell> kTmxCells = {{0, 0, 1}, {0, 2, 6}, {1, 0, 2}, {1, 1, 4}, {2, 1, 5}, {3, 0, 3}, {3, 2, 8}};
// Where the infinite fixture moves its top-left cell.
constexpr int kInfiniteShiftX = -2, kInfiniteShiftY = -1;

bool editorInstalled() {
    return std::system("command -v " PIPWICK_TILED_EDITOR " >/dev/null 2>&1") == 0;
}


// Exports `tmx` with the editor, headless, as a JSON map; returns the exported file.
std::filesystem::path exportWithEditor(const std::filesystem::path& tmx, const std::filesystem::path& folder) {
    const auto out = folder / tmx.filename().replace_extension(".tmj");
    const std::string command = "QT_QPA_PLATFORM=offscreen " PIPWICK_TILED_EDITOR " --export-map json '" +
                                tmx.string() + "' '" + out.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

// A TMX fixture and a piece of text that shows its export kept the fixture's layer format.
struct ExportCase {
    const char* name;
    const char* formatMark;
    // ctest lists the case by its name, not by its bytes.
    friend void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }
};

std::string textOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EditorExport : public testing::TestWithParam<ExportCase> {};

TEST_P(EditorExport, ReaderFindsTheSameCells) {
    if (!editorInstalled()) {
        GTEST_SKIP() << "the Tiled editor is not installed";
    }
    const testing_support::ScratchDirectory folder("pipwick-tiled-export");
    const std::string name = GetParam().name;
    const auto exported = exportWithEditor(tiled_test::fixture("tmx/" + name + ".tmx"), folder.path());
    EXPECT_NE(textOf(exported).find(GetParam().formatMark), std::string::npos)
        << "the editor changed the layer format of " << name;
    const auto map = tiled_test::read(exported);
    ASSERT_TRUE(map.ok()) << map.error()->what();
    ASSERT_EQ(map->layers().size(), 1u);

    std::vector<Cell> expected = kTmxCells;
    if (name == "cells_infinite") {
        EXPECT_TRUE(map->isInfinite());
        for (Cell& cell : expected) {
            cell.column += kInfiniteShiftX;
            cell.row += kInfiniteShiftY;
        }
    }
    EXPECT_EQ(tiled_test::cellsOf(map->layers()[0]), expected);
    ASSERT_EQ(map->tilesets().size(), 1u);
    EXPECT_EQ(map->tilesets()[0]->tiles().size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorExport,
                         testing::Values(ExportCase{"cells_csv", R"("data":[1, 2)"},
                                         ExportCase{"cells_base64", R"("compression":"")"},
                                         ExportCase{"cells_base64_zlib", R"("compression":"zlib")"},
                                         ExportCase{"cells_base64_gzip", R"("compression":"gzip")"},
                                         ExportCase{"cells_base64_zstd", R"("compression":"zstd")"},
                                         ExportCase{"cells_infinite", R"("chunks":[)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Everything the game takes from a layer, and its cells.
void describeLayers(std::ostream& out, const std::vector<tiled::Layer>& layers, const std::string& indent) {
    for (const tiled::Layer& layer : layers) {
        out << indent << "layer " << int(layer.type()) << " '" << layer.name() << "' id " << layer.id() << " offset "
            << layer.offset().x << "," << layer.offset().y << " parallax " << layer.parallax().x << ","
            << layer.parallax().y << " image '" << layer.image() << "' repeat " << layer.hasRepeatX()
            << layer.hasRepeatY() << " clear " << layer.transparentColor().has_value() << " visible "
            << layer.isVisible() << " opacity " << layer.opacity() << " tint '" << layer.tintColor() << "' flipped "
            << layer.flippedCells() << "\n"
            << indent << " cells";
        for (const tiled_test::Cell& cell : tiled_test::cellsOf(layer)) out << " " << cell;
        out << "\n";
        describeLayers(out, layer.layers(), indent + "  ");
    }
}

// The whole model of a map as text, so that two maps compare in one assertion that shows where they part.
std::string describeModel(const tiled::Map& map) {
    std::ostringstream out;
    out << "map " << map.size().x << "x" << map.size().y << " tiles " << map.tileSize().x << "x" << map.tileSize().y
        << " infinite " << map.isInfinite() << " parallax origin " << map.parallaxOrigin().x << ","
        << map.parallaxOrigin().y << " background '" << map.backgroundColor() << "'\n";
    for (const auto& set : map.tilesets()) {
        out << "tile set " << set->firstGid() << " '" << set->name() << "' source '" << set->source().generic_string()
            << "' image '" << set->imagePath().generic_string() << "' " << set->imageSize().x << "x"
            << set->imageSize().y << " tile " << set->tileSize().x << "x" << set->tileSize().y << " margin "
            << set->margin() << " spacing " << set->spacing() << " columns " << set->columns() << " offset "
            << set->tileOffset().x << "," << set->tileOffset().y << "\n";
        for (const tiled::Tile& tile : set->tiles()) {
            const tiled::IntRect rect = tile.drawingRect();
            out << " tile " << tile.id() << " '" << tile.image().generic_string() << "' " << rect.x << "," << rect.y
                << " " << rect.width << "x" << rect.height;
            for (const tiled::AnimationFrame& frame : tile.animation()) {
                out << " frame " << frame.tileId << " " << frame.durationMs << "ms";
            }
            out << "\n";
        }
    }
    describeLayers(out, map.layers(), "");
    return out.str();
}

// The fixtures' folder as the TMX fixtures see it (the maps, their tile set files, the image),
// copied into `folder`, so that the editor writes its export beside the map it exports.
void copyTmxFixtures(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    for (const char* part : {"tmx", "tilesets", "terrain.png"}) {
        fs::copy(tiled_test::fixture(part), folder / part, fs::copy_options::recursive);
    }
}

class TmxAsItsExport : public testing::TestWithParam<const char*> {};

TEST_P(TmxAsItsExport, ReadsToTheSameModel) {
    if (!editorInstalled()) {
        GTEST_SKIP() << "the Tiled editor is not installed";
    }
    const testing_support::ScratchDirectory folder("pipwick-tmx-export");
    copyTmxFixtures(folder.path());
    const std::filesystem::path tmx = folder.path() / "tmx" / (std::string(GetParam()) + ".tmx");
    const auto direct = tiled_test::read(tmx);
    ASSERT_TRUE(direct.ok()) << direct.error()->what();
    const auto exported = tiled_test::read(exportWithEditor(tmx, tmx.parent_path()));
    ASSERT_TRUE(exported.ok()) << exported.error()->what();
    EXPECT_EQ(describeModel(*direct), describeModel(*exported));
    EXPECT_FALSE(direct->layers().empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TmxAsItsExport,
                         testing::Values("cells_csv", "cells_base64", "cells_base64_zlib", "cells_base64_gzip",
                                         "cells_base64_zstd", "cells_xml", "cells_infinite", "cells_infinite_zlib",
                                         "image_layers", "groups", "tilesets", "unnumbered_tile"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
