// Pipwick: read the command line, find the data, open the window and the audio device, then
// hand over to the frame loop.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameLoop.hpp"
#include "app/GameScenes.hpp"
#include "app/GameWindow.hpp"
#include "app/detail/DataFolder.hpp"
#include "app/detail/FileAccess.hpp"
#include "app/detail/LevelWatch.hpp"
#include "app/detail/Options.hpp"
#include "core/GameFiles.hpp"
#include "engine/engine.hpp"

namespace {
constexpr const char* kLevelName = "Level 1.tmj";  // the game's own level, in the data folder
constexpr int kUsageExitStatus = 2;

// The data folder in use and the level to play, as the options and the surroundings say.
GameFiles chooseGameFiles(const Options& options) {
    GameFiles files;
    files.dataFolder = chooseDataFolder(executableFolder(), PIPWICK_DATA_FROM_EXECUTABLE);
    files.levelFile = options.levelFile.empty() ? files.dataFolder + "/" + kLevelName : options.levelFile;
    engine::logInfo("DATA: reading the game's files from %s", files.dataFolder.c_str());
    if (!options.levelFile.empty()) engine::logInfo("DATA: level %s", files.levelFile.c_str());
    return files;
}

// Opens the window and the audio device and plays until the player quits. A map named on the
// command line that cannot be read ends the game before the window opens.
int play(const Options& options) {
    setGameFiles(chooseGameFiles(options));
    if (const std::string why = options.levelFile.empty() ? "" : whyUnreadable(options.levelFile); !why.empty()) {
        reportStartupFailure(options.levelFile + ": " + why);
        return 1;
    }
    try {
        engine::Window window(kWindowWidth, kWindowHeight, kWindowTitle);
        engine::AudioDevice audio;
        registerGameScenes();
        std::optional<LevelWatch> watch;
        if (options.watch) watch.emplace(gameFiles().levelFile);
        runFrameLoop(options.start ? makeLevelScene : makeFirstScene, watch ? &*watch : nullptr);
    } catch (const engine::EngineError& error) {
        // Only the window or the audio device can fail out here; whatever was opened
        // has been closed by the time we get here.
        reportStartupError(error);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.action) {
    case Options::Action::ShowHelp:
        std::fputs(usageText().c_str(), stdout);
        return 0;
    case Options::Action::ShowVersion:
        std::printf("pipwick %s\n", PIPWICK_VERSION);
        return 0;
    case Options::Action::UsageError:
        std::fprintf(stderr, "pipwick: %s\n%s", options.problem.c_str(), usageText().c_str());
        return kUsageExitStatus;
    case Options::Action::Play:
        break;
    }
    return play(options);
}
