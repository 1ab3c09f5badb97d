// Loading a map: which file is decompressed, the failure texts, and which images the
// texture cache loads (each once, including image layers inside groups).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "frame_capture.hpp"
#include "support/errors.hpp"
#include "support/scratch_directory.hpp"
#include "tilemap/TileMap2D.hpp"

using namespace tilemap_test;

namespace {

// The message of the exception of type E that constructing a map from `path` raises.
template <typename E>
std::string loadFailure(const std::string& path) {
    // E cannot be deduced from the path, so each call names it. The map is local to the lambda, so
    // one that loads after all is destroyed again before the lambda returns.
    return testing_support::thrownMessage<E>([&] { TileMap2D map(path); });
}

using testing_support::WorkingDirectory;

// GoogleTest builds a new fixture object for each test, so the window is open before a test body
// runs and outlives the maps declared in that body.
class TileMapLoading : public HeadlessWindowTest {};

TEST_F(TileMapLoading, OnlyAnExactLzmaSuffixDecompresses) {
    struct Case {
        const char* file;
        const char* why;
    };
    // The suffix is compared with its dot and its case. The bare name matters because
    // std::filesystem counts no extension in a name whose only dot comes first, so a check built
    // on extension() would miss it.
    const Case readable[] = {
        {"compressed.tmj.lzma", "compressed, ends in .lzma"},
        {"bare/.lzma", "the bare five-letter name"},
        {"plain.tmj.LZMA", "capitals: read as plain JSON"},
    };
    for (const Case& c : readable) {
        SCOPED_TRACE(c.why);
        TileMap2D map(fixture(c.file));
        // The size comes from the file's content, so a match shows that the map was really parsed
        // and not merely opened.
        EXPECT_EQ(map.getSize(), (engine::Vector2{40, 25}));
    }
    // Plain JSON behind the suffix goes through the decompressor and fails there.
    const std::string plainJson = fixture("not-compressed.lzma");
    EXPECT_EQ(loadFailure<std::runtime_error>(plainJson),
              "Failed to load tile-map " + plainJson + ". Error: Error during decompression");
}

TEST_F(TileMapLoading, MissingFileNamesThePathTwiceAndLoadsNothing) {
    // Counts are compared with a baseline instead of zero, so a texture that is alive for another
    // reason does not disturb the check.
    const int texturesBefore = engine::Texture::liveCount();
    const std::string path = fixture("no such map.tmj");
    EXPECT_EQ(loadFailure<std::runtime_error>(path),
              "Failed to load tile-map " + path + ". Error: File not found: " + path);
    // Parse and construction share the lambda, so the two-argument constructor is held to the same
    // text as the one that takes only a path, whichever of the two calls throws.
    EXPECT_EQ(testing_support::thrownMessage<std::runtime_error>([&] { TileMap2D map(tiled::parse(path), path); }),
              "Failed to load tile-map " + path + ". Error: File not found: " + path)
        << "from the parse that failed";
    EXPECT_EQ(engine::Texture::liveCount(), texturesBefore);
}

TEST_F(TileMapLoading, EachDistinctImageIsLoadedOnceAndReleasedWithTheMap) {
    struct Case {
        const char* file;
        // How far the live count rises while the map exists, not the total.
        int textures;
        const char* why;
    };
    const Case cases[] = {
        {"shared_image.tmj", 1, "two tile sets naming one image"},
        {"set_image_beside_tiles.tmj", 1, "a set's image wins over its tiles' own (absent) images"},
        {"collection.tmj", 2, "a collection: one per tile with an image, none for the tile without"},
        {"group_image.tmj", 1, "an image layer two groups deep, named again at the top level"},
        {"no_layers.tmj", 1, "just the tile set"},
    };
    // Taken once for the whole table: a texture left over by one case also fails the later ones,
    // where an expected rise of 1 would come out as 2.
    const int texturesBefore = engine::Texture::liveCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        {
            // The inner block ends the map's life before the second count, which must be back at
            // the baseline.
            TileMap2D map(fixture(c.file));
            EXPECT_EQ(engine::Texture::liveCount() - texturesBefore, c.textures);
        }
        EXPECT_EQ(engine::Texture::liveCount(), texturesBefore);
    }
}

