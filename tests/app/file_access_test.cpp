// Whether a file can be read, as the game checks it before reading and while watching: each kind
// of file that cannot be read gets the system's reason, and none of them blocks.
#include <unistd.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/detail/FileAccess.hpp"
#include "support/scratch_directory.hpp"
#include "support/unprivileged.hpp"

namespace {

TEST(WhyUnreadable, GivesTheSystemsReasonForEachKindOfFile) {
    const testing_support::ScratchDirectory scratch{"pipwick-access"};
    const std::filesystem::path folder = scratch.path();
    std::ofstream(folder / "map.tmj") << "{}";
    std::ofstream(folder / "empty.tmj");
    std::filesystem::create_directory(folder / "maps.tmj");
    ASSERT_EQ(::mkfifo((folder / "pipe.tmj").c_str(), 0644), 0);
    std::filesystem::create_symlink("gone.tmj", folder / "link.tmj");
    const std::string longName(300, 'x');

    struct Case {
        std::filesystem::path file;
        std::string reason;
    };
    const Case cases[] = {
        {folder / "map.tmj", ""},
        {folder / "empty.tmj", ""},
        {folder / "missing.tmj", "No such file or directory"},
        {folder / "link.tmj", "No such file or directory"},  // a link to nothing
        {folder / "maps.tmj", "Is a directory, not a regular file"},
        {folder / "pipe.tmj", "Is a FIFO (named pipe), not a regular file"},  // and no wait for a writer
        {"/dev/null", "Is a character device, not a regular file"},
        {folder / "map.tmj" / "inside.tmj", "Not a directory"},
        {folder / longName, "File name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        EXPECT_EQ(whyUnreadable(c.file), c.reason);
    }
}

TEST(WhyUnreadable, APermissionThatStopsTheReaderIsNamedAndItsMendingSeen) {
    EXPECT_TRUE(testing_support::runUnprivileged([] {
        const testing_support::ScratchDirectory scratch{"pipwick-access"};
        const std::filesystem::path map = scratch.path() / "map.tmj";
        std::ofstream(map) << "{}";
        const bool denied = ::chmod(map.c_str(), 0) == 0 && whyUnreadable(map) == "Permission denied";
        const bool mended = ::chmod(map.c_str(), 0644) == 0 && whyUnreadable(map).empty();
        return denied && mended;
    }));
}

}  // namespace
