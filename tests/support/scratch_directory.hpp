// Scratch folders for tests that write files or need a working directory of their own.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testing_support {

// A new, empty folder under the system's temporary folder, named `prefix` plus a unique
// suffix; removed with everything in it when the object goes.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& prefix) : path_(make(prefix)) {}
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }  ///< the folder itself

private:
    static std::filesystem::path make(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch directory");
        return pattern;
    }

    std::filesystem::path path_;
};

// Makes `directory` the working directory for the lifetime of the object, then restores the
// one before.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& directory) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// A new, empty scratch folder made the working directory for the lifetime of the object;
// the previous working directory comes back before the folder is removed.
class ScratchWorkingDirectory {
public:
    explicit ScratchWorkingDirectory(const std::string& prefix) : scratch_(prefix), entered_(scratch_.path()) {}

    const std::filesystem::path& path() const { return scratch_.path(); }  ///< the folder itself

private:
    ScratchDirectory scratch_;
    WorkingDirectory entered_;
};

}  // namespace testing_support