TEST_F(TileMapLoading, ImageFailuresNameTheJoinedFileAndLeaveNothingLoaded) {
    struct Case {
        const char* file;
        const char* missing;
        const char* why;
    };
    // Loading stops at the first image that cannot be loaded, so the name in the message reveals
    // the order. All three images of load_order.tmj are absent, and the one inside the group is
    // reported because it is tried first.
    const Case cases[] = {
        {"empty_image_layer.tmj", "", "an empty image name leaves the bare directory and a slash"},
        {"load_order.tmj", "absent-in-group.png", "groups are entered before the next top-level layer"},
        {"set_before_layer.tmj", "absent-top.png", "image layers load before tile sets"},
        {"second_image_missing.tmj", "absent-set.png", "the image loaded before the failure is released"},
    };
    const int texturesBefore = engine::Texture::liveCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The text must match to its end, so the empty name in the first case expects a message
        // that stops at "fixtures/".
        EXPECT_EQ(loadFailure<engine::EngineError>(fixture(c.file)),
                  std::string("Failed to load Texture from file: ./tests/tilemap/fixtures/") + c.missing);
        // A constructor that throws leaves no map to destroy later, so whatever it had loaded must
        // be released while the exception unwinds.
        EXPECT_EQ(engine::Texture::liveCount(), texturesBefore);
    }
}

// The one list of a map's images that the game loads, the level watch watches and the map
// checker reports: load order, repeats kept, each with the file opened and any colour drawn clear.
TEST_F(TileMapLoading, ImagesAreListedInLoadOrderWithTheirFilesAndColours) {
    struct Case {
        const char* file;
        std::vector<std::string> images;  // name, then " #rrggbb" when a colour is drawn clear
        const char* why;
    };
    const Case cases[] = {
        {"load_order.tmj",
         {"absent-in-group.png", "absent-top.png", "absent-set.png"},
         "groups where they stand, sets last"},
        {"keyed.tmj",
         {"keyed16.png #ff00ff", "keyed16.png", "keyed16.png #ff00ff"},
         "two layers and a set, one picture"},
        {"collection.tmj", {"quad8.png", "big48.png"}, "a collection's tiles that have an image"},
        {"set_image_beside_tiles.tmj", {"tiles16.png"}, "a set's image, not its tiles'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> images;
        // Listing needs only the parsed map and its path, no TileMap2D object and no texture. That
        // is why load_order.tmj can be listed here although constructing a map from it fails on
        // its absent images.
        for (const TileMap2D::Image& image :
             TileMap2D::imagesOf(*TileMap2D::readMap(fixture(c.file)), fixture(c.file))) {
            // The names are relative to the map's folder: "quad8.png" must give
            // "./tests/tilemap/fixtures/quad8.png".
            EXPECT_EQ(image.file, "./" + fixture(image.name));
            images.push_back(image.name);
            if (image.transparent) {
                // The colour is appended to the name pushed just before, two hex digits per
                // channel: 255, 0, 255 turns "keyed16.png" into "keyed16.png #ff00ff".
                images.back() += engine::textFormat(" #%02x%02x%02x", image.transparent->r, image.transparent->g,
                                                    image.transparent->b);
            }
        }
        // Comparing whole vectors checks order and repeats too; keyed.tmj must list its one
        // picture three times, the middle one without a colour.
        EXPECT_EQ(images, c.images);
    }
}

TEST_F(TileMapLoading, MapWithoutDirectoryLoadsImagesFromDotSlash) {
    const WorkingDirectory inFixtures(fixture(""));
    EXPECT_EQ(loadFailure<engine::EngineError>("nodir.tmj"), "Failed to load Texture from file: ./absent.png");
}

// The game refuses what it cannot draw when it loads the map, before any image, with the texts
// that drawing it would give; the map checker runs the same loading and so refuses the same maps.
TEST_F(TileMapLoading, UndrawableContentIsRefusedWithTheGameText) {
    struct Case {
        const char* file;
        const char* message;
        MapRefusal::Kind kind;
    };
    const Case cases[] = {
        {"object_layer.tmj", "ERROR: Unsupported Tileson layer type 2", MapRefusal::Kind::UndrawableLayer},
        {"object_in_group.tmj", "ERROR: Unsupported Tileson layer type 2", MapRefusal::Kind::UndrawableLayer},
        {"object_layer.tmx", "ERROR: Unsupported Tileson layer type 2", MapRefusal::Kind::UndrawableLayer},
        {"object_in_group.tmx", "ERROR: Unsupported Tileson layer type 2", MapRefusal::Kind::UndrawableLayer},
        {"imageless_tile.tmj", "ERROR: Tile-map is missing image: \n", MapRefusal::Kind::TileWithoutImage},
        {"imageless_frame.tmj", "ERROR: Tile-map is missing image: \n", MapRefusal::Kind::TileWithoutImage},
    };
    const int texturesBefore = engine::Texture::liveCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The whole text is compared: unlike a missing file, a refusal carries no "Failed to load
        // tile-map" prefix and no path, and the two missing-image texts end in a newline.
        EXPECT_EQ(loadFailure<std::runtime_error>(fixture(c.file)), c.message);
        EXPECT_EQ(engine::Texture::liveCount(), texturesBefore);
        EXPECT_EQ(testing_support::thrownMessage<std::runtime_error>([&] { TileMap2D::readMap(fixture(c.file)); }),
                  c.message)
            << "without loading images";
        // Third way in, after loading by path and readMap alone: a map parsed by the caller must
        // not slip past the refusal.
        EXPECT_EQ(testing_support::thrownMessage<std::runtime_error>(
                      [&] { TileMap2D map(tiled::parse(fixture(c.file)), fixture(c.file)); }),
                  c.message)
            << "from a map that was parsed already";
        // The checks above see only the text, so the map is read once more to get at the kind.
        // ADD_FAILURE records a failure without throwing by default, so the handler does not
        // swallow it; an exception of another type leaves the test and fails it.
        try {
            TileMap2D::readMap(fixture(c.file));
            ADD_FAILURE() << "not refused";
        } catch (const MapRefusal& refusal) {
            EXPECT_EQ(refusal.kind(), c.kind);
        }
    }
}

