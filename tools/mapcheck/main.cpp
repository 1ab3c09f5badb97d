// pipwick-mapcheck [--render OUT.png] MAP...: one line per map with what it holds, the images it
// names and those missing, or why it does not load. Exit status 1 when any map fails or lacks an
// image. With --render (one map only) the map is also drawn, as the game draws it, into OUT.png.
#include "map_report.hpp"
#include "render.hpp"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kExitMapsFine = 0;
constexpr int kExitMapProblem = 1;
constexpr int kExitUsage = 2;

// Draws the checked map into `previewFile`; false (with the reason on stderr) when it fails.
bool render(const mapcheck::MapReport& report, const std::string& previewFile) {
    try {
        renderMapPreview(report, previewFile);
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
    std::vector<std::string> maps;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--render") {
            renderRequested = true;
            if (i + 1 < argc) previewFile = argv[++i];
        } else {
            maps.push_back(argument);
        }
    }
    if (!renderRequested && maps.empty()) {
        std::cerr << "usage: pipwick-mapcheck MAP...\n";
        return kExitUsage;
    }
    if (renderRequested && (previewFile.empty() || maps.size() != 1)) {
        std::cerr << "usage: pipwick-mapcheck --render OUT.png MAP\n";
        return kExitUsage;
    }
    int status = kExitMapsFine;
    for (const std::string& map : maps) {
        const auto report = mapcheck::checkMap(map);
        std::cout << mapcheck::describe(report) << '\n';
        if (!report.ok()) {
            status = kExitMapProblem;
        }
        if (renderRequested && !render(report, previewFile)) {
            status = kExitMapProblem;
        }
    }
    return status;
}
