// How fast the map reader reads big maps, and how much memory it needs at its peak. Maps of
// 1000 x 1000 and 2000 x 2000 cells are generated in a temporary folder, each with one CSV
// layer and one base64 zlib layer, every cell filled from two tile sets. The peer is a bare
// simdjson parse of the same file (read into simdjson's buffer, parsed into its DOM, nothing
// else), timed in the same run. Peak memory is the peak resident size (VmHWM) of a fresh child
// process that reads one map. A peer of the smaller map has the same cells over external XML
// tile sets whose every tile is animated; the two are read in turn, to show what those cost
// beside the plain map. The same smaller map saved as TMX (the editor's XML) is read in turn with
// the JSON one. Peers of one shape: a layer of the most cells a map may hold, in one row and in one
// column, read in fresh children; and a map whose tile set file is 20 GiB, which must be refused
// without reading it. Prints figures, never fails.
#include "tiled/tiled.hpp"

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSmallSide = 1000;
constexpr int kLargeSide = 2000;
constexpr int kTilesPerSet = 64;
constexpr double kGoalSmallMs = 150.0;
constexpr double kGoalPeerRatio = 1.3;
constexpr double kGoalTimeRatio = 4.2;
constexpr double kGoalPeakMb = 200.0;
constexpr double kGoalTmxRatio = 1.5;
constexpr const char* kPeakFlag = "--read-once";
constexpr const char* kBareParseFlag = "--parse-once";  // the same child, with a bare simdjson parse
constexpr int kFreshRounds = 7;

std::string base64(const std::vector<unsigned char>& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t b0 = bytes[i];
        const std::uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t group = (b0 << 16) | (b1 << 8) | b2;
        text += kDigits[(group >> 18) & 63];
        text += kDigits[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return text;
}

// Gids from both tile sets in a repeatable scatter, a few of them flipped.
std::vector<std::uint32_t> scatteredGids(int side, std::uint32_t seed) {
    std::vector<std::uint32_t> gids(std::size_t(side) * std::size_t(side));
    std::uint32_t state = seed;
    for (auto& gid : gids) {
        state = state * 1664525u + 1013904223u;
        gid = 1 + (state >> 16) % (2 * kTilesPerSet);
        if ((state & 0xFF) == 0) gid |= 0x80000000u;
    }
    return gids;
}

std::string zlibBase64(const std::vector<std::uint32_t>& gids) {
    // Little-endian ids, as the map format stores them (this machine is little-endian).
    uLongf packedSize = compressBound(uLong(gids.size() * 4));
    std::vector<unsigned char> packed(packedSize);
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(gids.data()), uLong(gids.size() * 4),
              Z_DEFAULT_COMPRESSION);
    packed.resize(packedSize);
    return base64(packed);
}

// A folder of generated maps that disappears with the benchmark.
class Workspace {
public:
    Workspace() : dir_(std::filesystem::temp_directory_path() / ("pipwick-bench-tiled-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(dir_);
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::filesystem::path map(int side) {
        const auto path = dir_ / ("map" + std::to_string(side) + ".tmj");
        if (!std::filesystem::exists(path)) write(path, side, false);
        return path;
    }
    // One layer of kMaxCellsPerMap cells in one row (`wide`) or one column, base64 zlib: the cells'
    // cost should not depend on the layer's shape.
    std::filesystem::path fullLayer(bool wide) {
        const auto path = dir_ / (wide ? "wide.tmj" : "tall.tmj");
        if (std::filesystem::exists(path)) return path;
        const std::string size = wide ? R"("width":33554432,"height":1)" : R"("width":1,"height":33554432)";
        std::ofstream(path, std::ios::binary)
            << "{" << size << R"(,"tilewidth":16,"tileheight":16,"layers":[{"name":"ground","type":"tilelayer",)"
            << size << R"(,"encoding":"base64","compression":"zlib","data":")"
            << zlibBase64(std::vector<std::uint32_t>(tiled::kMaxCellsPerMap, 1)) << R"("}],"tilesets":[)"
            << R"({"firstgid":1,"name":"set","image":"set.png","imagewidth":16,"imageheight":16,)"
            << R"("tilewidth":16,"tileheight":16,"columns":1,"tilecount":1}]})";
        return path;
    }
    // A map whose one tile set file is 20 GiB long (sparse: it takes no room on the disk).
    std::filesystem::path mapWithHugeTileset() {
        const auto path = dir_ / "huge-tileset.tmj";
        if (std::filesystem::exists(path)) return path;
        std::ofstream(dir_ / "huge.tsj").close();
        std::filesystem::resize_file(dir_ / "huge.tsj", std::uintmax_t(20) << 30);
        std::ofstream(path, std::ios::binary) << R"({"width":1,"height":1,"tilewidth":16,"tileheight":16,)"
                                              << R"("layers":[],"tilesets":[{"firstgid":1,"source":"huge.tsj"}]})";
        return path;
    }
    // The same map saved as TMX.
    std::filesystem::path tmxMap(int side) {
        const auto path = dir_ / ("map" + std::to_string(side) + ".tmx");
        if (!std::filesystem::exists(path)) writeTmx(path, side);
        return path;
    }
    // The same cells, with the tile sets in TSX files beside the map and every tile animated.
    std::filesystem::path mapWithAnimatedTsx(int side) {
        const auto path = dir_ / ("map" + std::to_string(side) + "-tsx.tmj");
        if (!std::filesystem::exists(path)) write(path, side, true);
        return path;
    }

