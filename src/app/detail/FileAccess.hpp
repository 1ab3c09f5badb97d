// Whether a file the game is about to read can be read now, and if not, why.
#pragma once

#include <filesystem>
#include <string>

// Why `file` cannot be read as one of the game's files right now, in the words the readers use
// ("No such file or directory", "Permission denied", "Is a directory, not a regular file", "Is a
// FIFO (named pipe), not a regular file"); empty when it can. Never blocks.
std::string whyUnreadable(const std::filesystem::path& file);
