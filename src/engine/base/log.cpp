// The engine's log: one "INFO: ..." line on stderr for each thing the layer does.
#include <cstdarg>
#include <cstdio>

#include "engine/engine.hpp"

namespace engine {

void logInfo(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::fputs("INFO: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

}  // namespace engine
