// Pointing stdout at /dev/null for a while, and back.
#include "silenced_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace mapcheck {

SilencedOutput::SilencedOutput() {
    std::cout.flush();
    std::fflush(stdout);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0) return;
    // If this copy fails, savedOut_ stays negative, so stdout is left alone and the destructor has
    // nothing to restore.
    savedOut_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (savedOut_ >= 0) ::dup2(nowhere, STDOUT_FILENO);
    ::close(nowhere);
}

SilencedOutput::~SilencedOutput() {
    // Must come before the restore: text still buffered here would otherwise reach the real
    // stdout.
    std::cout.flush();
    std::fflush(stdout);
    if (savedOut_ >= 0) {
        ::dup2(savedOut_, STDOUT_FILENO);
        ::close(savedOut_);
    }
}

}  // namespace mapcheck