TEST_F(TileMapLoading, ImageFilesJoinTheMapsFolderUnlessAbsolute) {
    struct Case {
        const char* map;
        const char* image;
        const char* file;
    };
    const Case cases[] = {
        {"Data/Level 1.tmj", "tiles.png", "./Data/tiles.png"},
        {"Data/Level 1.tmj", "../art/tiles.png", "./Data/../art/tiles.png"},
        {"Data/Level 1.tmj", "/srv/art/tiles.png", "/srv/art/tiles.png"},
        {"/home/me/maps/a.tmj", "tiles.png", "/home/me/maps/tiles.png"},
        {"/home/me/maps/a.tmj", "/srv/art/tiles.png", "/srv/art/tiles.png"},
        {"a.tmj", "tiles.png", "./tiles.png"},
        {"/a.tmj", "tiles.png", "/tiles.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TileMap2D::imageFile(c.map, c.image), c.file) << c.map << " + " << c.image;
    }
    // Longer than a formatted text's 1023 characters: joined whole all the same.
    std::string deep = "art";
    while (deep.size() < 1300) deep += "/a-folder-with-a-long-name";
    EXPECT_EQ(TileMap2D::imageFile("Data/Level 1.tmj", deep + "/sky.png"), "./Data/" + deep + "/sky.png");
}

// A map names its images by absolute path: they load as they stand, and a missing one is named so.
TEST_F(TileMapLoading, AbsoluteImagePathsAreUsedAsTheyStand) {
    const testing_support::ScratchDirectory scratch("absolute-images");
    const std::filesystem::path& folder = scratch.path();
    // Made absolute because the map is written to another folder. The generic form uses forward
    // slashes, so the path holds no separator that JSON would need escaped.
    const std::string present = std::filesystem::absolute(fixture("quad8.png")).generic_string();
    const std::string absent = (folder / "nowhere.png").generic_string();
    // Writes the smallest map that serves here: one image layer and no tile sets. The image path
    // goes in unescaped, so it must hold no quotes or backslashes. The stream is a temporary,
    // closed at the end of its statement, so the file is complete before the returned path is
    // opened.
    const auto writeMap = [&](const std::string& name, const std::string& image) {
        const std::string path = (folder / name).string();
        std::ofstream(path) << R"({"width":1,"height":1,"tilewidth":8,"tileheight":8,"layers":[)"
                            << R"({"type":"imagelayer","name":"far","image":")" << image << R"("}],"tilesets":[]})";
        return path;
    };
    const int texturesBefore = engine::Texture::liveCount();
    {
        TileMap2D map(writeMap("present.tmj", present));
        EXPECT_EQ(engine::Texture::liveCount(), texturesBefore + 1);
    }
    // The absent path must appear exactly as given, with neither "./" nor the map's folder in
    // front.
    EXPECT_EQ(loadFailure<engine::EngineError>(writeMap("absent.tmj", absent)),
              "Failed to load Texture from file: " + absent);
}

TEST_F(TileMapLoading, SizeIsCountedInTilesNotPixels) {
    TileMap2D map(fixture("size40x25.tmj"));  // tiles of 32 x 8 pixels
    // In pixels this map would measure 1280 x 200; the unequal tile sides make a mix-up show on
    // both axes.
    EXPECT_EQ(map.getSize(), (engine::Vector2{40, 25}));
}

}  // namespace

