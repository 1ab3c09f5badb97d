// Checking that a file can be read, by opening it the way a reader would, without reading it.
#include "app/detail/FileAccess.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

std::string whyUnreadable(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return std::strerror(errno);
    if (S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
    // Opening a FIFO could wait for a writer and opening a device could act on it: only a
    // regular file is opened at all.
    if (!S_ISREG(status.st_mode)) return "not a regular file";
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return std::strerror(errno);
    ::close(descriptor);
    return {};
}
