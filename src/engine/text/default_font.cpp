// The default font's bytes: DejaVu Sans, either built into the program or, in builds for systems
// that ship the font (PIPWICK_SYSTEM_FONT), mapped from the system's own file on first use.
#include "engine/engine.hpp"

#ifdef ENGINE_SYSTEM_FONT_FILE
#include <fcntl.h>
#include <unistd.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#else
extern "C" {
extern const unsigned char engine_default_font_data[];     ///< DejaVu Sans, embedded at build time
extern const unsigned long long engine_default_font_size;  ///< its byte count
}
#endif

namespace engine {

#ifdef ENGINE_SYSTEM_FONT_FILE
namespace {

// The whole file, mapped read-only; empty (and logged) when it cannot be read, so that text is
// left out as with any font that does not open. The mapping lasts as long as the program: text
// may be drawn until the very end, and the pages are the system's page cache, shared.
Font mapFontFile(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    void* bytes = MAP_FAILED;
    if (fd >= 0 && fstat(fd, &status) == 0) {
        bytes = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    }
    const int reason = errno;
    if (fd >= 0) close(fd);
    if (bytes == MAP_FAILED) {
        logWarning("TEXT: could not read the font %s: %s", path, std::strerror(reason));
        return {};
    }
    logInfo("TEXT: font read from %s", path);
    return {static_cast<const unsigned char*>(bytes), static_cast<unsigned long>(status.st_size)};
}

}  // namespace

Font defaultFont() {
    static const Font font = mapFontFile(ENGINE_SYSTEM_FONT_FILE);
    return font;
}
#else
Font defaultFont() { return {engine_default_font_data, static_cast<unsigned long>(engine_default_font_size)}; }
#endif

}  // namespace engine
