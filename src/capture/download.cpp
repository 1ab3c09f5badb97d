// Handing a written capture to the player: a browser download of the file in the page's memory.
#include <string>

#include "capture/detail/download.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

namespace {

// The file stays in the page's file system, so the next capture still takes the next number.
EM_JS(void, offerDownload, (const char* path, const char* mimeType), {
    const name = UTF8ToString(path);
    const blob = new Blob([FS.readFile(name)], {type : UTF8ToString(mimeType)});
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = name.split("/").pop();
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
});

}  // namespace
#endif

namespace capture::detail {

void handOverCapture([[maybe_unused]] const std::string& path, [[maybe_unused]] const char* mimeType) {
#ifdef __EMSCRIPTEN__
    offerDownload(path.c_str(), mimeType);
#endif
}

}  // namespace capture::detail
