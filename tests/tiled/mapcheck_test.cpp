// pipwick-mapcheck as level designers run it: one line per map, exit status 1 on any problem.
#include <gtest/gtest.h>

#include "support/scratch_directory.hpp"

#include <simdjson.h>
#include <sys/wait.h>

#include <set>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// These tests run the checker program through a shell and compare its printed text and exit status
// with what a map should bring. mapcheck() builds the command line and returns both results in a
// CheckerRun, with standard error merged into the same text unless a Shell redirects it. Expected
// texts come from shared helpers and constants, so a change in the checker's wording shows up in
// many tests at once. Maps that are not fixtures are written into a scratch directory first, and
// their paths are passed in single quotes. Across the tests, status 0 goes with success or
// warnings alone, 1 with a problem in a map or an output, and 2 with a usage error.
struct CheckerRun {
    std::string output;
    // Stays -1 when the pipe cannot be opened and becomes -1 when the shell was ended by a signal,
    // so neither case can match the 0, 1 or 2 that a test expects.
    int exitStatus = -1;
};

// How the shell starts the checker: `before` runs first in its shell (limits, for one), and
// `redirect` follows its stderr's redirection to the pipe (where its stdout goes, for one).
struct Shell {
    // Pasted directly in front of the checker's quoted path, so it must bring its own separator,
    // as "ulimit -f 0; " does with its semicolon and space.
    std::string before;
    // Begins with a space and stands after "2>&1". The shell applies redirections from left to
    // right, so with " >/dev/full" stderr already points to the pipe when stdout moves to the
    // device, and the error line still reaches the test.
    std::string redirect;
};

