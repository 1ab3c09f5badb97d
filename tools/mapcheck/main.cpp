// pipwick-mapcheck MAP...: one line per map with what it holds, the images it names and those
// missing, or why it does not load. Exit status 1 when any map fails or lacks an image.
#include "map_report.hpp"

#include <iostream>

namespace {

constexpr int exitMapsFine = 0;
constexpr int exitMapProblem = 1;
constexpr int exitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: pipwick-mapcheck MAP...\n";
        return exitUsage;
    }
    int status = exitMapsFine;
    for (int i = 1; i < argc; ++i) {
        const auto report = mapcheck::checkMap(argv[i]);
        std::cout << mapcheck::describe(report) << '\n';
        if (!report.ok()) {
            status = exitMapProblem;
        }
    }
    return status;
}
