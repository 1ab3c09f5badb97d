// How the map checker's time grows with the number of distinct images a map names. Maps with
// one collection tile set of 10^4, 10^5 and 4 x 10^5 tiles (the last near the largest map text the
// reader takes, 32 MiB), each tile with an image of its own (none
// of them on disk, so every one is also looked for and listed as missing), are generated in a
// temporary folder; the checker is run on each as a designer runs it, in a child process, its
// report thrown away. The peer is the map reader alone reading the same file in this process.
// Time per image that stays flat from size to size is linear growth. Prints figures, never fails.
#include "tiled/tiled.hpp"

#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSizes[] = {10'000, 100'000, 400'000};
// 5 s for a million images, when maps that large could still be read.
constexpr double kGoalMicrosecondsPerImage = 5.0;
constexpr int kRounds = 3;

// A 2 x 1 map whose one tile set is a collection of `images` tiles, tile i showing "img/i.png".
void writeMap(const std::filesystem::path& file, int images) {
    std::ofstream out(file);
    out << R"({"width":2,"height":1,"tilewidth":16,"tileheight":16,"infinite":false,)"
        << R"("layers":[{"name":"ground","type":"tilelayer","width":2,"height":1,"data":[1,)" << images << "]}],"
        << R"("tilesets":[{"firstgid":1,"name":"many","columns":0,"tilewidth":16,"tileheight":16,"tilecount":)"
        << images << R"(,"tiles":[)";
    for (int id = 0; id < images; ++id) {
        out << (id ? "," : "") << R"({"id":)" << id << R"(,"image":"img/)" << id
            << R"(.png","imagewidth":16,"imageheight":16})";
    }
    out << "]}]}";
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The fastest of a few runs of the checker on `map`, in seconds; negative when it did not run.
double checkerSeconds(const std::filesystem::path& map) {
    const std::string command = std::string("'") + PIPWICK_MAPCHECK + "' '" + map.string() + "' >/dev/null 2>&1";
    double best = -1.0;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        const int status = std::system(command.c_str());
        const double seconds = secondsSince(start);
        // Exit 1 is the checker's verdict on the missing images; anything else means it did not run.
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1.0;
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

// The fastest of a few reads of `map` by the reader alone, in seconds.
double readerSeconds(const std::filesystem::path& map) {
    double best = -1.0;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        std::unique_ptr<tiled::Map> read;
        try {
            read = tiled::parse(map);
        } catch (const tiled::ReadError&) {
            return -1.0;
        }
        const double seconds = secondsSince(start);
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

}  // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pipwick-bench-mapcheck-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::printf("map checker on maps of distinct images (fastest of %d runs; every image missing)\n", kRounds);
    std::printf("  %9s  %10s  %10s  %14s  %14s\n", "images", "checker s", "reader s", "checker us/img",
                "reader us/img");
    double largestPerImage = -1.0;
    for (const int images : kSizes) {
        const std::filesystem::path map = folder / ("images" + std::to_string(images) + ".tmj");
        writeMap(map, images);
        const double checker = checkerSeconds(map);
        const double reader = readerSeconds(map);
        if (reader < 0) {
            std::printf("  %9d  refused by the reader (%ju bytes)\n", images, std::filesystem::file_size(map));
        } else {
            std::printf("  %9d  %10.3f  %10.3f  %14.2f  %14.2f\n", images, checker, reader, 1e6 * checker / images,
                        1e6 * reader / images);
            largestPerImage = 1e6 * checker / images;
        }
        std::filesystem::remove(map);
    }
    std::printf("  largest map: %.2f us an image (goal: under %.0f); a flat time per image is linear growth\n",
                largestPerImage, kGoalMicrosecondsPerImage);
    std::filesystem::remove_all(folder);
    return 0;
}
