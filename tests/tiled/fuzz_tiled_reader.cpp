// libFuzzer target for the map reader: any text must either load into a consistent map or come
// back with its error: a whole-file failure with its message, or bad content whose text starts
// with "ERROR: ". Anything else (a crash, a sanitizer report, any exception) is a finding.
#include "fuzz_checks.hpp"
#include "tiled/tiled.hpp"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// External tile sets named by fuzzed maps resolve here, next to the fixtures.
const std::filesystem::path kTilesetDir = std::filesystem::path(PIPWICK_SOURCE_DIR) / "tests/tiled/fixtures";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz_checks::checkRead([&] { return tiled::parseText(text, kTilesetDir); });
    return 0;
}
