// Opening a file without waiting, then refusing what is not a regular file, and reading it.
#include "files/input_file.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace files {
namespace {

// The system's text for an error number ("Permission denied").
std::string systemReason(int error) { return std::generic_category().message(error); }

// What a file of this mode is, when it is not a regular file.
std::string notRegularReason(mode_t mode) {
    const char* kind = S_ISDIR(mode)    ? "a directory"
                       : S_ISFIFO(mode) ? "a FIFO (named pipe)"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "of an unknown kind";
    return std::string("Is ") + kind + ", not a regular file";
}

// Why `path` could not be opened. A socket cannot be opened at all ("no such device or
// address"); what the name leads to says more then.
FileFailure openFailure(const std::filesystem::path& path, int error) {
    struct stat status {};
    if (error == ENXIO && ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        return {0, notRegularReason(status.st_mode)};
    }
    return {error, systemReason(error)};
}

}  // namespace

bool FileFailure::missing() const { return error == ENOENT || error == ENOTDIR; }

InputFile::InputFile(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO nobody writes to, or a device, returns at once instead of
    // waiting; the file is then looked at through the descriptor itself, so nothing can be
    // swapped in between the look and the read.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        failure_ = openFailure(path, errno);
        return;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        failure_ = {errno, systemReason(errno)};
    } else if (!S_ISREG(status.st_mode)) {
        failure_ = {0, notRegularReason(status.st_mode)};
    }
    if (!failure_.reason.empty()) {
        ::close(descriptor);
        return;
    }
    // A regular file never blocks; reads go on as for any file opened the usual way.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    descriptor_ = descriptor;
    size_ = std::uintmax_t(status.st_size);
}

InputFile::~InputFile() { close(); }

InputFile::InputFile(InputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      stream_(std::exchange(other.stream_, nullptr)),
      size_(other.size_),
      failure_(std::move(other.failure_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        stream_ = std::exchange(other.stream_, nullptr);
        size_ = other.size_;
        failure_ = std::move(other.failure_);
    }
    return *this;
}

void InputFile::close() noexcept {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    } else if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
    stream_ = nullptr;
    descriptor_ = -1;
}

bool InputFile::read(void* into, std::size_t bytes) {
    auto* out = static_cast<char*>(into);
    while (isOpen() && bytes > 0) {
        const ssize_t got = ::read(descriptor_, out, bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failure_ = {errno, systemReason(errno)};
            return false;
        }
        if (got == 0) {
            failure_ = {0, "The file ended early: it changed while it was read"};
            return false;
        }
        out += got;
        bytes -= std::size_t(got);
    }
    return isOpen();
}

std::FILE* InputFile::stream() {
    if (stream_ == nullptr && isOpen()) {
        stream_ = ::fdopen(descriptor_, "rb");
        if (stream_ == nullptr) failure_ = {errno, systemReason(errno)};
    }
    return stream_;
}

}  // namespace files
