// Writing the checker's pictures beside their target and renaming them over it once complete.
#include "output_file.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace mapcheck {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& target, int error) {
    throw std::runtime_error("ERROR: cannot write " + target.string() + ": " + std::strerror(error));
}

// Every byte into `fd`, through short writes and interruptions; the error number, or 0.
int writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        bytes = bytes.subspan(std::size_t(written));
    }
    return 0;
}

// The new file beside the target until it is renamed over it: removed if that never happens.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& beside)
        : name_((beside.parent_path() / ("." + beside.filename().string() + ".XXXXXX")).string()),
          fd_(::mkostemp(name_.data(), O_CLOEXEC)) {}
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (fd_ != kRenamed) ::unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return fd_ >= 0; }  ///< whether the file could be made
    int fd() const { return fd_; }             ///< its descriptor, while it is open
    // Closes it; the error number, or 0. A full disk may show only here.
    int close() {
        const int result = ::close(fd_);
        fd_ = kClosed;
        return result == 0 ? 0 : errno;
    }
    // Renames the closed file to `target`; the error number, or 0.
    int renameTo(const fs::path& target) {
        if (std::rename(name_.c_str(), target.c_str()) != 0) return errno;
        fd_ = kRenamed;
        return 0;
    }

private:
    static constexpr int kClosed = -1;
    static constexpr int kRenamed = -2;
    std::string name_;
    int fd_;
};

// The permissions a new file gets, or those of the file that is there.
mode_t modeFor(const fs::path& file) {
    struct stat there {};
    if (::stat(file.c_str(), &there) == 0) return there.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void writeInto(const fs::path& target, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) fail(target, errno);
    const int writeError = writeAll(fd, bytes);
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    if (writeError || closeError) fail(target, writeError ? writeError : closeError);
}

void writeBeside(const fs::path& target, const fs::path& file, std::span<const std::uint8_t> bytes) {
    TemporaryFile temporary(file);
    if (!temporary.created()) fail(target, errno);
    if (::fchmod(temporary.fd(), modeFor(file)) != 0) fail(target, errno);
    if (const int error = writeAll(temporary.fd(), bytes)) fail(target, error);
    if (::fsync(temporary.fd()) != 0) fail(target, errno);
    if (const int error = temporary.close()) fail(target, error);
    if (const int error = temporary.renameTo(file)) fail(target, error);
}

}  // namespace

void writeWholeFile(const fs::path& target, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) return writeInto(target, bytes);
    // A link to a picture stays a link: the picture it leads to is replaced.
    const fs::path file =
        fs::is_symlink(fs::symlink_status(target, error)) && fs::exists(status) ? fs::canonical(target, error) : target;
    writeBeside(target, error ? target : file, bytes);
}

}  // namespace mapcheck
