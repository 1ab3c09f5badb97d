// Noticing that files were saved, or became readable or unreadable, by polling them.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "files/file_stamp.hpp"

// Watches a set of files. It looks at them at most once per poll interval, and reports a
// change only once the files have held still for one more interval, so that a save still
// being written is not read half-way. A change of permission counts too: a file mended with
// chmod, not saved, is read again, and so is a file replaced by another of the same size and time.
// Cheap: a stat and an open per file and poll.
class FileWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPollInterval{100};  ///< time between looks

    // Watches `files` from now on, taking their present state as seen.
    void watch(std::vector<std::filesystem::path> files, Clock::time_point now);
    // True once for each settled change since the last one reported; call it every frame.
    bool changed(Clock::time_point now);
    const std::vector<std::filesystem::path>& files() const { return files_; }  ///< what is watched

private:
    // What a look at one file sees. Its stamp holds which file the name leads to, so a save that
    // writes a new file and renames it over the old one is seen even when size and time agree (a
    // file system that keeps whole seconds).
    struct Stamp {
        std::optional<files::FileStamp> file;  ///< none while it is missing
        bool readable = false;                 ///< the game could open it now
        bool operator==(const Stamp&) const = default;
    };

    std::vector<std::filesystem::path> files_;  ///< in the order given
    std::vector<Stamp> seen_;                   ///< the state last reported (or taken at watch)
    std::vector<Stamp> moving_;                 ///< a newer state, waiting to hold still
    bool changing_ = false;                     ///< moving_ holds a state that differs from seen_
    Clock::time_point nextLook_;                ///< no look before this

    std::vector<Stamp> stampsNow() const;  ///< the files' state now
};
