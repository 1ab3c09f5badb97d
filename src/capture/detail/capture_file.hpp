// A capture file that appears under its name only once it has been written completely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace capture::detail {

// Written under a temporary name in the same folder and renamed into place by commit(); on
// any failure, or if never committed, the temporary file is removed again. The file gets the
// usual mode for a new file: 0666 less the umask.
class CaptureFile {
public:
    explicit CaptureFile(std::string name);  ///< creates the temporary file beside `name`
    ~CaptureFile();                          ///< removes the temporary file unless committed
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    bool write(const void* data, std::size_t size);  ///< appends; false once anything has failed
    bool flush();  ///< hands what was written so far to the system, so a failure shows now
    bool overwrite(std::size_t offset, const void* data, std::size_t size);  ///< replaces bytes already written
    bool commit();  ///< writes out, syncs and renames into place; false (file removed) on failure
    void discard();  ///< gives up: the temporary file is removed and nothing is put in place
    bool failed() const { return !failure_.empty(); }       ///< something could not be written
    const std::string& failure() const { return failure_; }  ///< the system's reason for the first failure

private:
    bool fail(const char* reason);

    // Writes are gathered into blocks of this size; a GIF arrives in pieces of 255 bytes.
    static constexpr std::size_t kBlockSize = 64 * 1024;

    std::string name_;          ///< where the file goes once complete
    std::string temporary_;     ///< where it is written meanwhile
    int descriptor_ = -1;       ///< the open temporary file; -1 once closed
    std::vector<std::uint8_t> pending_;  ///< written but not yet handed to the system
    std::size_t flushed_ = 0;   ///< bytes already handed to the system
    std::string failure_;       ///< empty while all is well
};

}  // namespace capture::detail