private:
    static void writeAnimatedTsx(const std::filesystem::path& path, int set) {
        std::ofstream out(path, std::ios::binary);
        out << R"(<?xml version="1.0" encoding="UTF-8"?>)" << "\n"
            << R"(<tileset name="set)" << set << R"(" tilewidth="16" tileheight="16" tilecount=")" << kTilesPerSet
            << R"(" columns="8">)" << "\n"
            << R"( <image source="set)" << set << R"(.png" width="128" height="128"/>)" << "\n";
        for (int id = 0; id < kTilesPerSet; ++id) {
            out << R"( <tile id=")" << id << R"("><animation><frame tileid=")" << id << R"(" duration="100"/>)"
                << R"(<frame tileid=")" << (id + 1) % kTilesPerSet << R"(" duration="100"/></animation></tile>)"
                << "\n";
        }
        out << "</tileset>\n";
    }

    static void writeTmx(const std::filesystem::path& path, int side) {
        std::ofstream out(path, std::ios::binary);
        const std::string size = R"( width=")" + std::to_string(side) + R"(" height=")" + std::to_string(side) + "\"";
        out << R"(<?xml version="1.0" encoding="UTF-8"?>)"
            << "\n"
            << R"(<map version="1.8" orientation="orthogonal")" << size << R"( tilewidth="16" tileheight="16")"
            << R"( infinite="0">)"
            << "\n";
        for (int set = 0; set < 2; ++set) {
            out << R"( <tileset firstgid=")" << 1 + set * kTilesPerSet << R"(" name="set)" << set
                << R"(" tilewidth="16" tileheight="16" tilecount=")" << kTilesPerSet << R"(" columns="8">)"
                << R"(<image source="set)" << set << R"(.png" width="128" height="128"/></tileset>)"
                << "\n";
        }
        // CSV as the editor writes it: one line per row, each ending in a comma but the last.
        out << R"( <layer id="1" name="ground")" << size << ">\n  <data encoding=\"csv\">\n";
        const auto ground = scatteredGids(side, 1);
        for (std::size_t i = 0; i < ground.size(); ++i) {
            out << ground[i] << (i + 1 == ground.size() ? "\n" : (i + 1) % std::size_t(side) == 0 ? ",\n" : ",");
        }
        out << "</data>\n </layer>\n"
            << R"( <layer id="2" name="detail")" << size << ">\n"
            << R"(  <data encoding="base64" compression="zlib">)"
            << "\n   " << zlibBase64(scatteredGids(side, 2)) << "\n  </data>\n </layer>\n</map>\n";
    }

    static void write(const std::filesystem::path& path, int side, bool animatedTsx) {
        std::ofstream out(path, std::ios::binary);
        const std::string size = R"("width":)" + std::to_string(side) + R"(,"height":)" + std::to_string(side);
        out << "{" << size << R"(,"tilewidth":16,"tileheight":16,"infinite":false,"type":"map","layers":[)";
        out << R"({"name":"ground","type":"tilelayer",)" << size << R"(,"data":[)";
        const auto ground = scatteredGids(side, 1);
        for (std::size_t i = 0; i < ground.size(); ++i) out << (i ? "," : "") << ground[i];
        out << R"(]},{"name":"detail","type":"tilelayer",)" << size
            << R"(,"encoding":"base64","compression":"zlib","data":")" << zlibBase64(scatteredGids(side, 2))
            << R"("}],)";
        out << R"("tilesets":[)";
        for (int set = 0; set < 2; ++set) {
            out << (set ? "," : "") << R"({"firstgid":)" << 1 + set * kTilesPerSet;
            if (animatedTsx) {
                const std::string source = "set" + std::to_string(set) + ".tsx";
                writeAnimatedTsx(path.parent_path() / source, set);
                out << R"(,"source":")" << source << R"("})";
                continue;
            }
            out << R"(,"name":"set)" << set << R"(","image":"set)" << set
                << R"(.png","imagewidth":128,"imageheight":128,"tilewidth":16,)"
                << R"("tileheight":16,"columns":8,"tilecount":)" << kTilesPerSet << "}";
        }
        out << "]}";
    }

    std::filesystem::path dir_;
};

