// Reloading the level's map after a save, and the banner that shows why a save did not load.
#include "app/detail/LevelWatch.hpp"

#include "app/detail/TextWrap.hpp"

#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>
#include <utility>

#include "engine/engine.hpp"
#include "scenes/LevelView.hpp"
#include "scenes/PipwickScene.hpp"
#include "tiled/tiled.hpp"
#include "tilemap/TileMap2D.hpp"
#include "tilemap/map_warnings.hpp"

namespace {

using Clock = FileWatch::Clock;

constexpr int kBannerTextSize = 20;        // as on the error screen
constexpr int kBannerMargin = 10;
constexpr float kBannerLineAdvance = 1.5f;  // the engine's distance between lines, in text sizes

// The map's external tile sets, and its images as the map loader opens them.
void addNamedFiles(const std::string& mapFile, const tiled::Map& map, std::vector<std::filesystem::path>& files) {
    for (const auto& tileset : map.tilesets()) {
        if (!tileset->source().empty())
            files.push_back(std::filesystem::path(mapFile).parent_path() / tileset->source());
    }
    for (const auto& image : TileMap2D::imagesOf(map, mapFile)) files.push_back(image.file);
}

// The map as the map loader reads it, before anything is refused; throws the reader's error.
std::unique_ptr<tiled::Map> readLevel(const std::string& mapFile) {
    return tiled::parse(mapFile, tiled::isLzmaFileName(mapFile));
}

void sortUnique(std::vector<std::filesystem::path>& files) {
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
}

// The failure text without the line breaks it may end with.
std::string bannerText(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The message of whatever a reload threw: any standard exception's what(), else as the error
// screen would say it.
std::string messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return describeError(error);
    }
}

// The banner's lines for what a reload threw: its message, then why and the map checker's words
// for it, as the error screen shows them.
std::string describe(const std::exception_ptr& error) {
    const std::string details = describeDetails(error);
    return bannerText(details.empty() ? messageOf(error) : bannerText(messageOf(error)) + "\n" + details);
}

// The warnings the banner shows as well as the log: those about a view left empty, or a layer
// shown otherwise than the editor shows it. The rest (the view showing only part of the map,
// the background, the map's orientation) are the log's alone.
bool isForTheBanner(const tilemap::MapWarning& warning) {
    static const char* const kCodes[] = {"view-shows-nothing", "repeat-band", "hidden-layer", "layer-opacity",
                                         "layer-tint",         "flipped-cells", "tile-anchor"};
    return std::any_of(std::begin(kCodes), std::end(kCodes), [&](const char* code) { return warning.code == code; });
}

std::string bannerWarnings(const std::vector<tilemap::MapWarning>& warnings) {
    std::string text;
    for (const tilemap::MapWarning& warning : warnings) {
        if (isForTheBanner(warning)) text += (text.empty() ? "" : "\n") + ("warning: " + warning.text);
    }
    return text;
}

// What levelFiles lists, for `map` as read from `mapFile` (null when it could not be read).
std::vector<std::filesystem::path> filesOf(const std::string& mapFile, const tiled::Map* map) {
    std::vector<std::filesystem::path> files{mapFile};
    if (map) addNamedFiles(mapFile, *map, files);
    sortUnique(files);
    return files;
}

// What levelFiles lists for `map`; for bad content, the map alone, until a save makes it readable again.
std::vector<std::filesystem::path> watchedFiles(const std::string& mapFile, const tiled::Map* map) {
    try {
        return filesOf(mapFile, map);
    } catch (const std::exception&) {
        return {mapFile};
    }
}

// Where the game will show `map` otherwise than the editor, as the map checker warns of it.
std::vector<tilemap::MapWarning> warningsOf(const tiled::Map* map, const std::string& mapFile,
                                            tilemap::WarningPictures& pictures) {
    if (!map) return {};
    return tilemap::mapWarnings(*map, levelGameView(engine::screenWidth(), engine::screenHeight()), mapFile,
                                &pictures);
}

void logWarnings(const std::string& mapFile, const std::vector<tilemap::MapWarning>& warnings) {
    for (const tilemap::MapWarning& warning : warnings) {
        engine::logWarning("WATCH: %s: warning: %s", mapFile.c_str(), warning.text.c_str());
    }
}

}  // namespace

