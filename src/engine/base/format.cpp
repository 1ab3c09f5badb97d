// Text helpers: printf-style formatting with a fixed cap, and the directory part of a path.
#include <cstdarg>
#include <cstdio>

#include "engine/engine.hpp"

namespace engine {
namespace {

// Formatted texts are cut to fit this buffer, terminator included, so 1023 characters at most.
constexpr std::size_t kFormatBufferSize = 1024;

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }
bool startsWithDot(const std::string& path) { return path.rfind("./", 0) == 0 || path.rfind("../", 0) == 0; }

}  // namespace

std::string textFormat(const char* format, ...) {
    char buffer[kFormatBufferSize];
    std::va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return written < 0 ? std::string() : std::string(buffer);
}

// Relative directories are spelled from "./", so the result can be joined with a file name
// and still reads as relative to the working directory.
std::string directoryPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "./";
    if (slash == 0) return "/";
    const std::string directory = path.substr(0, slash);
    if (isAbsolute(path) || startsWithDot(path)) return directory;
    return "./" + directory;
}

}  // namespace engine