Workspace& workspace() {
    static Workspace shared;
    return shared;
}

void BM_ReadMap(benchmark::State& state) {
    const auto file = workspace().map(int(state.range(0)));
    std::size_t objects = 0;
    for (auto _ : state) {
        const auto map = tiled::parse(file);
        objects = map->layers()[0].tileObjects().size() + map->layers()[1].tileObjects().size();
        benchmark::DoNotOptimize(objects);
    }
    state.counters["cells"] = double(objects);
    state.counters["file_MB"] = double(std::filesystem::file_size(file)) / 1e6;
}
// Other work on the machine only ever slows a run down, so each figure is the fastest of several
// repetitions, taken in shuffled order with its peer's (see main).
void repeated(benchmark::internal::Benchmark* bench) {
    bench->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7)->ReportAggregatesOnly(true);
    bench->ComputeStatistics("min", [](const std::vector<double>& times) {
        return *std::min_element(times.begin(), times.end());
    });
}
BENCHMARK(BM_ReadMap)->Arg(kSmallSide)->Arg(kLargeSide)->Apply(repeated);

// The peer: what simdjson alone takes to read and parse the same bytes.
void BM_BareSimdjsonParse(benchmark::State& state) {
    const auto file = workspace().map(int(state.range(0)));
    for (auto _ : state) {
        simdjson::padded_string text;
        if (simdjson::padded_string::load(file.string()).get(text) != simdjson::SUCCESS) {
            state.SkipWithError("could not read the map");
            return;
        }
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        if (parser.parse(text).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("simdjson refused the map");
            return;
        }
        benchmark::DoNotOptimize(root);
    }
}
BENCHMARK(BM_BareSimdjsonParse)->Arg(kSmallSide)->Arg(kLargeSide)->Apply(repeated);

double millisecondsToRead(const std::filesystem::path& file) {
    const auto start = std::chrono::steady_clock::now();
    const auto map = tiled::parse(file);
    benchmark::DoNotOptimize(map->tilesets().size());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The plain map and its peer over animated TSX tile sets, read in turn, so that both meet the
// same load on the machine and neither profits from coming second.
void BM_PlainAgainstAnimatedTsx(benchmark::State& state) {
    const auto plain = workspace().map(int(state.range(0)));
    const auto animatedTsx = workspace().mapWithAnimatedTsx(int(state.range(0)));
    double plainMs = 0.0, animatedTsxMs = 0.0;
    for (auto _ : state) {
        plainMs += millisecondsToRead(plain);
        animatedTsxMs += millisecondsToRead(animatedTsx);
    }
    state.counters["plain_ms"] = plainMs / double(state.iterations());
    state.counters["tsx_ms"] = animatedTsxMs / double(state.iterations());
}
BENCHMARK(BM_PlainAgainstAnimatedTsx)->Arg(kSmallSide)->Unit(benchmark::kMillisecond)->MinTime(4.0);

// The same map as JSON and as TMX, read in turn; each figure is the fastest of its reads.
void BM_JsonAgainstTmx(benchmark::State& state) {
    const auto json = workspace().map(int(state.range(0)));
    const auto tmx = workspace().tmxMap(int(state.range(0)));
    double jsonMs = 1e9, tmxMs = 1e9;
    for (auto _ : state) {
        jsonMs = std::min(jsonMs, millisecondsToRead(json));
        tmxMs = std::min(tmxMs, millisecondsToRead(tmx));
    }
    state.counters["json_ms"] = jsonMs;
    state.counters["tmx_ms"] = tmxMs;
}
BENCHMARK(BM_JsonAgainstTmx)->Arg(kSmallSide)->Unit(benchmark::kMillisecond)->MinTime(4.0);

// This process's own peak resident size in kB ("VmHWM" counts only since the last exec).
long ownPeakKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return -1;
}

