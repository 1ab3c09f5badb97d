// What the reader refuses for what it would cost, before it costs it: documents nested deeper
// than any walk through them may go, files larger than it takes, and more layers, or cells cut into
// more pieces, than a map may hold.
#include "reader_support.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

using tiled_test::failureOf;
using tiled_test::failureText;
using tiled_test::mapText;

std::string repeated(const std::string& piece, int times) {
    std::string text;
    text.reserve(piece.size() * std::size_t(times));
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// `text` with "FILE" standing for `file`.
std::string naming(std::string text, const std::filesystem::path& file) {
    if (const auto at = text.find("FILE"); at != std::string::npos) text.replace(at, 4, file.generic_string());
    return text;
}

// Documents nested to the reader's depth limit and past it, in each format. Reading, and every walk
// through a map's groups, goes down one call per level: the limit is what keeps the stack bounded.
enum class Nested { TmxGroups, TsxElements, JsonGroups };

struct NestingCase {
    const char* name;
    Nested form;
    int levels;           ///< groups, or elements inside the tile set
    std::string refusal;  ///< the error text, FILE standing for the file; empty when the file is read
    friend void PrintTo(const NestingCase& c, std::ostream* os) { *os << c.name; }
};

// The document of `c`, each level of XML on a line of its own.
std::string nestedText(const NestingCase& c) {
    switch (c.form) {
        case Nested::TmxGroups:
            return "<map width=\"1\" height=\"1\" tilewidth=\"1\" tileheight=\"1\">\n" +
                   repeated("<group>\n", c.levels) + repeated("</group>", c.levels) + "</map>\n";
        case Nested::TsxElements:
            return "<tileset name=\"deep\" tilewidth=\"16\" tileheight=\"16\">\n" + repeated("<x>\n", c.levels) +
                   repeated("</x>", c.levels) + "</tileset>\n";
        case Nested::JsonGroups:
            return R"({"width":1,"height":1,"tilewidth":1,"tileheight":1,"layers":)" +
                   repeated(R"([{"type":"group","layers":)", c.levels) + "[]" + repeated("}]", c.levels) + "}";
    }
    return {};
}

class NestingLimit : public testing::TestWithParam<NestingCase> {};

TEST_P(NestingLimit, IsTheSameDepthInEveryFormat) {
    const NestingCase& c = GetParam();
    const testing_support::ScratchDirectory folder("pipwick-nesting");
    const bool tileSet = c.form == Nested::TsxElements;
    const std::filesystem::path file = folder.path() / (tileSet ? "deep.tsx" : "deep.map");
    std::ofstream(file, std::ios::binary) << nestedText(c);
    const auto map = tileSet ? tiled_test::readText(mapText("", R"({"firstgid":1,"source":"deep.tsx"})"), folder.path())
                             : tiled_test::read(file);
    if (!c.refusal.empty()) {
        EXPECT_EQ(failureText(map), naming(c.refusal, file));
        return;
    }
    ASSERT_TRUE(map.ok()) << map.error()->what();
    if (tileSet) {
        EXPECT_EQ(map->tilesets().at(0)->name(), "deep");
        return;
    }
    int depth = 0;
    for (const auto* layers = &map->layers(); !layers->empty(); layers = &layers->front().layers()) ++depth;
    EXPECT_EQ(depth, c.levels) << "every group is read";
}

const std::string kXmlTooDeep = "line 1025: The XML document was too deep (more than 1024 nested elements)";

INSTANTIATE_TEST_SUITE_P(
    Formats, NestingLimit,
    testing::Values(
        NestingCase{"TmxAtTheLimit", Nested::TmxGroups, 1023, ""},
        NestingCase{"TmxPastTheLimit", Nested::TmxGroups, 1024, "ERROR: Map file 'FILE' " + kXmlTooDeep},
        NestingCase{"TmxFarPastTheLimit", Nested::TmxGroups, 20000, "ERROR: Map file 'FILE' " + kXmlTooDeep},
        NestingCase{"TsxAtTheLimit", Nested::TsxElements, 1023, ""},
        NestingCase{"TsxPastTheLimit", Nested::TsxElements, 20000, "ERROR: Tile set file 'FILE' " + kXmlTooDeep},
        NestingCase{"JsonAtTheLimit", Nested::JsonGroups, 511, ""},
        NestingCase{"JsonPastTheLimit", Nested::JsonGroups, 20000,
                    "Invalid JSON: The JSON document was too deep (too many nested objects and arrays)"}),
    [](const auto& info) { return info.param.name; });

// A file of `bytes` zero bytes that takes no room on the disk.
void sparseFile(const std::filesystem::path& file, std::uintmax_t bytes) {
    std::ofstream{file};
    std::filesystem::resize_file(file, bytes);
}

const std::string kOverTheLimit = "file is 33554433 bytes; at most 33554432 (32 MiB)";

TEST(FileSize, AMapFileOverTheLimitIsRefusedFromItsSizeAlone) {
    const testing_support::ScratchDirectory folder("pipwick-file-size");
    for (const bool lzma : {false, true}) {
        SCOPED_TRACE(lzma ? "packed" : "plain");
        const std::filesystem::path file = folder.path() / (lzma ? "big.tmj.lzma" : "big.tmj");
        sparseFile(file, tiled::kMaxFileBytes + 1);
        const auto map = tiled_test::read(file, lzma);
        EXPECT_EQ(failureOf(map), tiled::ReadFailure::Unreadable);
        EXPECT_EQ(failureText(map), "Cannot read " + file.generic_string() + ": " + kOverTheLimit);
    }
    // One byte less is read, and found to be no map.
    const std::filesystem::path file = folder.path() / "at-the-limit.tmj";
    sparseFile(file, tiled::kMaxFileBytes);
    EXPECT_EQ(failureOf(tiled_test::read(file)), tiled::ReadFailure::InvalidJson);
}

TEST(FileSize, AMapTextIsHeldToTheSameLimitInMemoryOrUnpacked) {
    const auto unpacked = tiled_test::read(tiled_test::fixture("too_large.tmj.lzma"), true);
    EXPECT_EQ(failureOf(unpacked), tiled::ReadFailure::DecompressionFailed);
    EXPECT_EQ(failureText(unpacked), "The decompressed map is over its limit of 32 MiB");
    const auto text = tiled_test::readText(std::string(tiled::kMaxFileBytes + 1, ' '), {});
    EXPECT_EQ(failureOf(text), tiled::ReadFailure::Unreadable);
    EXPECT_EQ(failureText(text), "The map text is 33554433 bytes; at most 33554432 (32 MiB)");
}

TEST(FileSize, TileSetFilesAreHeldToTheLimitAloneAndTogether) {
    const testing_support::ScratchDirectory folder("pipwick-tile-set-size");
    sparseFile(folder.path() / "big.tsj", tiled::kMaxFileBytes + 1);
    const auto big = tiled_test::readText(mapText("", R"({"firstgid":1,"source":"big.tsj"})"), folder.path());
    EXPECT_EQ(failureText(big), "ERROR: Cannot read tile set file " + (folder.path() / "big.tsj").generic_string() +
                                    ": " + kOverTheLimit);
    // A tile set of 17 MiB is read once; named a second time, the two would pass the limit.
    constexpr std::uintmax_t kHalf = 17u << 20;
    const std::string set = R"({"name":"half","tilewidth":16,"tileheight":16,"tiles":[]})";
    std::ofstream(folder.path() / "half.tsj") << set << std::string(kHalf - set.size(), ' ');
    const std::string once = R"({"firstgid":1,"source":"half.tsj"})";
    EXPECT_TRUE(tiled_test::readText(mapText("", once), folder.path()).ok());
    const auto twice =
        tiled_test::readText(mapText("", once + R"(,{"firstgid":100,"source":"half.tsj"})"), folder.path());
    EXPECT_EQ(failureText(twice), "ERROR: Cannot read tile set file " + (folder.path() / "half.tsj").generic_string() +
                                      ": file is 17825792 bytes, and the map's tile set files before it 17825792: "
                                      "together more than 33554432 (32 MiB)");
}

struct LayerCountCase {
    const char* name;
    std::string text;
    std::string refusal;  ///< FILE standing for the map file; empty when the map is read
    friend void PrintTo(const LayerCountCase& c, std::ostream* os) { *os << c.name; }
};

// `count` empty groups, comma-separated as JSON layers.
std::string jsonGroups(int count) {
    std::string text = repeated(R"({"type":"group"},)", count);
    text.pop_back();
    return text;
}

const std::string kTmxMapHead = "<map width=\"1\" height=\"1\" tilewidth=\"1\" tileheight=\"1\">";
const std::string kTooManyLayers = ": its layers bring the map to more than 65536 layers";

class LayerCount : public testing::TestWithParam<LayerCountCase> {};

// Each layer costs a few hundred bytes however little of the file it takes ("{}" is one).
TEST_P(LayerCount, IsHeldToTheMapsLimitInGroupsToo) {
    const testing_support::ScratchDirectory folder("pipwick-layer-count");
    const std::filesystem::path file = folder.path() / "layers.map";
    std::ofstream(file) << GetParam().text;
    const auto map = tiled_test::read(file);
    EXPECT_EQ(failureText(map), naming(GetParam().refusal, file));
    if (GetParam().refusal.empty() && map.ok()) {
        EXPECT_EQ(map->layers().size(), tiled::kMaxLayersPerMap);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LayerCount,
    testing::Values(LayerCountCase{"JsonAtTheLimit", mapText(jsonGroups(65536)), ""},
                    LayerCountCase{"JsonPastTheLimit", mapText(jsonGroups(65537)), "ERROR: Map" + kTooManyLayers},
                    LayerCountCase{"JsonPastTheLimitInAGroup",
                                   mapText(R"({"type":"group","name":"all","layers":[)" + jsonGroups(65536) + "]}"),
                                   "ERROR: Layer 'all'" + kTooManyLayers},
                    LayerCountCase{"TmxAtTheLimit", kTmxMapHead + repeated("<group/>", 65536) + "</map>", ""},
                    LayerCountCase{"TmxPastTheLimit", kTmxMapHead + repeated("<group/>", 65537) + "</map>",
                                   "ERROR: Map file 'FILE' line 1" + kTooManyLayers}),
    [](const auto& info) { return info.param.name; });

// Each layer left out names every group it sits in: 300 object layers in 500 groups of long names
// would cost 20 MiB of names, from a file of 80 kB.
TEST(SkippedLayers, TheirListIsHeldToItsLimit) {
    const std::string group = R"([{"type":"group","name":")" + std::string(100, 'g') + R"(","layers":)";
    const std::string objects = repeated(R"({"type":"objectgroup","name":"o"},)", 300);
    const std::string text = mapText(repeated(group, 500).substr(1) + "[" + objects.substr(0, objects.size() - 1) +
                                     "]" + repeated("}]", 499) + "}");
    EXPECT_TRUE(tiled_test::readText(text, {}).ok()) << "kept in place, nothing is listed";
    const auto skipping = tiled_test::readText(text, {}, {.lzma = false, .skipUndrawable = true});
    EXPECT_EQ(failureText(skipping),
              "ERROR: Layer 'o': the layers left out as the game cannot draw them, each with the names of the "
              "groups it sits in, come to more than 16777216 bytes (16 MiB)");
}

// A layer of 1500 chunks, each 1500 cells wide and one high, of empty cells; chunk i lies at
// (i * across, i * down).
std::string chunkRow(int across, int down) {
    const std::string zeros = "eNrtwTEBAAAAwqD1T20IX6AAAAAAAIDXABdwAAE=";  // zlib of 1500 empty cells
    std::string chunks;
    for (int i = 0; i < 1500; ++i) {
        chunks += (i ? "," : "") + std::string(R"({"x":)") + std::to_string(i * across) + R"(,"y":)" +
                  std::to_string(i * down) + R"(,"width":1500,"height":1,"data":")" + zeros + R"("})";
    }
    return mapText(R"({"name":"ground","type":"tilelayer","encoding":"base64","compression":"zlib","chunks":[)" +
                   chunks + "]}");
}

// Chunks that keep to each other's columns are one run each; chunks staggered by a column each
// cut one another into a run per chunk and column they share.
TEST(CellRuns, StaggeredChunksAreHeldToTheMapsLimit) {
    EXPECT_TRUE(tiled_test::readText(chunkRow(0, 1), {}).ok()) << "1500 chunks in one band";
    EXPECT_EQ(failureText(tiled_test::readText(chunkRow(1, 1), {})),
              "ERROR: Layer 'ground': its chunks are staggered so that they cut the map into more than 2097152 "
              "strips of cells");
}

}  // namespace
