// The report unit that the checker and the browser page share: silent, and word for word the command's.
#include <gtest/gtest.h>

#include "mapreport/map_report.hpp"
#include "support/scratch_directory.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The fixtures' folder, where the maps are named relative to it, as the page names a level folder's files.
const std::filesystem::path kFixtures = std::filesystem::path(PIPWICK_SOURCE_DIR) / "tests/tiled/fixtures/mapcheck";

// What the command prints on stdout for `arguments`, run in the fixtures' folder.
std::string commandOutput(const std::string& arguments) {
    const std::string command =
        "cd '" + kFixtures.string() + "' && '" PIPWICK_MAPCHECK "' " + arguments + " 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// A refused map, one with missing images, one with warnings, one that is not there, and one the
// game reads as broken: the unit's text and JSON are the command's, byte for byte, with each map
// named as it was given, and the unit writes nothing to stdout meanwhile.
TEST(MapReport, GivesTheCommandsReportWithoutWritingAnything) {
    const std::vector<std::string> maps = {"objects.tmj", "missing.tmj", "editor_only.tmj", "absent.tmj", "broken.tmj"};
    std::string text;
    std::vector<std::string> reportsInJson;
    testing::internal::CaptureStdout();
    {
        const testing_support::WorkingDirectory here(kFixtures);
        for (const std::string& map : maps) {
            const mapreport::MapReport report = mapreport::checkMap(map);
            EXPECT_EQ(report.file, map);
            text += mapreport::textReport(report);
            reportsInJson.push_back(mapreport::describeJson(report));
        }
    }
    const std::string json = mapreport::jsonDocument(reportsInJson);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    std::string arguments;
    for (const std::string& map : maps) arguments += " " + map;
    EXPECT_EQ(text, commandOutput(arguments));
    EXPECT_EQ(json, commandOutput("--json" + arguments));
    EXPECT_NE(json.find(R"("file":"objects.tmj")"), std::string::npos) << json;
}

}  // namespace
