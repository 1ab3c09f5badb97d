// Handing a written capture to the player: a browser download of the file in the page's memory.
#include <string>

#include "engine/detail/internal.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine::detail {

void handOverCapture([[maybe_unused]] const std::string& path, [[maybe_unused]] const char* mimeType) {
#ifdef __EMSCRIPTEN__
    // The file stays in the page's file system, so the next capture still takes the next number.
    EM_ASM(
        {
            const path = UTF8ToString($0);
            const blob = new Blob([FS.readFile(path)], {type : UTF8ToString($1)});
            const link = document.createElement("a");
            link.href = URL.createObjectURL(blob);
            link.download = path.split("/").pop();
            link.click();
            setTimeout(() => URL.revokeObjectURL(link.href), 60000);
        },
        path.c_str(), mimeType);
#endif
}

}  // namespace engine::detail
