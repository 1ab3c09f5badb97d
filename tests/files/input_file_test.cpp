// Opening files: a regular file is read; anything else is refused at once, with its reason.
#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/input_file.hpp"
#include "support/scratch_directory.hpp"
#include "support/special_files.hpp"
#include "support/unprivileged.hpp"

namespace {

using files::InputFile;

// Writes 12 bytes, reads them back in one call, asks for one byte more, then moves the open file
// to another object.
TEST(InputFile, ReadsARegularFileWhole) {
    const testing_support::ScratchDirectory scratch("pipwick-input");
    const std::filesystem::path file = scratch.path() / "map.tmj";
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before
    // InputFile opens the file.
    std::ofstream(file) << "{\"width\": 4}";
    InputFile in(file);
    ASSERT_TRUE(in.isOpen()) << in.failure().reason;
    ASSERT_EQ(in.size(), 12u);
    std::string text(in.size(), '\0');
    ASSERT_TRUE(in.read(text.data(), text.size()));
    EXPECT_EQ(text, "{\"width\": 4}");
    // The first read used up all 12 bytes, so a request for even one more has to fail.
    EXPECT_FALSE(in.read(text.data(), 1)) << "past the end";
    InputFile moved(std::move(in));
    EXPECT_TRUE(moved.isOpen());
    EXPECT_NE(moved.stream(), nullptr);
}

// A socket in `folder`, left bound until the test ends.
std::filesystem::path bindSocket(const std::filesystem::path& folder, int& descriptor) {
    const std::filesystem::path path = folder / "socket.png";
    // The caller owns this descriptor and closes it once the cases have run.
    descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short of the array, so the path stays
    // null-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // An ASSERT would not compile here, since it returns nothing and this function returns a path.
    EXPECT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    return path;
}

// Each of these would hang, fail late or never end when opened the usual way; each is
// refused at once with its own reason (a hang ends in ctest's timeout).
TEST(InputFile, RefusesWhatIsNoRegularFileAtOnceWithItsReason) {
    const testing_support::ScratchDirectory scratch("pipwick-input");
    auto cases = testing_support::specialFiles(scratch.path(), ".png");
    int socket = -1;
    cases.push_back({"socket", bindSocket(scratch.path(), socket), "Is a socket, not a regular file"});
    const std::filesystem::path loop = scratch.path() / "loop.png";
    // The link holds only its own file name, which is looked up in the link's own folder, so it
    // leads back to itself.
    std::filesystem::create_symlink(loop.filename(), loop);
    cases.push_back({"symbolic link to itself", loop, "Too many levels of symbolic links"});
    // 300 characters exceed the 255 bytes that common Linux file systems allow for one name.
    cases.push_back({"name too long", scratch.path() / std::string(300, 'x'), "File name too long"});
    cases.push_back({"missing", scratch.path() / "absent.png", "No such file or directory"});
    cases.push_back({"missing folder", scratch.path() / "absent" / "a.png", "No such file or directory"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        InputFile in(c.path);
        EXPECT_FALSE(in.isOpen());
        EXPECT_EQ(in.failure().reason, c.reason);
        // The label decides the expected answer: only kinds that start with "missing" count as
        // missing, so a new case must be named with that in mind.
        EXPECT_EQ(in.failure().missing(), c.kind.starts_with("missing"));
        EXPECT_EQ(in.stream(), nullptr);
    }
    ::close(socket);
}

// Root is not held back by permission bits, so the open is tried through runUnprivileged, and the
// lambda folds both checks into one bool.
TEST(InputFile, NamesADeniedPermission) {
    const testing_support::ScratchDirectory scratch("pipwick-input");
    const std::filesystem::path file = scratch.path() / "locked.tmj";
    std::ofstream(file) << "{}";
    std::filesystem::permissions(scratch.path(), std::filesystem::perms::all);  // others may come in
    std::filesystem::permissions(file, std::filesystem::perms::none);
    EXPECT_TRUE(testing_support::runUnprivileged([&] {
        const InputFile in(file);
        return !in.isOpen() && in.failure().reason == "Permission denied";
    }));
}

}  // namespace
