// Checking that a file can be read, by opening it the way the readers do, without reading it.
#include "app/detail/FileAccess.hpp"

#include "files/input_file.hpp"

std::string whyUnreadable(const std::filesystem::path& file) {
    const files::InputFile in(file);
    return in.isOpen() ? std::string() : in.failure().reason;
}