// Runs the checker from the fixtures' mapcheck folder, so that map names print short.
CheckerRun mapcheck(const std::string& arguments, const Shell& shell = {}) {
    // The arguments go to the shell unquoted, which lets one string hold several maps and options,
    // but a caller must quote a path that may hold spaces. For "good.tmj" the command is: cd to
    // the mapcheck folder, then the checker's path, good.tmj and 2>&1.
    const std::string command = std::string("cd '") + PIPWICK_TEST_DATA + "/fixtures/mapcheck' && " + shell.before +
                                "'" + PIPWICK_MAPCHECK + "' " + arguments + " 2>&1" + shell.redirect;
    CheckerRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    // fread returns 0 at the end of the stream, which ends the loop. Appending by count keeps any
    // zero bytes, and reading to the end before pclose lets the checker finish writing instead of
    // losing its reader halfway.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        run.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    // pclose gives a wait status, not the exit code itself, so the code has to be unpacked, and
    // that has a meaning only when the process exited normally.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The warning each small fixture gets: the game's view of the level lies far below a map this
// small, so none of the `pixels` that its `layers` draw is in it.
std::string nothingInView(int width, int height, int pixels, const std::string& layers) {
    // Width and height are the map's size in pixels, not in cells, and `pixels` counts what is
    // drawn within it. The view's numbers are fixed in the text: 1600 px wide, and 900 px high
    // from 1765 to 2665. The text ends with a newline, so a caller can append the next line
    // directly.
    return "  warning: nothing of the map is in the game's view: the game's view shows x 0\u20131600, "
           "y 1765\u20132665 (world pixels), the map lies at x 0\u2013" +
           std::to_string(width) + ", y 0\u2013" + std::to_string(height) +
           ", and Pipwick stands on the line y 2440; the game shows only its background there, none of the map's " +
           std::to_string(pixels) + " drawn pixels (wholly outside the view: " + layers +
           "). Make the map at least 2665 px tall, with its ground at that line\n";
}

// The 512 drawn pixels are the whole 32 x 16 area of the map: places where layers overlap count
// once. Other tests use this text as the opening of a longer report or as proof that an option
// added nothing.
const std::string kGoodLine =
    "good.tmj: layers: 2 tile, 1 image, 1 group; tile sets: 1; cells: 3; images: far hills.png, terrain.png\n" +
    nothingInView(32, 16, 512, "layer 'ground', image layer 'back', layer 'trees'");

// The output is compared whole, with stderr in it, so a stray log line would fail the test as
// well. The warning about the view leaves the status at 0.
TEST(Mapcheck, SoundMapGivesOneLineAndSuccess) {
    const CheckerRun run = mapcheck("good.tmj");
    EXPECT_EQ(run.output, kGoodLine);
    EXPECT_EQ(run.exitStatus, 0);
}

// Four maps in one run show that a bad map does not stop the ones after it and that reports follow
// the order of the arguments. A map with absent images is still summed up and measured: only its
// ground cell counts, 16 x 16 = 256 pixels. A map that cannot be loaded gets its error line and
// nothing else.
TEST(Mapcheck, MissingImagesAndBrokenMapsFailTheRun) {
    const CheckerRun run = mapcheck("good.tmj missing.tmj broken.tmj absent.tmj");
    EXPECT_EQ(
        run.output,
        kGoodLine +
            "missing.tmj: layers: 1 tile, 1 image; tile sets: 2; cells: 1; images: sky.png, terrain.png, "
            "props/crate.png; missing: sky.png (image layer 'sky'), props/crate.png (tile 0 of tile set 'props')\n" +
            nothingInView(16, 16, 256, "layer 'ground'") +
            "broken.tmj: ERROR: Layer 'ground': cell (0, 0) holds tile id 5, which belongs to no tile set\n"
            "absent.tmj: Failed to load tile-map absent.tmj. Error: File not found: absent.tmj\n");
    EXPECT_EQ(run.exitStatus, 1);
}

// The checker runs the game's own loading, so a map that the game refuses fails here too, with
// the game's text; it then names each layer the game cannot draw and goes on with the rest.
TEST(Mapcheck, RefusedLayersAreNamedAndTheRestIsReported) {
    // Both maps are refused, yet the indented lines after each error still count and measure the
    // layers that remain. The object layers and the image layer without an image are left out of
    // those counts, and the status is 1 all the same.
    const CheckerRun run = mapcheck("objects.tmj blank_image.tmj");
    EXPECT_EQ(run.output,
              "objects.tmj: ERROR: Unsupported Tileson layer type 2\n"
              "  object layer 'things' (id 3, in group 'props'): the game draws no object layers, so move it out "
              "of this map, or delete it\n"
              "  object layer 'spawns' (id 4): the game draws no object layers, so move it out of this map, or "
              "delete it\n"
              "  layers: 1 tile, 1 image, 1 group; tile sets: 1; cells: 7; images: far hills.png, terrain.png\n" +
                  nothingInView(64, 48, 2720, "layer 'ground', image layer 'sky'") +
                  "  warning: layer 'ground' has 2 cells flipped or rotated, which the game draws unflipped (176 "
                  "pixels); use tiles drawn the other way round\n"
                  "blank_image.tmj: ERROR: image layer 'clouds' names no image\n"
                  "  image layer 'clouds' (id 3, in group 'backdrop'): names no image, so the game cannot draw it; "
                  "choose its image, or delete the layer\n"
                  "  layers: 1 tile, 1 group; tile sets: 1; cells: 1; images: terrain.png\n" +
                  nothingInView(32, 16, 256, "layer 'ground'"));
    EXPECT_EQ(run.exitStatus, 1);
}

// Each difference is warned of with the pixels it changes in the map's picture, one difference at
// a time against the game's picture: a layer that one above covers changes none.
TEST(Mapcheck, WarnsWhereTheGameDrawsOtherwiseThanTheEditor) {
    // The pixel counts tell how much of the picture changes, not how much a layer holds. Layer
    // 'mist' has 2 cells of 16 x 16, so 512 pixels, and its opacity and its tint each report the
    // full 512 because they are weighed separately. The flipped cells of 'ground' also number 2
    // but change just 256 pixels.
    const CheckerRun run = mapcheck("editor_only.tmj");
    EXPECT_EQ(run.output,
              "editor_only.tmj: layers: 5 tile, 1 image, 1 group; tile sets: 2; cells: 14; images: far hills.png, "
              "terrain.png\n" +
                  nothingInView(64, 48, 2896,
                                "image layer 'sky', layer 'hills', layer 'ground', layer 'secret', layer 'mist', "
                                "layer 'trees'") +
                  "  warning: group 'far' is hidden in the editor, but the game draws it (2 cells and 1 image, 592 "
                  "pixels); delete it, or show it in the editor to see what the game shows\n"
                  "  warning: image layer 'sky' has opacity 0.5, but the game draws it opaque (its image, 336 pixels); "
                  "set its opacity to 1, or make its pictures themselves see-through\n"
                  "  warning: layer 'ground' has 2 cells flipped or rotated, which the game draws unflipped (256 "
                  "pixels); use tiles drawn the other way round\n"
                  "  warning: layer 'secret' is hidden in the editor, but the game draws it (1 cell, 256 pixels); "
                  "delete it, or show it in the editor to see what the game shows\n"
                  "  warning: layer 'mist' has opacity 0.25, but the game draws it opaque (2 cells, 512 pixels); set "
                  "its opacity to 1, or make its pictures themselves see-through\n"
                  "  warning: layer 'mist' has tint colour #8000ff00, which the game does not apply (2 cells, 512 "
                  "pixels); clear the tint, or colour the pictures themselves\n"
                  "  warning: tile set 'tall' has tiles of another height than the 16 px grid in 2 cells (1120 "
                  "pixels): the game lines them up with the top of their cell, the editor with the bottom; use tiles "
                  "as tall as the grid, or give the tile set a tile offset\n");
    EXPECT_EQ(run.exitStatus, 0) << "warnings alone do not fail the run";
}

// A map of `width` x `height` cells of `tile` px, with the given map fields and layers, over one
// set of 16 tiles of the grid's size.
std::string mapText(int width, int height, int tile, const std::string& fields, const std::string& layers) {
    // The picture is four tiles wide and four high, which gives the 16 tiles: with 40 px tiles it
    // is declared as 160 x 160. `fields` is pasted after a finished member, so it is empty or
    // starts with a comma; `layers` is a bare list without a comma at its end. No test here writes
    // set.png, so these maps name a picture that is not there.
    const std::string side = std::to_string(tile), imageSide = std::to_string(4 * tile);
    return R"({"width":)" + std::to_string(width) + R"(,"height":)" + std::to_string(height) + R"(,"tilewidth":)" +
           side + R"(,"tileheight":)" + side + fields + R"(,"layers":[)" + layers +
           R"(],"tilesets":[{"firstgid":1,"name":"set","image":"set.png","imagewidth":)" + imageSide +
           R"(,"imageheight":)" + imageSide + R"(,"columns":4,"tilecount":16,"tilewidth":)" + side +
           R"(,"tileheight":)" + side + "}]}";
}

// The corner cells of an infinite map of 5 px cells, whose tiles reach exactly over the game's view
// (x 0-1600, y 1765-2665).
const std::string kViewCorners = R"({"name":"ground","type":"tilelayer","chunks":[)"
                                 R"({"x":0,"y":353,"width":1,"height":1,"data":[1]},)"
                                 R"({"x":319,"y":532,"width":1,"height":1,"data":[1]}]})";

// That map, with `below` drawn under the corners and `moreLayers` over them.
std::string viewFillingMap(const std::string& fields, const std::string& moreLayers, const std::string& below = "") {
    // Later layers are drawn over earlier ones, so `below` must end with a comma and `moreLayers`
    // must start with one. The corner cells come out at x 0 and y 353 x 5 = 1765, and at x 319 x 5
    // = 1595 and y 532 x 5 = 2660, each 5 px wide and high, which ends them exactly at 1600 and
    // 2665.
    return mapText(1, 1, 5, R"(,"infinite":true)" + fields, below + kViewCorners + moreLayers);
}

// Each map is checked in a run of its own, and its warnings must agree in number, order and
// opening words. A case with an empty list proves that a harmless difference stays unreported,
// such as a tint on a layer without cells.
TEST(Mapcheck, WarnsOfEachWayTheGamesPictureDiffersAndOfNothingElse) {
    struct Case {
        std::string what;
        std::string map;
        std::vector<std::string> warned;  // the start of each warning expected, in order
    };
    // Tiles whose picture is missing count as opaque; the image layers show a picture that is there.
    const std::string cell = R"({"name":"cell","type":"tilelayer","width":1,"height":1,"data":[1])";
    // This layer is a finished object, while `cell`, `empty` and `sky` lack their closing brace so
    // that a case can add fields before closing them. The offset puts a 40 px tile at y 2000 to
    // 2040, inside the view. Together with `cell` at the top of the map that makes 2 x 1600 = 3200
    // drawn pixels, of which 1600 lie outside.
    const std::string low = R"({"name":"low","type":"tilelayer","width":1,"height":1,"data":[1],"offsety":2000})";
    // Cell value 0 means no tile, so this layer draws nothing and its hiding, fading or tinting
    // can change no pixel.
    const std::string empty = R"({"name":"empty","type":"tilelayer","width":1,"height":1,"data":[0])";
    // The path is absolute because the map is written to a scratch folder, away from the picture.
    // Where this layer repeats along both axes over an 80000 x 120000 map, the part absent along x
    // is (80000 - 1600) x 900 = 70560000 pixels, reported as about 71000000, and along y it is
    // (120000 - 900) x 1600 = 190560000, reported as about 190000000.
    const std::string sky = R"({"name":"sky","type":"imagelayer","image":")" + std::string(PIPWICK_TEST_DATA) +
                            R"(/fixtures/mapcheck/far hills.png")";
    const std::string where = "the game's view shows x 0\u20131600, y 1765\u20132665 (world pixels), the map lies at ";
    // The view holds 1600 x 900 = 1440000 pixels, from which several counts follow. On the narrow
    // map the one tile in view covers 1600 of them and leaves 1438400. With the two corner tiles
    // of 25 pixels each, 1439950 show the background. Tiles moved 40 px left of the band leave 40
    // columns of 37 rows, 1480 pixels, without the repeated picture.
    const Case cases[] = {
        {"a 30 x 20 map of 40 px tiles lies above the view",
         mapText(30, 20, 40, "", cell + "}"),
         {"nothing of the map is in the game's view: " + where +
          "x 0\u20131200, y 0\u2013800, and Pipwick stands on the line y 2440; the game shows only its background "
          "there, none of the map's 1600 drawn pixels (wholly outside the view: layer 'cell')"}},
        {"a map taller than the view",
         mapText(40, 67, 40, "", cell + "}," + low),
         {"only part of the map is in the game's view: " + where +
          "x 0\u20131600, y 0\u20132680, and Pipwick stands on the line y 2440; the game never shows what lies outside "
          "the view (1600 of the map's 3200 drawn pixels; wholly outside it: layer 'cell'). Keep"}},
        {"a map narrower than the view",
         mapText(20, 67, 40, "", cell + "}," + low),
         {"only part of the map is in the game's view: " + where +
          "x 0\u2013800, y 0\u20132680, and Pipwick stands on the line y 2440; the game never shows what lies outside "
          "the view (1600 of the map's 3200 drawn pixels; wholly outside it: layer 'cell'), and shows its background "
          "where the view reaches past the map (1438400 pixels). Keep"}},
        {"tiles exactly over the view", viewFillingMap("", ""), {}},
        {"a background colour",
         viewFillingMap(R"(,"backgroundcolor":"#cee8f6")", ""),
         {"the map's background colour #cee8f6 is not drawn: the game shows its own light grey (#f5f5f5) in 1439950 "
          "pixels of the level's first frame, where no layer covers it"}},
        {"a clear background colour, and the game's own", viewFillingMap(R"(,"backgroundcolor":"#00cee8f6")", ""), {}},
        {"the game's own background colour", viewFillingMap(R"(,"backgroundcolor":"#F5F5F5")", ""), {}},
        {"a repeat band the map stays within",
         viewFillingMap("", "," + sky + R"(,"offsety":1800,"repeatx":true})"),
         {}},
        {"a repeat band the map reaches beyond",
         mapText(50, 67, 40, "", sky + R"(,"repeatx":true,"repeaty":true},)" + low),
         {"only part of the map",
          "image layer 'sky' repeats along x, but the game repeats it only over x 0\u20131600 (one frame long), "
          "and the map reaches x 0\u20132000: beyond the band the game shows no 'sky' (",
          "image layer 'sky' repeats along y, but the game repeats it only over y 0\u2013900"}},
        {"tiles moved left of the band",
         mapText(40, 67, 40, "", sky + R"(,"repeatx":true},)" + cell + R"(,"offsetx":-40,"offsety":100})"),
         {"nothing of the map",
          "image layer 'sky' repeats along x, but the game repeats it only over x 0\u20131600 (one frame long), "
          "and the map reaches x -40\u20131600: beyond the band the game shows no 'sky' (1480 pixels)"}},
        {"hidden, faded and tinted layers without cells, and an isometric map without cells",
         viewFillingMap(R"(,"orientation":"isometric")",
                        "," + empty + R"(,"visible":false,"opacity":0.5,"tintcolor":"#ff0000"},)" +
                            R"({"name":"g","type":"group","visible":false,"layers":[)" + empty + "}]}"),
         {"the map is isometric, but the game draws it as orthogonal (2 cells)"}},
        {"a hidden group with an image layer",
         viewFillingMap("",
                        R"(,{"name":"g","type":"group","visible":false,"layers":[)" + sky + R"(,"offsety":1800}]})"),
         {"group 'g' is hidden in the editor, but the game draws it (1 image, 2701 pixels)"}},
        // Maps larger than the largest picture: each warning names the map as far as it reaches, and
        // counts where its differences lie, every pixel while they are few.
        {"tiles far apart in a map far wider than the largest picture",
         viewFillingMap("", R"(,{"name":"far","type":"tilelayer","chunks":[)"
                            R"({"x":16000,"y":0,"width":1,"height":1,"data":[1]}]})"),
         {"only part of the map is in the game's view: " + where +
          "x 0\u201380005, y 0\u20132665, and Pipwick stands on the line y 2440; the game never shows what lies "
          "outside the view (25 of the map's 75 drawn pixels; wholly outside it: layer 'far'). Keep"}},
        // A tile and bands of hundreds of millions of pixels, which every pixel of the band changes,
        // counted on a grid: about as many as there are, to two figures, saying so.
        {"a few tiles of 20000 px with bands across them",
         mapText(4, 6, 20000, "", cell + "}," + sky + R"(,"repeatx":true,"repeaty":true})"),
         {"only part of the map is in the game's view: " + where +
              "x 0\u201380000, y 0\u2013120000, and Pipwick stands on the line y 2440; the game never shows what lies "
              "outside the view (about 400000000 of the map's about 400000000 drawn pixels, counted at 1 pixel in 7 "
              "x 7; wholly outside it: image layer 'sky')",
          "image layer 'sky' repeats along x, but the game repeats it only over x 0\u20131600 (one frame long), "
          "and the map reaches x 0\u201380000: beyond the band the game shows no 'sky' (about 71000000 pixels, "
          "counted at 1 pixel in 7 x 7)",
          "image layer 'sky' repeats along y, but the game repeats it only over y 0\u2013900 (one frame long), "
          "and the map reaches y 0\u2013120000: beyond the band the game shows no 'sky' (about 190000000 pixels, "
          "counted at 1 pixel in 7 x 7)"}},
        {"hidden, faded and tinted tiles that tiles above them cover",
         viewFillingMap("", "",
                        R"({"name":"under","type":"tilelayer","visible":false,"opacity":0.5,"tintcolor":"#ff0000",)"
                        R"("chunks":[{"x":0,"y":353,"width":1,"height":1,"data":[2]}]},)"),
         {}},
    };
    const testing_support::ScratchDirectory scratch("mapcheck-warnings");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = scratch.path() / "map.tmj";
        // The stream is a temporary that closes, and so flushes, at the end of this statement,
        // before the checker opens the file. Opening it again for the next case empties it first.
        std::ofstream(file) << c.map;
        const CheckerRun run = mapcheck("'" + file.string() + "'");
        std::vector<std::string> warnings;
        // The marker is 11 characters long, so the message starts at at + 11 and runs up to the
        // line's end. The report's first line and the indented lines about layers lack the marker
        // and are passed over.
        for (std::size_t at = run.output.find("  warning: "); at != std::string::npos;
             at = run.output.find("  warning: ", at + 1)) {
            warnings.push_back(run.output.substr(at + 11, run.output.find('\n', at) - at - 11));
        }
        // This has to stop the test when it fails, because the loop below uses the same index for
        // both lists and would otherwise read past the shorter one.
        ASSERT_EQ(warnings.size(), c.warned.size()) << run.output;
        for (std::size_t i = 0; i < warnings.size(); ++i) {
            // rfind with position 0 can match only at the very start, so this tests for a prefix.
            // The expected texts may therefore stop before the advice that ends a warning.
            EXPECT_EQ(warnings[i].rfind(c.warned[i], 0), 0u) << warnings[i];
        }
    }
}

// A tile whose part of its picture starts or reaches past the largest int, as a file may say, lies
// outside the picture: it counts as drawn, in the pattern of a picture without pixels, instead of
// as drawing nothing, and its warnings no longer read memory far past the picture (the collection
// tile, shorter than the grid, crashed the checker).
TEST(Mapcheck, ATileReachingPastTheLargestIntIsDrawnAsAPictureWithoutPixels) {
    struct Case {
        std::string what;
        std::string tileset;
        int drawn;  // the cell's pixels within the 64 x 64 map
    };
    // A member without braces, so it can go into a single tile in the first case and into the tile
    // set itself in the second. The picture exists, which keeps an absent image from failing the
    // run.
    const std::string image = R"("image":")" + std::string(PIPWICK_TEST_DATA) + R"(/fixtures/mapcheck/terrain.png")";
    // In the first case x 2147483647 plus the width 4 passes the largest int; in the second, the
    // margin 1 plus the tile width does. The counts are what fits in the map: a 4 x 16 tile lies
    // inside it whole, 64 pixels, and the endlessly wide one is cut to the map's 64 columns and
    // its own 32 rows, 2048 pixels.
    const Case cases[] = {
        {"a collection tile whose part starts at the largest int",
         R"("tilewidth":32,"tileheight":32,"tilecount":1,"columns":0,"tiles":[{"id":0,)" + image +
             R"(,"imagewidth":73,"imageheight":37,"x":2147483647,"y":0,"width":4,"height":16}])",
         4 * 16},
        {"a grid tile as wide as the largest int, after a margin",
         image + R"(,"imagewidth":73,"imageheight":37,"tilewidth":2147483647,"tileheight":32,"margin":1,)"
                 R"("columns":1,"tilecount":1)",
         64 * 32},
    };
    const testing_support::ScratchDirectory scratch("mapcheck-past-int");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = scratch.path() / "map.tmj";
        std::ofstream(file) << R"({"width":2,"height":2,"tilewidth":32,"tileheight":32,"tilesets":[{"firstgid":1,)"
                            << R"("name":"set",)" << c.tileset << R"(}],"layers":[{"name":"ground","type":"tilelayer",)"
                            << R"("width":2,"height":2,"data":[1,0,0,0]}]})";
        const CheckerRun run = mapcheck("'" + file.string() + "'");
        // A checker that crashed would not give status 0: either the shell reports a status above
        // 128 or the run is recorded as -1.
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        // Searched for rather than compared whole, since the report starts with the scratch path
        // and other warnings may stand beside this one.
        EXPECT_NE(run.output.find(nothingInView(64, 64, c.drawn, "layer 'ground'")), std::string::npos) << run.output;
    }
}

// The game's own level: its sky covers the level's first frame, so its background colour changes no
// pixel the game shows; and each warning it gets changes pixels.
TEST(Mapcheck, TheGamesLevelGetsNoBackgroundWarning) {
    // The JSON form is used for its codes, which stay the same when a message is reworded. The
    // quotes are needed for the space in the level's file name.
    const CheckerRun run = mapcheck("--json '" PIPWICK_SOURCE_DIR "/Data/Level 1.tmj'");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("background-colour"), std::string::npos) << run.output;
    // Shows that the report did carry warnings, so the absence of the background code above is not
    // due to an empty list.
    EXPECT_NE(run.output.find("\"view-shows-part\""), std::string::npos) << run.output;
}

// An absolute image path is looked for where it points, as the game opens it.
TEST(Mapcheck, AbsoluteImagePathIsCheckedAsItStands) {
    const testing_support::ScratchDirectory scratch("mapcheck-absolute");
    const std::filesystem::path& folder = scratch.path();
    const std::string present =
        (std::filesystem::path(PIPWICK_TEST_DATA) / "fixtures/mapcheck/terrain.png").generic_string();
    const std::string absent = (folder / "nowhere.png").generic_string();
    const std::string map = (folder / "absolute.tmj").string();
    // The map lies in the scratch folder, while one picture is in the fixtures and the other is
    // never created. Joining either path to the map's folder would look in the wrong place, and
    // the first picture would then be listed as missing too.
    std::ofstream(map) << R"({"width":1,"height":1,"tilewidth":8,"tileheight":8,"layers":[)"
                       << R"({"type":"imagelayer","name":"a","image":")" << present << R"("},)"
                       << R"({"type":"imagelayer","name":"b","image":")" << absent << R"("}],"tilesets":[]})";
    const CheckerRun run = mapcheck("'" + map + "'");
    // Both paths must be printed as the map gives them. The existing picture is larger than the
    // map, so its drawn pixels are cut to 8 x 8 = 64, and layer 'b' adds none because its picture
    // cannot be found.
    EXPECT_EQ(run.output, map + ": layers: 2 image; tile sets: 0; cells: 0; images: " + present + ", " + absent +
                              "; missing: " + absent + " (image layer 'b')\n" +
                              nothingInView(8, 8, 64, "image layer 'a'"));
    EXPECT_EQ(run.exitStatus, 1);
}

// What --json promises: one document {"maps": [...]}, each map an object with these members of
// these types, each finding with a code from the documented list, and the same findings, exit
// status and warning texts as the plain report.
TEST(Mapcheck, JsonReportKeepsItsSchemaAndSaysWhatThePlainReportSays) {
    using simdjson::dom::element_type;
    // Both lists are closed: a code outside them fails the test, so a new kind of finding has to
    // be added here as well. A listed code does not have to occur in these maps.
    const std::set<std::string> errorCodes = {
        "map-not-found",        "map-unreadable",    "invalid-map",  "missing-data",
        "decompression-failed", "bad-content",       "object-layer", "image-layer-without-image",
        "undrawable-layer",     "tile-without-image"};
    const std::set<std::string> warningCodes = {
        "view-shows-nothing", "view-shows-part", "background-colour", "repeat-band",   "not-orthogonal",
        "hidden-layer",       "layer-opacity",   "layer-tint",        "flipped-cells", "tile-anchor"};
    // The names print short because the checker starts in the fixtures' folder, and they serve
    // below as keys into the expected error codes. The count of reports, 9, has to follow this
    // list.
    const std::string maps =
        "good.tmj missing.tmj broken.tmj absent.tmj objects.tmj blank_image.tmj editor_only.tmj "
        "odd_layer.tmj imageless_tile.tmj";
    const CheckerRun plain = mapcheck(maps);
    const CheckerRun json = mapcheck("--json " + maps);
    EXPECT_EQ(json.exitStatus, plain.exitStatus);

    simdjson::dom::parser parser;
    simdjson::dom::element document;
    // simdjson's elements point into the parser's own memory, so the parser must outlive each
    // value read from the document. A parse failure ends the test here, before anything is read
    // from an invalid document.
    ASSERT_EQ(parser.parse(json.output).get(document), simdjson::SUCCESS) << json.output;
    simdjson::dom::array reports;
    ASSERT_EQ(document["maps"].get(reports), simdjson::SUCCESS);
    ASSERT_EQ(reports.size(), 9u);
    // An absent member is answered with the null type instead of an exception, so the checks below
    // report it as a wrong type and the test goes on to the other members.
    const auto typeOf = [](simdjson::dom::object object, const char* key) {
        simdjson::dom::element value;
        return object[key].get(value) == simdjson::SUCCESS ? value.type() : element_type::NULL_VALUE;
    };
    // Generic because findings arrive both as objects and as plain elements. A finding without a
    // code makes the conversion throw, which fails the test.
    const auto code = [](auto finding) { return std::string(std::string_view(finding["code"])); };
    std::map<std::string, std::string> errorCodeOf;
    std::string plainWarnings;
    for (simdjson::dom::object report : reports) {
        // The braces matter: with parentheses this line would be read as the declaration of a
        // function.
        const std::string file{std::string_view(report["file"])};
        SCOPED_TRACE(file);
        EXPECT_EQ(typeOf(report, "ok"), element_type::BOOL);
        EXPECT_EQ(typeOf(report, "read"), element_type::BOOL);
        EXPECT_EQ(typeOf(report, "layers"), element_type::OBJECT);
        EXPECT_EQ(typeOf(report, "tileSets"), element_type::INT64);
        EXPECT_EQ(typeOf(report, "cells"), element_type::INT64);
        for (const char* list : {"undrawableLayers", "images", "missing", "refused", "warnings"}) {
            EXPECT_EQ(typeOf(report, list), element_type::ARRAY) << list;
        }
        simdjson::dom::element error = report["error"];
        if (error.is_null()) {
            errorCodeOf[file] = "";
        } else {
            errorCodeOf[file] = code(error);
            EXPECT_TRUE(errorCodes.contains(code(error))) << code(error);
            // Both searches must end at the same place, which means that the error text follows
            // directly after the first "name: " in the plain report. For broken.tmj that is the
            // text starting with "ERROR: Layer 'ground'".
            EXPECT_EQ(plain.output.find(file + ": " + std::string(std::string_view(error["message"]))),
                      plain.output.find(file + ": "));
        }
        for (simdjson::dom::object layer : report["undrawableLayers"].get_array()) {
            EXPECT_TRUE(code(layer) == "object-layer" || code(layer) == "image-layer-without-image");
            EXPECT_EQ(typeOf(layer, "id"), element_type::INT64);
            EXPECT_EQ(typeOf(layer, "groups"), element_type::ARRAY);
        }
        for (simdjson::dom::element image : report["missing"].get_array()) EXPECT_EQ(code(image), "missing-image");
        for (simdjson::dom::element warning : report["warnings"].get_array()) {
            EXPECT_TRUE(warningCodes.contains(code(warning))) << code(warning);
            // Puts each message back into the form of a plain report line, in report order, so
            // that one comparison after the loop covers wording, number and order.
            plainWarnings += "  warning: " + std::string(std::string_view(warning["message"])) + "\n";
        }
        const bool ok = report["ok"].get_bool();
        // A map is in order when it has no error, no absent image and nothing refused. Warnings
        // play no part, just as they leave the exit status at 0.
        EXPECT_EQ(ok, error.is_null() && report["missing"].get_array().size() == 0 &&
                          report["refused"].get_array().size() == 0);
    }
    // Compares the full table, so a map with an unexpected error fails as surely as one whose
    // error vanished. missing.tmj has an empty code because absent images are listed under
    // "missing" and are not the map's error.
    EXPECT_EQ(errorCodeOf, (std::map<std::string, std::string>{{"good.tmj", ""},
                                                               {"missing.tmj", ""},
                                                               {"broken.tmj", "bad-content"},
                                                               {"absent.tmj", "map-not-found"},
                                                               {"objects.tmj", "object-layer"},
                                                               {"blank_image.tmj", "image-layer-without-image"},
                                                               {"editor_only.tmj", ""},
                                                               {"odd_layer.tmj", "undrawable-layer"},
                                                               {"imageless_tile.tmj", "tile-without-image"}}));
    std::string warningsInPlain;
    for (std::size_t at = plain.output.find("  warning: "); at != std::string::npos;
         at = plain.output.find("  warning: ", at + 1)) {
        // The extra 1 takes the newline along, to match the lines rebuilt from the JSON messages.
        warningsInPlain += plain.output.substr(at, plain.output.find('\n', at) + 1 - at);
    }
    EXPECT_EQ(plainWarnings, warningsInPlain);
}

// The usage lines a usage error ends with, and that --help opens with.
const std::string kUsage =
    "usage: pipwick-mapcheck [--json] MAP...\n"
    "       pipwick-mapcheck [--json] --render OUT.png [--time MS] MAP\n"
    "       pipwick-mapcheck [--json] --view OUT.png MAP\n"
    "       pipwick-mapcheck --help | --version\n";

TEST(Mapcheck, HelpAndVersionAnswerWithoutCheckingAnything) {
    // The option comes after a map on purpose: it must still win, and the output must open with
    // the usage lines and not with a report on good.tmj.
    const CheckerRun help = mapcheck("good.tmj --help");
    EXPECT_EQ(help.output.rfind(kUsage, 0), 0u) << help.output;
    for (const char* option : {"--json", "--render OUT.png", "--view OUT.png", "--time MS", "--help", "--version"}) {
        // A line break and exactly two spaces before the option find its own entry in the list of
        // options. The usage lines, which name the same options, do not match this pattern.
        EXPECT_NE(help.output.find("\n  " + std::string(option)), std::string::npos) << option;
    }
    EXPECT_EQ(help.exitStatus, 0);
    // absent.tmj would give an error and status 1 if it were checked, so status 0 shows that it
    // was left alone.
    const CheckerRun version = mapcheck("--version absent.tmj");
    EXPECT_EQ(version.output, "pipwick-mapcheck " PIPWICK_VERSION "\n");
    EXPECT_EQ(version.exitStatus, 0);
}

// Status 2 keeps a wrong command line apart from status 1 for a problem map, so a script can tell
// the two from each other.
TEST(Mapcheck, EveryUsageErrorSaysWhatIsWrongAndExitsTwo) {
    struct Case {
        std::string arguments;
        std::string problem;
    };
    // An option's value is not taken from another option: "--render --time 5" complains about the
    // PNG file. The two large times fail differently inside: 9223372036854776 fits a signed 64-bit
    // integer but its thousandfold does not, and the 20-digit number does not fit at all. A lone
    // "--" ends the options and leaves no map.
    const Case cases[] = {
        {"", "no map given"},
        {"--bogus good.tmj", "unknown option --bogus"},
        {"--render", "--render needs a PNG file"},
        {"--render --time 5 good.tmj", "--render needs a PNG file"},
        {"--render a.png --render b.png good.tmj", "--render given twice"},
        {"--json --json good.tmj", "--json given twice"},
        {"--view", "--view needs a PNG file"},
        {"--view a.png --view b.png good.tmj", "--view given twice"},
        {"--view a.png good.tmj missing.tmj", "--view takes exactly one map"},
        {"--render a.png good.tmj missing.tmj", "--render takes exactly one map"},
        {"--time 5 good.tmj", "--time goes with --render"},
        {"--render a.png --time -3 good.tmj", "--time needs whole milliseconds, not -3"},
        {"--render a.png --time 1.5 good.tmj", "--time needs whole milliseconds, not 1.5"},
        {"--render a.png --time 9223372036854776 good.tmj",
         "--time goes up to 9223372036854775 milliseconds, not 9223372036854776"},
        {"--render a.png --time 99999999999999999999 good.tmj",
         "--time goes up to 9223372036854775 milliseconds, not 99999999999999999999"},
        {"--", "no map given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CheckerRun run = mapcheck(c.arguments);
        // Comparing the whole output also shows that no map was reported on before the error was
        // noticed, even where good.tmj was named.
        EXPECT_EQ(run.output, "pipwick-mapcheck: " + c.problem + "\n" + kUsage);
        EXPECT_EQ(run.exitStatus, 2);
    }
}

// Drawing with the game's code, the checker prints its report and nothing of the game's log.
TEST(Mapcheck, PicturesAddNothingToTheReport) {
    const testing_support::ScratchDirectory scratch("mapcheck-quiet");
    const std::string picture = "'" + (scratch.path() / "out.png").string() + "'";
    for (const std::string option : {"--view", "--render"}) {
        SCOPED_TRACE(option);
        const CheckerRun run = mapcheck(option + " " + picture + " good.tmj");
        // Since stderr is part of the output, equality with the plain report leaves no room for a
        // log line on either stream.
        EXPECT_EQ(run.output, kGoodLine);
        EXPECT_EQ(run.exitStatus, 0);
    }
}

// A map in the game's view, with an object layer or without: --view and --render draw it without
// the object layer, as the game would draw the map without it, say so, and the run still fails.
TEST(Mapcheck, PicturesOfAMapRefusedForItsObjectLayerLeaveItOut) {
    const std::string fixtures = std::string(PIPWICK_TEST_DATA) + "/fixtures/mapcheck/";
    // The object layer is inserted between the two others and brings its own trailing comma; an
    // empty string leaves it out. The tiles lie at x 48 x 16 = 768 and y 152 x 16 = 2432, and the
    // hills start at y 2400, so both are inside the game's view and the compared pictures are not
    // just background.
    const auto map = [&](const std::string& objectLayer) {
        return R"({"width":1,"height":1,"tilewidth":16,"tileheight":16,"infinite":true,"layers":[)"
               R"({"id":1,"name":"hills","type":"imagelayer","image":")" +
               fixtures + R"(far hills.png","offsety":2400,"repeatx":true},)" + objectLayer +
               R"({"id":2,"name":"ground","type":"tilelayer","chunks":[{"x":48,"y":152,"width":4,"height":1,)"
               R"("data":[1,2,3,4]}]}],"tilesets":[{"firstgid":1,"name":"terrain","image":")" +
               fixtures +
               R"(terrain.png","imagewidth":73,"imageheight":37,"margin":1,"spacing":2,"columns":4,)"
               R"("tilecount":8,"tilewidth":16,"tileheight":16}]})";
    };
    const testing_support::ScratchDirectory scratch("mapcheck-left-out");
    const std::filesystem::path withObjects = scratch.path() / "with objects.tmj";
    const std::filesystem::path without = scratch.path() / "without.tmj";
    std::ofstream(withObjects) << map(R"({"id":9,"name":"spawns","type":"objectgroup","objects":[]},)");
    std::ofstream(without) << map("");
    const auto bytesOf = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const std::string option : {"--view", "--render"}) {
        SCOPED_TRACE(option);
        const std::filesystem::path picture = scratch.path() / "picture.png",
                                    expected = scratch.path() / "expected.png";
        const CheckerRun refused = mapcheck(option + " '" + picture.string() + "' '" + withObjects.string() + "'");
        // Status 1 stands although a picture is written, because the map itself is still one that
        // the game refuses.
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_NE(refused.output.find("pipwick-mapcheck: " + picture.string() +
                                      " shows the map without the layers the game cannot draw: object layer "
                                      "'spawns' (id 9)\n"),
                  std::string::npos)
            << refused.output;
        // The reference picture must exist before the comparison means anything, so a failure here
        // ends the test.
        ASSERT_EQ(mapcheck(option + " '" + expected.string() + "' '" + without.string() + "'").exitStatus, 0);
        ASSERT_TRUE(std::filesystem::is_regular_file(picture)) << refused.output;
        // The same program writes both files, so equal pixels are expected to give equal bytes,
        // and the PNGs need not be decoded. Any trace of the object layer in the drawing would
        // part them.
        EXPECT_EQ(bytesOf(picture), bytesOf(expected));
    }
}

