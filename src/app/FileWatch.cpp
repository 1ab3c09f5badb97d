// Polling files for saves and permission changes: compare what a look sees with what was seen,
// then let it settle.
#include "app/detail/FileWatch.hpp"

#include "app/detail/FileAccess.hpp"

#include <utility>

void FileWatch::watch(std::vector<std::filesystem::path> files, Clock::time_point now) {
    files_ = std::move(files);
    seen_ = stampsNow();
    changing_ = false;
    nextLook_ = now + kPollInterval;
}

bool FileWatch::changed(Clock::time_point now) {
    if (now < nextLook_) return false;
    nextLook_ = now + kPollInterval;
    std::vector<Stamp> current = stampsNow();
    if (current == seen_) {
        changing_ = false;  // written back as it was: nothing to report
        return false;
    }
    if (changing_ && current == moving_) {
        seen_ = std::move(current);
        changing_ = false;
        return true;
    }
    moving_ = std::move(current);
    changing_ = true;
    return false;
}

std::vector<FileWatch::Stamp> FileWatch::stampsNow() const {
    std::vector<Stamp> stamps;
    stamps.reserve(files_.size());
    for (const auto& file : files_) {
        Stamp stamp{files::stampOf(file)};
        // A change of mode alone counts only where it changes what the game can open (readable).
        if (stamp.file) stamp.file->changedNs = 0;
        stamp.readable = stamp.file && whyUnreadable(file).empty();
        stamps.push_back(stamp);
    }
    return stamps;
}
