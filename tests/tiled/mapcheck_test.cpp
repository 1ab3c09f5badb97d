// pipwick-mapcheck as level designers run it: one line per map, exit status 1 on any problem.
#include <gtest/gtest.h>

#include "support/scratch_directory.hpp"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct CheckerRun {
    std::string output;
    int exitStatus = -1;
};

// Runs the checker from the fixtures' mapcheck folder, so that map names print short.
CheckerRun mapcheck(const std::string& arguments) {
    const std::string command = std::string("cd '") + PIPWICK_TEST_DATA + "/fixtures/mapcheck' && '" +
                                PIPWICK_MAPCHECK + "' " + arguments + " 2>&1";
    CheckerRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        run.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const std::string kGoodLine =
    "good.tmj: layers: 2 tile, 1 image, 1 group; tile sets: 1; cells: 3; images: far hills.png, terrain.png\n";

TEST(Mapcheck, SoundMapGivesOneLineAndSuccess) {
    const CheckerRun run = mapcheck("good.tmj");
    EXPECT_EQ(run.output, kGoodLine);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(Mapcheck, MissingImagesAndBrokenMapsFailTheRun) {
    const CheckerRun run = mapcheck("good.tmj missing.tmj broken.tmj absent.tmj");
    EXPECT_EQ(run.output,
              kGoodLine +
                  "missing.tmj: layers: 1 tile, 1 image; tile sets: 2; cells: 1; images: sky.png, terrain.png, "
                  "props/crate.png; missing: sky.png, props/crate.png\n"
                  "broken.tmj: ERROR: Layer 'ground': cell (0, 0) holds tile id 5, which belongs to no tile set\n"
                  "absent.tmj: Failed to load tile-map absent.tmj. Error: File not found: absent.tmj\n");
    EXPECT_EQ(run.exitStatus, 1);
}

// The checker runs the game's own loading, so a map that the game refuses fails here too, with
// the game's text; it then names each layer the game cannot draw and goes on with the rest.
TEST(Mapcheck, RefusedLayersAreNamedAndTheRestIsReported) {
    const CheckerRun run = mapcheck("objects.tmj blank_image.tmj");
    EXPECT_EQ(run.output,
              "objects.tmj: ERROR: Unsupported Tileson layer type 2\n"
              "  object layer 'things' (id 3, in group 'props'): the game draws no object layers, so move it out "
              "of this map, or delete it\n"
              "  object layer 'spawns' (id 4): the game draws no object layers, so move it out of this map, or "
              "delete it\n"
              "  layers: 1 tile, 1 image, 1 group; tile sets: 1; cells: 7; images: far hills.png, terrain.png\n"
              "  warning: layer 'ground' has 2 cells flipped or rotated, which the game draws unflipped\n"
              "blank_image.tmj: ERROR: image layer 'clouds' names no image\n"
              "  image layer 'clouds' (id 3, in group 'backdrop'): names no image, so the game cannot draw it; "
              "choose its image, or delete the layer\n"
              "  layers: 1 tile, 1 group; tile sets: 1; cells: 1; images: terrain.png\n");
    EXPECT_EQ(run.exitStatus, 1);
}

TEST(Mapcheck, WarnsWhereTheGameDrawsOtherwiseThanTheEditor) {
    const CheckerRun run = mapcheck("editor_only.tmj");
    EXPECT_EQ(run.output,
              "editor_only.tmj: layers: 5 tile, 1 image, 1 group; tile sets: 2; cells: 14; images: far hills.png, "
              "terrain.png\n"
              "  warning: layer 'ground' has 2 cells flipped or rotated, which the game draws unflipped\n"
              "  warning: layer 'secret' is hidden in the editor, but the game draws it (1 cell)\n"
              "  warning: group 'far' is hidden in the editor, but the game draws it (2 cells)\n"
              "  warning: image layer 'sky' has opacity 0.5, but the game draws it opaque (its image)\n"
              "  warning: layer 'mist' has opacity 0.25, but the game draws it opaque (2 cells)\n"
              "  warning: layer 'mist' has tint colour #8000ff00, which the game does not apply (2 cells)\n"
              "  warning: tile set 'tall' has tiles of another height than the 16 px grid in 2 cells: the game "
              "lines them up with the top of their cell, the editor with the bottom\n");
    EXPECT_EQ(run.exitStatus, 0) << "warnings alone do not fail the run";
}

// An absolute image path is looked for where it points, as the game opens it.
TEST(Mapcheck, AbsoluteImagePathIsCheckedAsItStands) {
    const testing_support::ScratchDirectory scratch("mapcheck-absolute");
    const std::filesystem::path& folder = scratch.path();
    const std::string present =
        (std::filesystem::path(PIPWICK_TEST_DATA) / "fixtures/mapcheck/terrain.png").generic_string();
    const std::string absent = (folder / "nowhere.png").generic_string();
    const std::string map = (folder / "absolute.tmj").string();
    std::ofstream(map) << R"({"width":1,"height":1,"tilewidth":8,"tileheight":8,"layers":[)"
                       << R"({"type":"imagelayer","name":"a","image":")" << present << R"("},)"
                       << R"({"type":"imagelayer","name":"b","image":")" << absent << R"("}],"tilesets":[]})";
    const CheckerRun run = mapcheck("'" + map + "'");
    EXPECT_EQ(run.output, map + ": layers: 2 image; tile sets: 0; cells: 0; images: " + present + ", " + absent +
                              "; missing: " + absent + "\n");
    EXPECT_EQ(run.exitStatus, 1);
}

// The usage lines a usage error ends with, and that --help opens with.
const std::string kUsage =
    "usage: pipwick-mapcheck MAP...\n"
    "       pipwick-mapcheck --render OUT.png [--time MS] MAP\n"
    "       pipwick-mapcheck --help | --version\n";

TEST(Mapcheck, HelpAndVersionAnswerWithoutCheckingAnything) {
    const CheckerRun help = mapcheck("good.tmj --help");
    EXPECT_EQ(help.output.rfind(kUsage, 0), 0u) << help.output;
    for (const char* option : {"--render OUT.png", "--time MS", "--help", "--version"}) {
        EXPECT_NE(help.output.find("\n  " + std::string(option)), std::string::npos) << option;
    }
    EXPECT_EQ(help.exitStatus, 0);
    const CheckerRun version = mapcheck("--version absent.tmj");
    EXPECT_EQ(version.output, "pipwick-mapcheck " PIPWICK_VERSION "\n");
    EXPECT_EQ(version.exitStatus, 0);
}

TEST(Mapcheck, EveryUsageErrorSaysWhatIsWrongAndExitsTwo) {
    struct Case {
        std::string arguments;
        std::string problem;
    };
    const Case cases[] = {
        {"", "no map given"},
        {"--bogus good.tmj", "unknown option --bogus"},
        {"--render", "--render needs a PNG file"},
        {"--render --time 5 good.tmj", "--render needs a PNG file"},
        {"--render a.png --render b.png good.tmj", "--render given twice"},
        {"--render a.png good.tmj missing.tmj", "--render takes exactly one map"},
        {"--time 5 good.tmj", "--time goes with --render"},
        {"--render a.png --time -3 good.tmj", "--time needs whole milliseconds, not -3"},
        {"--render a.png --time 1.5 good.tmj", "--time needs whole milliseconds, not 1.5"},
        {"--", "no map given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CheckerRun run = mapcheck(c.arguments);
        EXPECT_EQ(run.output, "pipwick-mapcheck: " + c.problem + "\n" + kUsage);
        EXPECT_EQ(run.exitStatus, 2);
    }
}

// After "--" every argument is a map, even one that looks like an option.
TEST(Mapcheck, DoubleDashEndsTheOptions) {
    const CheckerRun run = mapcheck("-- --version");
    EXPECT_EQ(run.output, "--version: Failed to load tile-map --version. Error: File not found: --version\n");
    EXPECT_EQ(run.exitStatus, 1);
}

}  // namespace
