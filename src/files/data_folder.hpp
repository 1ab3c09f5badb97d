// Finding the game's data folder when it is started from anywhere, installed or in a build tree.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace files {

constexpr const char* kLevelFileName = "Level 1.tmj";  ///< the game's own level, in the data folder

// The folders that may hold the game's data, in the order they are tried:
//   "Data" in the working directory (as a relative path, so that messages name it "Data/...");
//   the Data folder beside the executable (a build tree);
//   `installedFromExecutable`, relative to the executable's folder (an installed game).
// `executableFolder` may be empty when it is not known; then only the first is tried.
std::vector<std::string> dataFolderCandidates(const std::filesystem::path& executableFolder,
                                              const std::filesystem::path& installedFromExecutable);

// The first of the candidates that holds the game's own level, or nothing when none does. An
// unrelated or empty Data/ where the game happens to be started is passed over; a level that
// is there but broken (a dangling link, say) still makes its folder the one in use, so that
// what is wrong with it is reported.
std::optional<std::string> chooseDataFolder(const std::filesystem::path& executableFolder,
                                            const std::filesystem::path& installedFromExecutable);

// The folder holding the running program, or empty when the system does not say.
std::filesystem::path executableFolder();

}  // namespace files
