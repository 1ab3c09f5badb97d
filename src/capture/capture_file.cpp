// Capture files that are complete or absent: written aside, then renamed into place.
#include "capture/detail/capture_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "engine/engine.hpp"

namespace capture::detail {
namespace {

// A name beside `name`, hidden and unique to this process and attempt. Built by appending to
// one string: GCC 12 sees a possible overlap (-Wrestrict) in `"." + std::string` once inlined.
std::string temporaryNameFor(const std::string& name, int attempt) {
    const std::filesystem::path path(name);
    std::string hidden(1, '.');
    hidden += path.filename().string();
    hidden += engine::textFormat(".%d-%d.part", getpid(), attempt);
    return (path.parent_path() / hidden).string();
}

constexpr int kCreateAttempts = 100;
constexpr mode_t kNewFileMode = 0666;  // the system takes the umask off

}  // namespace

CaptureFile::CaptureFile(std::string name) : name_(std::move(name)) {
    for (int attempt = 0; attempt < kCreateAttempts && descriptor_ < 0; ++attempt) {
        temporary_ = temporaryNameFor(name_, attempt);
        descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (descriptor_ < 0 && errno != EEXIST) break;
    }
    if (descriptor_ < 0) {
        fail(std::strerror(errno));
        temporary_.clear();
    }
    pending_.reserve(kBlockSize);
}

CaptureFile::~CaptureFile() { discard(); }

bool CaptureFile::fail(const char* reason) {
    if (failure_.empty()) failure_ = reason;
    return false;
}

bool CaptureFile::write(const void* data, std::size_t size) {
    if (failed()) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    pending_.insert(pending_.end(), bytes, bytes + size);
    return pending_.size() < kBlockSize || flush();
}

bool CaptureFile::flush() {
    if (failed()) return false;
    std::size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t written = ::write(descriptor_, pending_.data() + done, pending_.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return fail(std::strerror(errno));
        done += static_cast<std::size_t>(written);
    }
    flushed_ += pending_.size();
    pending_.clear();
    return true;
}

bool CaptureFile::overwrite(std::size_t offset, const void* data, std::size_t size) {
    if (failed() || !flush()) return false;
    if (offset + size > flushed_) return fail("overwriting past the end");
    const ssize_t written = ::pwrite(descriptor_, data, size, static_cast<off_t>(offset));
    if (written < 0) return fail(std::strerror(errno));
    if (static_cast<std::size_t>(written) != size) return fail("short write");
    return true;
}

bool CaptureFile::commit() {
    if (failed() || !flush()) {
        discard();
        return false;
    }
    // Synced before the rename, so that the name never points at data still on its way.
    if (::fsync(descriptor_) != 0 || ::close(std::exchange(descriptor_, -1)) != 0 ||
        std::rename(temporary_.c_str(), name_.c_str()) != 0) {
        fail(std::strerror(errno));
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void CaptureFile::discard() {
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace capture::detail
