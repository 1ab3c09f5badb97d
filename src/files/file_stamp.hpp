// What tells one state of a file from another without reading it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace files {

// A file's identity (device and inode: a file saved by renaming a new one over it is another)
// and its size, last write and last change of any kind (a chmod too), to the nanosecond.
struct FileStamp {
    std::uint64_t device = 0;     ///< the file system it is on
    std::uint64_t inode = 0;      ///< which file it is there
    std::uint64_t size = 0;       ///< in bytes
    std::int64_t modifiedNs = 0;  ///< last write of its content
    std::int64_t changedNs = 0;   ///< last change of its content or its attributes
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` (links followed); none when the system cannot tell it.
std::optional<FileStamp> stampOf(const std::filesystem::path& path);

}  // namespace files
