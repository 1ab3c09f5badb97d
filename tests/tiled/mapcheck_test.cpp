// pipwick-mapcheck as level designers run it: one line per map, exit status 1 on any problem.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct CheckerRun {
    std::string output;
    int exitStatus = -1;
};

// Runs the checker from the fixtures' mapcheck folder, so that map names print short.
CheckerRun mapcheck(const std::string& arguments) {
    const std::string command = std::string("cd '") + PIPWICK_TEST_DATA + "/fixtures/mapcheck' && '" +
                                PIPWICK_MAPCHECK + "' " + arguments + " 2>&1";
    CheckerRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        run.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

const std::string goodLine =
    "good.tmj: layers: 2 tile, 1 image, 1 group; tile sets: 1; cells: 3; images: far hills.png, terrain.png\n";

TEST(Mapcheck, SoundMapGivesOneLineAndSuccess) {
    const CheckerRun run = mapcheck("good.tmj");
    EXPECT_EQ(run.output, goodLine);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(Mapcheck, MissingImagesAndBrokenMapsFailTheRun) {
    const CheckerRun run = mapcheck("good.tmj missing.tmj broken.tmj absent.tmj");
    EXPECT_EQ(run.output,
              goodLine +
                  "missing.tmj: layers: 1 tile, 1 image; tile sets: 2; cells: 1; images: sky.png, terrain.png, "
                  "props/crate.png; missing: sky.png, props/crate.png\n"
                  "broken.tmj: ERROR: Layer 'ground': cell (0, 0) holds tile id 5, which belongs to no tile set\n"
                  "absent.tmj: File not found: absent.tmj\n");
    EXPECT_EQ(run.exitStatus, 1);
}

TEST(Mapcheck, NoMapIsAUsageError) {
    const CheckerRun run = mapcheck("");
    EXPECT_EQ(run.output, "usage: pipwick-mapcheck MAP...\n");
    EXPECT_EQ(run.exitStatus, 2);
}

}  // namespace
