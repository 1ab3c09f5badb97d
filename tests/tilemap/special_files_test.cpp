// A FIFO, a directory and a device named as a map, a tile set, an image or a sound: each is
// refused at once with its own reason, where opening it the usual way would wait for a writer
// forever or read without end. A hang here ends in ctest's timeout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/engine.hpp"
#include "engine/sound.hpp"
#include "engine/window.hpp"
#include "frame_capture.hpp"
#include "support/errors.hpp"
#include "support/scratch_directory.hpp"
#include "support/special_files.hpp"
#include "tilemap/TileMap2D.hpp"

namespace {

using testing_support::thrownError;
using testing_support::thrownMessage;

class SpecialFiles : public tilemap_test::HeadlessWindowTest {};

// A map in `folder` with the members in `json` besides its size: the tile set or the layer that names the file.
std::string mapNaming(const std::filesystem::path& folder, const std::string& json) {
    const std::filesystem::path map = folder / "names.tmj";
    std::ofstream(map, std::ios::trunc) << R"({"width":1,"height":1,"tilewidth":8,"tileheight":8,)" << json << "}";
    return map.string();
}

TEST_F(SpecialFiles, EachRoleRefusesAFifoADirectoryAndADeviceAtOnce) {
    const testing_support::ScratchDirectory scratch("pipwick-special");
    const engine::AudioDevice audio;
    for (const auto& special : testing_support::specialFiles(scratch.path(), ".tmj")) {
        SCOPED_TRACE(special.kind);
        const std::string path = special.path.string();

        EXPECT_EQ(thrownMessage<std::runtime_error>([&] { TileMap2D map(path); }),
                  "Failed to load tile-map " + path + ". Error: Cannot read " + path + ": " + special.reason);

        const std::string tilesetMap =
            mapNaming(scratch.path(), R"("layers":[],"tilesets":[{"firstgid":1,"source":")" + path + R"("}])");
        EXPECT_EQ(thrownMessage<std::runtime_error>([&] { TileMap2D map(tilesetMap); }),
                  "ERROR: Cannot read tile set file " + path + ": " + special.reason);

        const std::string imageMap = mapNaming(
            scratch.path(), R"("tilesets":[],"layers":[{"type":"imagelayer","name":"sky","image":")" + path + R"("}])");
        const auto image = thrownError<engine::EngineError>([&] { TileMap2D map(imageMap); });
        ASSERT_TRUE(image);
        EXPECT_STREQ(image->what(), ("Failed to load Texture from file: " + path).c_str());
        EXPECT_EQ(image->reason(), "used by image layer 'sky': " + special.reason);

        const auto sound = thrownError<engine::EngineError>([&] { engine::Sound step(path); });
        ASSERT_TRUE(sound);
        EXPECT_STREQ(sound->what(), ("Failed to load Sound from file: " + path).c_str());
        EXPECT_EQ(sound->reason(), special.reason);
    }
}

}  // namespace