// What a fresh process that reads `file` once (or nothing, when empty) reports.
struct ChildReading {
    double peakMegabytes = -1.0;  ///< peak resident size
    double milliseconds = -1.0;   ///< time of its one read, with no memory left over from earlier reads
};

ChildReading childReading(const std::string& file, const char* flag = kPeakFlag) {
    const std::string command =
        "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' " + flag + " '" + file + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> child(popen(command.c_str(), "r"), &pclose);
    long kilobytes = -1;
    double milliseconds = -1.0;
    if (!child || std::fscanf(child.get(), "%ld %lf", &kilobytes, &milliseconds) != 2) return {};
    constexpr double kKilobytesPerMegabyte = 1024.0;
    return {double(kilobytes) / kKilobytesPerMegabyte, milliseconds};
}

// Reporter that remembers times and adds the peak memory and the goals at the end.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if (fastest || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                milliseconds_[name] = run.GetAdjustedRealTime();
                for (const auto& [counter, value] : run.counters) milliseconds_[name + ":" + counter] = value;
            }
        }
    }

    void summarize() {
        const double small = milliseconds_["BM_ReadMap/" + std::to_string(kSmallSide)];
        const double large = milliseconds_["BM_ReadMap/" + std::to_string(kLargeSide)];
        const double peer = milliseconds_["BM_BareSimdjsonParse/" + std::to_string(kSmallSide)];
        const double largePeer = milliseconds_["BM_BareSimdjsonParse/" + std::to_string(kLargeSide)];
        const std::string peers = "BM_PlainAgainstAnimatedTsx/" + std::to_string(kSmallSide) + ":";
        const double plainInTurn = milliseconds_[peers + "plain_ms"];
        const double animatedTsx = milliseconds_[peers + "tsx_ms"];
        const std::string formats = "BM_JsonAgainstTmx/" + std::to_string(kSmallSide) + ":";
        const double jsonInTurn = milliseconds_[formats + "json_ms"];
        const double tmxInTurn = milliseconds_[formats + "tmx_ms"];
        const double baseline = childReading("").peakMegabytes;
        const ChildReading freshSmall = childReading(workspace().map(kSmallSide).string());
        const ChildReading freshLarge = childReading(workspace().map(kLargeSide).string());
        // Each reading in a fresh process, as the game reads its level: no memory is left over from
        // an earlier reading. Rounds of the four take turns; each figure is the fastest of its rounds.
        double freshRead[2] = {1e9, 1e9}, freshParse[2] = {1e9, 1e9};
        for (int round = 0; round < kFreshRounds; ++round) {
            for (int size = 0; size < 2; ++size) {
                const std::string file = workspace().map(size == 0 ? kSmallSide : kLargeSide).string();
                freshRead[size] = std::min(freshRead[size], childReading(file).milliseconds);
                freshParse[size] = std::min(freshParse[size], childReading(file, kBareParseFlag).milliseconds);
            }
        }
        std::printf("\nmap reader figures (two full layers per map: CSV and base64 zlib)\n");
        std::printf("  in this process, over and over (fastest of 7 shuffled runs):\n");
        std::printf("  read %dx%d:   %8.1f ms   (goal: under %.0f ms)\n", kSmallSide, kSmallSide, small, kGoalSmallMs);
        std::printf("  bare simdjson parse of the same %dx%d file: %8.1f ms\n", kSmallSide, kSmallSide, peer);
        std::printf("  read %dx%d / bare parse: %6.2f x  (goal: at most %.1f)\n", kSmallSide, kSmallSide,
                    peer > 0 ? small / peer : 0.0, kGoalPeerRatio);
        std::printf("  read %dx%d:   %8.1f ms\n", kLargeSide, kLargeSide, large);
        std::printf("  4x the cells:      %8.2f x the time (goal: at most %.1f)\n", small > 0 ? large / small : 0.0,
                    kGoalTimeRatio);
        std::printf("  %dx%d, read in turn with its peer over animated TSX tile sets: %.1f ms and %.1f ms (%+.1f%%)\n",
                    kSmallSide, kSmallSide, plainInTurn, animatedTsx,
                    plainInTurn > 0 ? 100.0 * (animatedTsx / plainInTurn - 1.0) : 0.0);
        std::printf("  %dx%d as JSON and as TMX, read in turn: %.1f ms and %.1f ms = %.2f x  (goal: at most %.1f)\n",
                    kSmallSide, kSmallSide, jsonInTurn, tmxInTurn, jsonInTurn > 0 ? tmxInTurn / jsonInTurn : 0.0,
                    kGoalTmxRatio);
        std::printf("  for comparison, the bare simdjson parse: %.1f ms for %dx%d, %.2f x its %dx%d time\n", largePeer,
                    kLargeSide, kLargeSide, peer > 0 ? largePeer / peer : 0.0, kSmallSide, kSmallSide);
        std::printf("  each in a fresh process, as the game reads its level (fastest of %d rounds in turn):\n"
                    "    read %dx%d: %.1f ms, bare simdjson parse %.1f ms: %.2f x  (goal: at most %.1f)\n"
                    "    read %dx%d: %.1f ms = %.2f x the %dx%d read  (goal: at most %.1f; the bare parse: %.2f x)\n",
                    kFreshRounds, kSmallSide, kSmallSide, freshRead[0], freshParse[0], freshRead[0] / freshParse[0],
                    kGoalPeerRatio, kLargeSide, kLargeSide, freshRead[1], freshRead[1] / freshRead[0], kSmallSide,
                    kSmallSide, kGoalTimeRatio, freshParse[1] / freshParse[0]);
        std::printf("  peak memory %dx%d: %6.1f MB, %dx%d: %6.1f MB (goal: under %.0f MB for the larger;\n"
                    "                     a process that reads nothing peaks at %.1f MB)\n",
                    kSmallSide, kSmallSide, freshSmall.peakMegabytes, kLargeSide, kLargeSide, freshLarge.peakMegabytes,
                    kGoalPeakMb, baseline);
        const ChildReading wide = childReading(workspace().fullLayer(true).string());
        const ChildReading tall = childReading(workspace().fullLayer(false).string());
        std::printf(
            "  one layer of %zu cells, peak memory: in one row %.1f MB (%.0f ms), in one column %.1f MB"
            " (%.0f ms)\n    (goal: the row within 10%% of the column)\n",
            tiled::kMaxCellsPerMap, wide.peakMegabytes, wide.milliseconds, tall.peakMegabytes, tall.milliseconds);
        const ChildReading huge = childReading(workspace().mapWithHugeTileset().string());
        std::printf("  a map whose tile set file is 20 GiB: refused in %.1f ms, peak memory %.1f MB\n",
                    huge.milliseconds, huge.peakMegabytes);
    }