// The longest --time draws: the map's clock holds it without overflowing.
TEST(Mapcheck, TheLongestTimeIsDrawn) {
    const testing_support::ScratchDirectory scratch("mapcheck-time");
    const std::string picture = (scratch.path() / "late.png").string();
    // A thousand times this number is 9223372036854775000, just below the signed 64-bit limit of
    // 9223372036854775807. One millisecond more would pass the limit, and the usage test expects
    // that value to be turned down.
    const CheckerRun run = mapcheck("--render '" + picture + "' --time 9223372036854775 good.tmj");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(picture));
}

// A picture or report that cannot be written whole fails the run with the system's reason, and a
// picture that was there stays as it was, with nothing left beside it.
TEST(Mapcheck, AnOutputNotWrittenWholeFailsAndLeavesTheOldFile) {
    struct Case {
        std::string what;
        std::string arguments;  // OUT stands for the existing picture's path
        Shell shell;
        std::string reason;  // the end of the error line
    };
    // /dev/full accepts being opened and fails on writing, which tests the late error and not the
    // early one. For the size limit, "trap '' XFSZ" makes the shell ignore the signal sent at the
    // limit, and the checker inherits that. Writing then fails with "File too large" instead of
    // killing the process. The limit applies to files, not to the pipe, so the message still
    // arrives.
    const Case cases[] = {
        {"a picture onto a full device",
         "--render /dev/full good.tmj",
         {},
         "cannot write /dev/full: No space left on device"},
        {"the JSON report onto a full device",
         "--json good.tmj",
         {"", " >/dev/full"},
         "cannot write standard output: No space left on device"},
        {"the plain report onto a full device",
         "good.tmj",
         {"", " >/dev/full"},
         "cannot write standard output: No space left on device"},
        {"a picture into a folder that is not there",
         "--render no/such/folder/out.png good.tmj",
         {},
         "cannot write no/such/folder/out.png: No such file or directory"},
        {"a picture past the file size limit",
         "--render OUT good.tmj",
         {"trap '' XFSZ; ulimit -f 0; ", ""},
         ": File too large"},
        {"the level's view past the file size limit",
         "--view OUT good.tmj",
         {"trap '' XFSZ; ulimit -f 0; ", ""},
         ": File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps the count of files at the end meaningful, and the old
        // picture is there before every run.
        const testing_support::ScratchDirectory scratch("mapcheck-output");
        const std::filesystem::path picture = scratch.path() / "out.png";
        std::ofstream(picture) << "the picture before";
        std::string arguments = c.arguments;
        // Cases without the placeholder leave the picture out of the command, and the checks on it
        // then simply find it unchanged.
        if (const std::size_t at = arguments.find("OUT"); at != std::string::npos) {
            arguments.replace(at, 3, "'" + picture.string() + "'");
        }
        const CheckerRun run = mapcheck(arguments, c.shell);
        EXPECT_EQ(run.exitStatus, 1);
        // The error line is searched for because report lines may stand before it in the merged
        // output. Only its end is compared, as the path of the picture differs from run to run.
        const std::size_t line = run.output.find("pipwick-mapcheck: ERROR: cannot write ");
        ASSERT_NE(line, std::string::npos) << run.output;
        const std::string error = run.output.substr(line, run.output.find('\n', line) - line);
        EXPECT_TRUE(error.ends_with(c.reason)) << error;
        std::ifstream in(picture);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the picture before");
        // The one entry allowed is out.png itself; a temporary file left by a failed write would
        // make it two.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1) << "a file left beside it";
    }
}

// Written whole, a picture replaces the one that was there, and nothing is left beside it.
TEST(Mapcheck, APictureReplacesTheOldOneWhole) {
    const testing_support::ScratchDirectory scratch("mapcheck-replace");
    const std::filesystem::path picture = scratch.path() / "out.png";
    // Longer than the 8 bytes checked below, so a picture that failed to replace the file would
    // leave 8 bytes of this text to compare and be noticed.
    std::ofstream(picture) << "the picture before, longer than a PNG's signature";
    const CheckerRun run = mapcheck("--render '" + picture.string() + "' good.tmj");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    std::ifstream in(picture, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // These are the 8 bytes that open every PNG file. Reading in binary mode keeps the carriage
    // return and line feed among them as they are.
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
}

// Names that are not UTF-8, in the file's name or inside a TMX map, reach the JSON report as U+FFFD,
// and the report says how many bytes were replaced; the document stays valid JSON.
TEST(Mapcheck, JsonIsValidUtf8WhateverTheNames) {
    struct Case {
        std::string what;
        std::string fileName;
        std::string text;
        std::size_t replaced;
    };
    // The literal is split after \xe9 because a hex escape takes in as many hex digits as follow,
    // and the "c" of "cial" is one.
    const std::string tmx =
        "<map version=\"1.8\" orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" "
        "tileheight=\"8\"><objectgroup id=\"1\" name=\"sp\xe9"
        "cial \xc0\xaf\"/></map>";
    // The layer's name holds three bad bytes, E9, C0 and AF, and appears twice in the report,
    // which makes 6. In the good name C3 A9 is one valid character, so nothing is replaced and the
    // count is 0.
    const Case cases[] = {
        {"a file name with byte 0xFF", "caf\xff.tmj",
         R"({"width":1,"height":1,"tilewidth":8,"tileheight":8,"layers":[],"tilesets":[]})", 1},
        {"a TMX layer named in Latin-1, with an overlong slash (its name twice)", "latin.tmx", tmx, 6},
        {"a file name in good UTF-8", "caf\xc3\xa9.tmj",
         R"({"width":1,"height":1,"tilewidth":8,"tileheight":8,"layers":[],"tilesets":[]})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing_support::ScratchDirectory scratch("mapcheck-utf8");
        const std::filesystem::path map = scratch.path() / c.fileName;
        std::ofstream(map) << c.text;
        const CheckerRun run = mapcheck("--json '" + map.string() + "' 2>/dev/null");
        simdjson::dom::parser parser;
        simdjson::dom::element document;
        // simdjson checks the encoding as it parses, so success here also proves that the whole
        // output is valid UTF-8.
        ASSERT_EQ(parser.parse(run.output).get(document), simdjson::SUCCESS) << run.output;
        simdjson::dom::object report = document["maps"].at(0);
        simdjson::dom::element notUtf8;
        // With nothing replaced the member must be absent altogether, not present with a count of
        // 0, and the remaining checks do not apply.
        if (c.replaced == 0) {
            EXPECT_NE(report["notUtf8"].get(notUtf8), simdjson::SUCCESS);
            continue;
        }
        ASSERT_EQ(report["notUtf8"].get(notUtf8), simdjson::SUCCESS) << run.output;
        EXPECT_EQ(std::string_view(notUtf8["code"]), "not-utf8");
        EXPECT_EQ(int64_t(notUtf8["bytes"]), int64_t(c.replaced));
        // These three bytes are U+FFFD in UTF-8, so the replacement character stands in the output
        // itself and not as an escape sequence.
        EXPECT_NE(run.output.find("\xef\xbf\xbd"), std::string::npos);
    }
}

// After "--" every argument is a map, even one that looks like an option.
TEST(Mapcheck, DoubleDashEndsTheOptions) {
    // Taken as an option, --version would print the version and give status 0. Here it is looked
    // up as a file, and the status is 1, for a map that is not there, rather than 2.
    const CheckerRun run = mapcheck("-- --version");
    EXPECT_EQ(run.output, "--version: Failed to load tile-map --version. Error: File not found: --version\n");
    EXPECT_EQ(run.exitStatus, 1);
}

}  // namespace
