// The map checker's output files, written whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace mapcheck {

// Writes `bytes` as the file `target`: into a new file beside it, renamed over it once written and
// closed, so that a failure leaves whatever was there as it was and no cut file behind. A target
// that is no regular file (a device such as /dev/stdout, a pipe) is written into directly. Throws
// std::runtime_error "ERROR: cannot write <target>: <the system's reason>".
void writeWholeFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace mapcheck