private:
    std::map<std::string, double> milliseconds_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kBareParseFlag) == 0) {
        // A child of childReading: the peer's one parse of the file, nothing else.
        const auto start = std::chrono::steady_clock::now();
        simdjson::padded_string text;
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        const bool parsed = simdjson::padded_string::load(argv[2]).get(text) == simdjson::SUCCESS &&
                            parser.parse(text).get(root) == simdjson::SUCCESS;
        const double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%ld %.3f\n", ownPeakKilobytes(), parsed ? milliseconds : -1.0);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], kPeakFlag) == 0) {
        // The child of peakMegabytesOfChildReading: read once and leave.
        double milliseconds = 0.0;
        if (argv[2][0] != '\0') {
            const auto start = std::chrono::steady_clock::now();
            try {
                const auto map = tiled::parse(argv[2]);
                benchmark::DoNotOptimize(map->layers().size());
            } catch (const tiled::ReadError&) {
                // a map the reader refuses, such as the one whose tile set file is 20 GiB
            }
            milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        std::printf("%ld %.3f\n", ownPeakKilobytes(), milliseconds);
        return 0;
    }
    // The repetitions of the reader and of its peer take turns, so that a busy spell on the
    // machine falls on both alike.
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summarize();
    benchmark::Shutdown();
    return 0;
}