std::vector<std::filesystem::path> levelFiles(const std::string& mapFile) {
    std::unique_ptr<tiled::Map> map;
    try {
        map = readLevel(mapFile);
    } catch (const tiled::ReadError&) {
        // a map that cannot be read is watched alone
    }
    return watchedFiles(mapFile, map.get());
}

LevelWatch::LevelWatch(std::string mapFile) : mapFile_(std::move(mapFile)) {}

void LevelWatch::afterUpdate(Scene& current) { track(current); }

void LevelWatch::track(Scene& current) {
    auto* level = dynamic_cast<PipwickScene*>(&current);
    if (level == nullptr) {
        watched_ = nullptr;
        return;
    }
    if (level != watched_) {
        follow(*level);
        return;
    }
    if (files_.changed(Clock::now())) reload(*level);
}

void LevelWatch::drawOver(Scene& current) {
    if ((failure_.empty() && warnings_.empty()) || &current != watched_) return;
    const float width = static_cast<float>(engine::screenWidth());
    // At most a screenful of lines is wrapped and drawn, however long the failure's text: the
    // failure, then the warnings from the next line on, as banner() joins them.
    const float lineHeight = kBannerLineAdvance * kBannerTextSize;
    const auto room = static_cast<std::size_t>(
        std::max(1.0f, (static_cast<float>(engine::screenHeight()) - 2.0f * kBannerMargin) / lineHeight));
    const std::vector<std::string> lines =
        wrapTextWithin(failure_, warnings_, kBannerTextSize, width - 2.0f * kBannerMargin, room).lines;
    const float height = 2.0f * kBannerMargin + static_cast<float>(lines.size()) * lineHeight;
    engine::drawRectangle({0.0f, 0.0f, width, height}, engine::RED);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const int y = kBannerMargin + static_cast<int>(static_cast<float>(index) * lineHeight);
        engine::drawText(lines[index], kBannerMargin, y, kBannerTextSize, engine::WHITE);
    }
}

bool LevelWatch::reload(TileMap2DScene& level) {
    const auto started = Clock::now();
    std::vector<std::filesystem::path> files{mapFile_};
    std::vector<tilemap::MapWarning> warnings;
    try {
        // The map is read once, for the files to watch and for the level alike.
        std::unique_ptr<tiled::Map> map = readLevel(mapFile_);
        files = filesOf(mapFile_, map.get());
        warnings = warningsOf(map.get(), mapFile_, warningPictures_);
        // A map that loads can be drawn: loading refuses what drawing could not show (an object
        // layer). Only a loaded map replaces the old one, whose textures then go, but for those
        // of unchanged pictures, which the new one shares instead of decoding them again.
        level.tileMap = std::make_shared<TileMap2D>(std::move(map), mapFile_, level.tileMap.get());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        failure_ = describe(error);
        engine::logWarning("WATCH: %s did not load, keeping the last good map: %s", mapFile_.c_str(),
                           bannerText(messageOf(error)).c_str());
        watchFiles(files);  // and what the last good map used, so fixing any of them is seen
        return false;
    }
    failure_.clear();
    warnings_ = bannerWarnings(warnings);
    files_.watch(files, Clock::now());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    engine::logInfo("WATCH: reloaded %s (%lld ms)", mapFile_.c_str(), static_cast<long long>(took.count()));
    logWarnings(mapFile_, warnings);
    return true;
}

void LevelWatch::follow(TileMap2DScene& level) {
    watched_ = &level;
    failure_.clear();
    // The level has just loaded its map: the files to watch and the warnings are that map's.
    const tiled::Map* map = level.tileMap ? &level.tileMap->tiledMap() : nullptr;
    files_.watch(watchedFiles(mapFile_, map), Clock::now());
    engine::logInfo("WATCH: watching %zu files of %s", files_.files().size(), mapFile_.c_str());
    const std::vector<tilemap::MapWarning> warnings = warningsOf(map, mapFile_, warningPictures_);
    warnings_ = bannerWarnings(warnings);
    logWarnings(mapFile_, warnings);
}

// Neither part ends in a line break: the failure is trimmed as it is described, and warnings are joined without one.
std::string LevelWatch::banner() const {
    return failure_.empty() || warnings_.empty() ? failure_ + warnings_ : failure_ + "\n" + warnings_;
}

void LevelWatch::watchFiles(const std::vector<std::filesystem::path>& extra) {
    std::vector<std::filesystem::path> files = files_.files();
    files.insert(files.end(), extra.begin(), extra.end());
    sortUnique(files);
    files_.watch(std::move(files), Clock::now());
}
