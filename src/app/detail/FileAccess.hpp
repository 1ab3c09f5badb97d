// Whether a file the game is about to read can be read now, and if not, why.
#pragma once

#include <filesystem>
#include <string>

// Why `file` cannot be read as one of the game's files right now, in the system's words ("No
// such file or directory", "Permission denied", "Is a directory", or "not a regular file" for a
// FIFO, a device or a socket); empty when it can. Never blocks, and opens nothing but a regular
// file.
std::string whyUnreadable(const std::filesystem::path& file);
