// libFuzzer target for maps in XML (TMX): each input is read as a map text beside the TMX fixtures,
// whose tile set files and picture it may name, and must end as the map reader's own target
// demands (fuzz_checks.hpp). Its seeds and dictionary are TMX, so that the fuzzer works on the
// XML reading rather than on JSON.
#include "fuzz_checks.hpp"
#include "tiled/tiled.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// External tile sets ("../tilesets/terrain.tsx") and images ("terrain.png") resolve here.
const std::filesystem::path kMapDir = std::filesystem::path(PIPWICK_SOURCE_DIR) / "tests/tiled/fixtures/tmx";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    fuzz_checks::checkRead([&] { return tiled::parseText(text, kMapDir); });
    return 0;
}
