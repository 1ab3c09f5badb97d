// What the web page's Level Lab asks of the game about a level folder it has put into the page's
// file system, which is then the working directory: the files a map reads, the map checker's
// report, the level's first frame, and playing the level. The page calls these between frames.
#include "app/detail/LevelLab.hpp"

#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/detail/LevelWatch.hpp"
#include "core/GameFiles.hpp"
#include "engine/engine.hpp"
#include "engine/render_target.hpp"
#include "mapreport/map_report.hpp"
#include "scenes/PipwickScene.hpp"
#include "tiled/tiled.hpp"

namespace {

// Where the page unpacks the game's own Data/: Pipwick's sprite and sounds.
constexpr const char* kPageDataFolder = "/Data";
constexpr int kBytesPerPixel = 4;

// The last text handed to the page; it stays valid until the next call.
std::string answer;
// The last first frame drawn, RGBA, kGameFrameWidth x kGameFrameHeight.
std::vector<std::uint8_t> previewPixels;

const char* handBack(std::string text) {
    answer = std::move(text);
    return answer.c_str();
}

// The files a map reads, from the working directory: the map, the tile set files it names, and,
// once those are there, the images it loads; each once, in that order, its path made plain.
std::vector<std::string> filesMapReads(const std::string& mapFile) {
    std::vector<std::filesystem::path> files = tiled::namedTilesetFiles(mapFile, tiled::isLzmaFileName(mapFile));
    for (auto& file : levelFiles(mapFile)) files.push_back(std::move(file));
    std::vector<std::string> names{std::filesystem::path(mapFile).lexically_normal().generic_string()};
    for (const auto& file : files) {
        std::string name = file.lexically_normal().generic_string();
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

// What the player sees when the level starts, as the map checker's --view draws it: the level's
// scene made current and drawn once, before any step, here into a picture of the game's frame.
void drawFirstFrame(const std::string& mapFile) {
    const GameFiles playing = gameFiles();
    setGameFiles({kPageDataFolder, mapFile});
    try {
        engine::RenderTarget frame(mapreport::kGameFrameWidth, mapreport::kGameFrameHeight);
        previewPixels.assign(std::size_t(frame.width()) * frame.height() * kBytesPerPixel, 0);
        bool read = false;
        {
            const engine::DrawingInto into(frame);
            PipwickScene level;
            level.init();
            level.start();
            level.draw();
            read = engine::readPixels(0, 0, frame.width(), frame.height(), previewPixels.data());
        }
        if (!read) throw std::runtime_error("ERROR: cannot read the drawn view back");
    } catch (...) {
        setGameFiles(playing);
        throw;
    }
    setGameFiles(playing);
    // The frame has no transparency; the page shows these pixels as they are.
    for (std::size_t alpha = 3; alpha < previewPixels.size(); alpha += kBytesPerPixel) previewPixels[alpha] = 0xff;
}

}  // namespace

OpenedLevel& levelLabLevel() {
    static OpenedLevel opened;
    return opened;
}

extern "C" {

// The files the map at `mapFile` reads, as a JSON array of paths from the working directory.
EMSCRIPTEN_KEEPALIVE const char* pipwick_level_files(const char* mapFile) {
    return handBack(
        nlohmann::json(filesMapReads(mapFile)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The JSON document that `pipwick-mapcheck --json MAP` prints for the map, in the working directory.
EMSCRIPTEN_KEEPALIVE const char* pipwick_level_report(const char* mapFile) {
    return handBack(mapreport::jsonDocument({mapreport::describeJson(mapreport::checkMap(mapFile))}));
}

// Draws the level's first frame; "" when it is drawn (pipwick_level_preview_pixels), else why not.
EMSCRIPTEN_KEEPALIVE const char* pipwick_level_preview(const char* mapFile) {
    try {
        drawFirstFrame(mapFile);
        return handBack("");
    } catch (const std::exception& error) {
        previewPixels.clear();
        return handBack(error.what());
    }
}

// The last first frame drawn: RGBA rows of the game's frame, top first.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* pipwick_level_preview_pixels() { return previewPixels.data(); }

// From now on Start Game plays the map at `mapFile`; with `watch`, reloaded in place after each save.
EMSCRIPTEN_KEEPALIVE void pipwick_play_level(const char* mapFile, int watch) {
    levelLabLevel().open(mapFile, kPageDataFolder, watch != 0);
}

}  // extern "C"
