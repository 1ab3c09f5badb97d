// The engine's log: information on stdout, warnings and errors on stderr, each one line.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine.hpp"

namespace engine {
namespace {

// Each line is flushed as it is written: the log is read while the game runs, by a terminal, an
// editor or a test, and stdout to a file or a pipe would otherwise hold lines back.
void writeLine(std::FILE* stream, const char* prefix, const char* format, std::va_list args) {
    std::fputs(prefix, stream);
    std::vfprintf(stream, format, args);
    std::fputc('\n', stream);
    std::fflush(stream);
}

bool detailsAsked() {
    static const bool asked = [] {
        const char* level = std::getenv("PIPWICK_LOG");
        return level != nullptr && std::strcmp(level, "all") == 0;
    }();
    return asked;
}

}  // namespace

void logInfo(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    writeLine(stdout, "INFO: ", format, args);
    va_end(args);
}

void logWarning(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    writeLine(stderr, "WARNING: ", format, args);
    va_end(args);
}

void logError(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    writeLine(stderr, "ERROR: ", format, args);
    va_end(args);
}

void logDetail(const char* format, ...) {
    if (!detailsAsked()) return;
    std::va_list args;
    va_start(args, format);
    writeLine(stdout, "INFO: ", format, args);
    va_end(args);
}

}  // namespace engine
