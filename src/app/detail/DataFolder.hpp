// Finding the game's data folder when it is started from anywhere, installed or in a build tree.
#pragma once

#include <filesystem>
#include <string>

// The data folder to read from, first found of:
//   "Data" in the working directory (as a relative path, so that messages name it "Data/...");
//   the Data folder beside the executable (a build tree);
//   `installedFromExecutable`, relative to the executable's folder (an installed game).
// When there is none, "Data" again, so that what is missing is reported as "Data/...".
// `executableFolder` may be empty when it is not known; then only the first rule applies.
std::string chooseDataFolder(const std::filesystem::path& executableFolder,
                             const std::filesystem::path& installedFromExecutable);

// The folder holding the running program, or empty when the system does not say.
std::filesystem::path executableFolder();
