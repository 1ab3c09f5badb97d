// libFuzzer target for the map reader: any text must either load into a consistent map or come
// back with its error: a whole-file failure with its message, or bad content whose text starts
// with "ERROR: ". Anything else (a crash, a sanitizer report, any exception) is a finding.
#include "tiled/tiled.hpp"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// External tile sets named by fuzzed maps resolve here, next to the fixtures.
const std::filesystem::path kTilesetDir = std::filesystem::path(PIPWICK_SOURCE_DIR) / "tests/tiled/fixtures";

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool ownsTileset(const tiled::Map& map, const tiled::Tileset& set) {
    for (const auto& own : map.tilesets()) {
        if (own.get() == &set) return true;
    }
    return false;
}

// What the game relies on: tiles of the map's own sets, cells column by column, each once.
void checkLayers(const tiled::Map& map, const std::vector<tiled::Layer>& layers) {
    for (const auto& layer : layers) {
        const std::vector<tiled::TileObject> objects(layer.tileObjects().begin(), layer.tileObjects().end());
        for (std::size_t i = 0; i < objects.size(); ++i) {
            require(ownsTileset(map, objects[i].tile().tileset()));
            if (i > 0) {
                const auto& a = objects[i - 1];
                const auto& b = objects[i];
                require(a.column() < b.column() || (a.column() == b.column() && a.row() < b.row()));
            }
        }
        checkLayers(map, layer.layers());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto map = tiled::parseText(text, kTilesetDir);
    if (const tiled::ReadError* error = map.error()) {
        const std::string message = error->what();
        require(error->isWholeFile() ? !message.empty() : message.starts_with("ERROR: "));
    } else {
        checkLayers(*map, map->layers());
    }
    return 0;
}
