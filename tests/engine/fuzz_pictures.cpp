// libFuzzer target for pictures: each input is saved as a picture file the game is given, and
// goes through the game's own opening, header check and decoding. A picture that decodes must be
// exactly the size its header told, within the limit: nothing larger than the check allowed is
// ever made. (The limit is lower than the game's, so that each input stays quick.)
#include "engine/pictures/picture_file.hpp"
#include "files/picture_header.hpp"
#include "support/scratch_directory.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr files::PictureSize kLargest{2048, 2048};

void require(bool condition) {
    if (!condition) std::abort();
}

// This process's own picture file, each input written over the last; its folder is removed when
// the process ends normally.
const std::filesystem::path& workFile() {
    static const testing_support::ScratchDirectory folder("pipwick-fuzz-picture");
    static const std::filesystem::path file = folder.path() / "input";
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& file = workFile();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    require(stream != nullptr);
    const files::PictureCheck check = files::checkPicture(stream, kLargest);
    std::fclose(stream);
    require(check.header.has_value() != !check.refusal.empty());

    std::string reason;
    const engine::detail::SurfacePtr picture = engine::detail::decodedPicture(file.string(), kLargest, reason);
    require(picture != nullptr || !reason.empty());
    if (picture) {
        require(check.header && unsigned(picture->w) == check.header->size.width &&
                unsigned(picture->h) == check.header->size.height);
    }
    return 0;
}
