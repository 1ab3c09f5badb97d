// Where the assets are: the working directory first, then the program's own surroundings.
#include "app/detail/DataFolder.hpp"

#include <system_error>

namespace {

constexpr const char* kWorkingDataFolder = "Data";

bool isFolder(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

}  // namespace

std::string chooseDataFolder(const std::filesystem::path& executableFolder,
                             const std::filesystem::path& installedFromExecutable) {
    if (isFolder(kWorkingDataFolder) || executableFolder.empty()) return kWorkingDataFolder;
    const std::filesystem::path beside = executableFolder / kWorkingDataFolder;
    if (isFolder(beside)) return beside.lexically_normal().generic_string();
    const std::filesystem::path installed = executableFolder / installedFromExecutable;
    if (isFolder(installed)) return installed.lexically_normal().generic_string();
    return kWorkingDataFolder;
}

std::filesystem::path executableFolder() {
    std::error_code error;
    // Linux names the running program's file here, with every link resolved.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}
