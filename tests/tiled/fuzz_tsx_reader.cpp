// libFuzzer target for tile set files in XML: each input is saved as the TSX file that a small
// map names, and reading the map must end in a map whose cells show tiles of its one set, or in
// bad content with an "ERROR: " text (the map's own text is always whole).
#include "fuzz_checks.hpp"
#include "support/scratch_directory.hpp"
#include "tiled/tiled.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Two cells of the tile set; its image may be the fixtures' 73 x 37 terrain picture.
const std::string kMap =
    R"({"width":2,"height":1,"tilewidth":16,"tileheight":16,"infinite":false,)"
    R"("layers":[{"name":"ground","type":"tilelayer","width":2,"height":1,"data":[1,2]}],)"
    R"("tilesets":[{"firstgid":1,"source":"set.tsx"}]})";

// A folder of this process's own with the terrain picture, where each input becomes set.tsx;
// removed when the process ends normally.
const std::filesystem::path& workFolder() {
    static const testing_support::ScratchDirectory folder("pipwick-fuzz-tsx");
    static const std::filesystem::path path = [] {
        std::filesystem::copy_file(std::filesystem::path(PIPWICK_SOURCE_DIR) / "tests/tiled/fixtures/terrain.png",
                                   folder.path() / "terrain.png");
        return folder.path();
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = workFolder();
    std::ofstream(folder / "set.tsx", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::unique_ptr<tiled::Map> map;
    try {
        map = tiled::parseText(kMap, folder);
    } catch (const tiled::ReadError& error) {
        fuzz_checks::require(!error.isWholeFile() && std::string(error.what()).starts_with("ERROR: "));
        return 0;
    }
    for (const auto& object : map->layers().at(0).tileObjects()) {
        fuzz_checks::require(&object.tile().tileset() == map->tilesets().at(0).get());
        fuzz_checks::require(map->tilesets()[0]->tile(object.tile().id()) == &object.tile());
    }
    return 0;
}
