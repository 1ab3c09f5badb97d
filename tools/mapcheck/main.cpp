// pipwick-mapcheck [--render OUT.png [--time MS]] MAP...: one line per map with what it holds, the
// images it names and those missing, or the game's own text for why it refuses the map; then a
// warning line for each way in which the game will draw the map otherwise than the editor. Exit
// status 1 when any map fails or lacks an image; warnings alone leave it 0. With --render (one
// map only) the map is also drawn, as the game draws it, into OUT.png, with its tile animations
// as they are MS milliseconds after loading (0 without --time).
#include "map_report.hpp"
#include "render.hpp"

#include <charconv>
#include <chrono>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kExitMapsFine = 0;
constexpr int kExitMapProblem = 1;
constexpr int kExitUsage = 2;

// A --time value: whole milliseconds, 0 or more.
std::optional<std::chrono::milliseconds> millisecondsIn(const std::string& text) {
    long long value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return std::chrono::milliseconds(value);
}

// Draws the checked map into `previewFile`; false (with the reason on stderr) when it fails.
bool render(mapcheck::MapReport&& report, const std::string& previewFile, std::chrono::milliseconds time) {
    try {
        renderMapPreview(std::move(report), previewFile, time);
        return true;
    } catch (const std::exception& error) {
        std::cerr << "pipwick-mapcheck: " << error.what() << '\n';
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string previewFile;
    bool renderRequested = false;
    std::optional<std::chrono::milliseconds> time;
    bool timeGiven = false;
    std::vector<std::string> maps;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--render") {
            renderRequested = true;
            if (i + 1 < argc) previewFile = argv[++i];
        } else if (argument == "--time") {
            timeGiven = true;
            time = i + 1 < argc ? millisecondsIn(argv[++i]) : std::nullopt;
        } else {
            maps.push_back(argument);
        }
    }
    if (!renderRequested && maps.empty()) {
        std::cerr << "usage: pipwick-mapcheck MAP...\n";
        return kExitUsage;
    }
    if ((renderRequested && (previewFile.empty() || maps.size() != 1)) || (timeGiven && (!renderRequested || !time))) {
        std::cerr << "usage: pipwick-mapcheck --render OUT.png [--time MS] MAP\n";
        return kExitUsage;
    }
    int status = kExitMapsFine;
    for (const std::string& map : maps) {
        auto report = mapcheck::checkMap(map);
        std::cout << mapcheck::describe(report) << '\n';
        for (const std::string& warning : report.warnings) {
            std::cout << "  warning: " << warning << '\n';
        }
        if (!report.ok()) {
            status = kExitMapProblem;
        }
        if (renderRequested && !render(std::move(report), previewFile, time.value_or(std::chrono::milliseconds(0)))) {
            status = kExitMapProblem;
        }
    }
    return status;
}
