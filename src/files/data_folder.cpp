// Where the assets are: the working directory first, then the program's own surroundings.
#include "files/data_folder.hpp"

#include <system_error>

namespace files {

namespace {

constexpr const char* kWorkingDataFolder = "Data";

// Whether `folder` has an entry for the game's level, whatever state that entry is in.
bool holdsLevel(const std::filesystem::path& folder) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(folder / kLevelFileName, ignored));
}

}  // namespace

std::vector<std::string> dataFolderCandidates(const std::filesystem::path& executableFolder,
                                              const std::filesystem::path& installedFromExecutable) {
    std::vector<std::string> folders{kWorkingDataFolder};
    if (executableFolder.empty()) return folders;
    folders.push_back((executableFolder / kWorkingDataFolder).lexically_normal().generic_string());
    folders.push_back((executableFolder / installedFromExecutable).lexically_normal().generic_string());
    return folders;
}

std::optional<std::string> chooseDataFolder(const std::filesystem::path& executableFolder,
                                            const std::filesystem::path& installedFromExecutable) {
    for (std::string& folder : dataFolderCandidates(executableFolder, installedFromExecutable)) {
        if (holdsLevel(folder)) return std::move(folder);
    }
    return std::nullopt;
}

std::filesystem::path executableFolder() {
    std::error_code error;
    // Linux names the running program's file here, with every link resolved.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace files
