// Names that lead to something other than a regular file (a FIFO, a directory, a device), for
// tests of what the game says when it is given one to read. Opening any of them the usual way
// would wait for a writer, fail late or read without end.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// One such name, and the reason the game gives for it.
struct SpecialFile {
    std::string kind;            ///< for the test's trace
    std::filesystem::path path;  ///< where it is
    std::string reason;          ///< the game's reason for not reading it
};

// A FIFO and a directory made in `folder` under names that end in `suffix` (so that they look
// like the file they stand for), and the endless device /dev/zero.
inline std::vector<SpecialFile> specialFiles(const std::filesystem::path& folder, const std::string& suffix) {
    const std::filesystem::path fifo = folder / ("pipe" + suffix);
    const std::filesystem::path directory = folder / ("folder" + suffix);
    if (::mkfifo(fifo.c_str(), 0644) != 0) throw std::runtime_error("cannot make a FIFO in " + folder.string());
    std::filesystem::create_directory(directory);
    return {
        {"FIFO", fifo, "Is a FIFO (named pipe), not a regular file"},
        {"directory", directory, "Is a directory, not a regular file"},
        {"device", "/dev/zero", "Is a character device, not a regular file"},
    };
}

}  // namespace testing_support
