// Running a piece of a test as a user whom permission bits stop, even when the tests run as root.
#pragma once

#include <unistd.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>

namespace testing_support {

inline constexpr uid_t kNobody = 65534;  ///< the unprivileged user a root test runs as

// Runs `check` as a user that file permissions apply to, and returns whether it returned true.
// Root passes every permission check, so there `check` runs in a child process that first
// becomes `nobody`; anyone else runs it in place. `check` must not use GoogleTest's assertions
// (they would not reach the parent), only return what it found.
inline bool runUnprivileged(const std::function<bool()>& check) {
    if (::geteuid() != 0) return check();
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        std::_Exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testing_support
