// Pipwick: read the command line, find the data, open the window and the audio device, then
// hand over to the frame loop.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/FrameLoop.hpp"
#include "app/GameScenes.hpp"
#include "app/GameWindow.hpp"
#include "app/detail/FileAccess.hpp"
#include "app/detail/LevelWatch.hpp"
#include "app/detail/Options.hpp"
#include "core/GameFiles.hpp"
#include "engine/engine.hpp"
#include "files/data_folder.hpp"

namespace {
constexpr int kUsageExitStatus = 2;

// What to say when no folder holds the game's data: every folder that was looked in.
std::string noDataFolderText(const std::vector<std::string>& looked) {
    std::string folders;
    for (const std::string& folder : looked) folders += (folders.empty() ? "" : ", ") + folder;
    return std::string("no data folder: none of ") + folders + " holds " + files::kLevelFileName;
}

// Chooses the data folder in use and the level to play, as the options and the surroundings
// say. Returns why the game cannot start with them (no data folder, or a map named on the
// command line that cannot be read), or "" when it can.
std::string chooseGameFiles(const Options& options) {
    const std::filesystem::path programFolder = files::executableFolder();
    const std::optional<std::string> folder = files::chooseDataFolder(programFolder, PIPWICK_DATA_FROM_EXECUTABLE);
    if (!folder) return noDataFolderText(files::dataFolderCandidates(programFolder, PIPWICK_DATA_FROM_EXECUTABLE));
    GameFiles gameFiles;
    gameFiles.dataFolder = *folder;
    gameFiles.levelFile =
        options.levelFile.empty() ? gameFiles.dataFolder + "/" + files::kLevelFileName : options.levelFile;
    engine::logInfo("DATA: reading the game's files from %s", gameFiles.dataFolder.c_str());
    setGameFiles(gameFiles);
    if (options.levelFile.empty()) return {};
    engine::logInfo("DATA: level %s", gameFiles.levelFile.c_str());
    const std::string why = whyUnreadable(options.levelFile);
    return why.empty() ? why : options.levelFile + ": " + why;
}

// Opens the window and the audio device and plays until the player quits; the exit status is the
// frame loop's. Everything opened here closes in the reverse order, the window last. Without the
// files to play, the game ends before the window opens.
int play(const Options& options) {
    if (const std::string problem = chooseGameFiles(options); !problem.empty()) {
        reportStartupFailure(problem);
        return 1;
    }
    try {
        engine::Window window(kWindowWidth, kWindowHeight, kWindowTitle);
        engine::AudioDevice audio;
        registerGameScenes();
        std::optional<LevelWatch> watch;
        if (options.watch) watch.emplace(gameFiles().levelFile);
        FrameCaptures captures;
        std::vector<FrameHooks*> hooks;
        if (watch) hooks.push_back(&*watch);
        hooks.push_back(&captures);
        return runFrameLoop(options.start ? makeLevelScene : makeFirstScene, std::move(hooks));
    } catch (const engine::EngineError& error) {
        // Only the window or the audio device can fail out here; whatever was opened
        // has been closed by the time we get here.
        reportStartupError(error);
        return 1;
    }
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