// A reload shares the textures of the map it replaces whose files are as they were, and decodes
// the others again: a save of the map alone decoded every picture again, which for a large one
// froze play for seconds. A picture saved anew (renamed over the old file, as editors save) or
// touched is read again; the map replaced may go first, and the new one still draws both.
TEST_F(TileMapLoading, AReloadSharesTheTexturesOfUnchangedPicturesOnly) {
    const testing_support::ScratchDirectory scratch("pipwick-reload");
    const std::filesystem::path folder = scratch.path();
    std::filesystem::copy_file(fixture("red32.png"), folder / "left.png");
    std::filesystem::copy_file(fixture("red32.png"), folder / "right.png");
    const std::string path = (folder / "level.tmj").string();
    std::ofstream(path) << R"({"width":4,"height":2,"tilewidth":32,"tileheight":32,"tilesets":[],"layers":[)"
                        << R"({"type":"imagelayer","name":"left","image":"left.png"},)"
                        << R"({"type":"imagelayer","name":"right","image":"right.png","offsetx":64}]})";
    const auto reload = [&](const TileMap2D& previous) {
        return std::make_unique<TileMap2D>(tiled::parse(path), path, &previous);
    };
    const int texturesBefore = engine::Texture::liveCount();
    auto first = std::make_unique<TileMap2D>(path);
    auto second = reload(*first);
    EXPECT_EQ(engine::Texture::liveCount() - texturesBefore, 2) << "nothing changed: both shared";

    std::filesystem::copy_file(fixture("blue32.png"), folder / "new.png");
    std::filesystem::rename(folder / "new.png", folder / "right.png");
    auto third = reload(*second);
    EXPECT_EQ(engine::Texture::liveCount() - texturesBefore, 3) << "the right one saved anew: read again";
    std::filesystem::last_write_time(folder / "left.png", std::filesystem::file_time_type::clock::now());
    first.reset();
    second.reset();
    auto fourth = reload(*third);
    EXPECT_EQ(engine::Texture::liveCount() - texturesBefore, 3) << "the left one touched: read again";
    third.reset();
    EXPECT_EQ(engine::Texture::liveCount() - texturesBefore, 2);

    const Frame frame = drawFrame([&] { fourth->draw(engine::Camera2D{{0, 0}, {0, 0}, 0.0f, 1.0f}, engine::WHITE); });
    EXPECT_EQ(frame.at(16, 16), (engine::Color{255, 0, 0, 255}));
    EXPECT_EQ(frame.at(80, 16), (engine::Color{0, 0, 255, 255}));
    fourth.reset();
    EXPECT_EQ(engine::Texture::liveCount(), texturesBefore);
}
