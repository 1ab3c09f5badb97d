// The command line's options, and which data folder the game picks from where it is started.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/detail/DataFolder.hpp"
#include "app/detail/Options.hpp"
#include "support/scratch_directory.hpp"

namespace {

using Action = Options::Action;

TEST(Options, EachCommandLineAsksForWhatItSays) {
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::string levelFile;
        bool watch;
        std::string problem;
        bool start = false;
    };
    const Case cases[] = {
        {{}, Action::Play, "", false, ""},
        {{"--level", "maps/a b.tmj"}, Action::Play, "maps/a b.tmj", false, ""},
        {{"--level=maps/a.tmj", "--watch"}, Action::Play, "maps/a.tmj", true, ""},
        {{"--start", "--watch"}, Action::Play, "", true, "", true},
        {{"--level=--watch"}, Action::Play, "--watch", false, ""},  // after "=", FILE is taken as given
        {{"--help"}, Action::ShowHelp, "", false, ""},
        {{"--watch", "-h"}, Action::ShowHelp, "", true, ""},
        {{"--version", "--bogus"}, Action::ShowVersion, "", false, ""},  // the first of them decides
        {{"--bogus", "--help"}, Action::UsageError, "", false, "unknown option --bogus"},
        {{"map.tmj"}, Action::UsageError, "", false, "unexpected argument map.tmj"},
        {{"--level"}, Action::UsageError, "", false, "--level needs a map file"},
        {{"--level="}, Action::UsageError, "", false, "--level needs a map file"},
        {{"--Watch"}, Action::UsageError, "", false, "unknown option --Watch"},
        // An option where the map file should be is a forgotten map file, not a map named so.
        {{"--watch", "--level", "--watch"},
         Action::UsageError,
         "",
         true,
         "--level needs a map file, not the option --watch"},
        {{"--level", "-x.tmj"}, Action::UsageError, "", false, "--level needs a map file, not the option -x.tmj"},
        // Each option at most once, in either spelling.
        {{"--level", "a.tmj", "--level", "b.tmj"}, Action::UsageError, "a.tmj", false, "--level given twice"},
        {{"--level=a.tmj", "--level", "a.tmj"}, Action::UsageError, "a.tmj", false, "--level given twice"},
        {{"--watch", "--level=a.tmj", "--watch"}, Action::UsageError, "a.tmj", true, "--watch given twice"},
        {{"--start", "--start"}, Action::UsageError, "", false, "--start given twice", true},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& argument : c.arguments) line += argument + " ";
        SCOPED_TRACE(line);
        const Options options = parseOptions(c.arguments);
        EXPECT_EQ(options.action, c.action);
        EXPECT_EQ(options.levelFile, c.levelFile);
        EXPECT_EQ(options.watch, c.watch);
        EXPECT_EQ(options.problem, c.problem);
        EXPECT_EQ(options.start, c.start);
    }
}

TEST(Options, UsageNamesEveryOption) {
    const std::string usage = usageText();
    EXPECT_EQ(usage.rfind("usage: pipwick", 0), 0u);
    for (const char* option : {"--level FILE", "--watch", "--start", "--help", "--version"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

// A scratch tree: a working directory, a build tree (program beside Data/) and an installed
// prefix (program in bin/, data in share/pipwick), each data folder holding the game's level;
// the working directory is entered.
class DataFolderTest : public ::testing::Test {
protected:
    static std::filesystem::path withFolders(const std::filesystem::path& root) {
        for (const char* folder : {"work", "build/Data", "prefix/bin", "prefix/share/pipwick"}) {
            std::filesystem::create_directories(root / folder);
        }
        for (const char* folder : {"build/Data", "prefix/share/pipwick"}) std::ofstream(root / folder / kLevelFileName);
        return root;
    }

    const testing_support::ScratchDirectory scratch{"pipwick-data"};
    const std::filesystem::path root = withFolders(scratch.path());
    const testing_support::WorkingDirectory inWork{root / "work"};
    const std::filesystem::path installed = "../share/pipwick";
};

TEST_F(DataFolderTest, WorkingDirectoryFirstThenBesideTheProgramThenInstalled) {
    // Without Data/ here: beside a build tree's program, or the installed folder.
    EXPECT_EQ(chooseDataFolder(root / "build", installed), (root / "build/Data").generic_string());
    EXPECT_EQ(chooseDataFolder(root / "prefix/bin", installed), (root / "prefix/share/pipwick").generic_string());
    // Nowhere, or the program's folder unknown: none, and the message names where it looked.
    EXPECT_EQ(chooseDataFolder(root / "work", installed), std::nullopt);
    EXPECT_EQ(chooseDataFolder({}, installed), std::nullopt);
    const std::vector<std::string> looked{"Data", (root / "work/Data").generic_string(),
                                          (root / "share/pipwick").generic_string()};
    EXPECT_EQ(dataFolderCandidates(root / "work", installed), looked);

    // Data/ in the working directory that holds the level wins over both, and stays a relative "Data".
    std::filesystem::create_directory("Data");
    std::ofstream(std::filesystem::path("Data") / kLevelFileName);
    EXPECT_EQ(chooseDataFolder(root / "build", installed), "Data");
    EXPECT_EQ(chooseDataFolder(root / "prefix/bin", installed), "Data");
}

TEST_F(DataFolderTest, AWorkingDataFolderWithoutTheLevelIsPassedOverAndABrokenLevelIsNot) {
    struct Case {
        const char* what;
        void (*make)();
        bool used;
    };
    const Case cases[] = {
        {"an empty Data/", [] {}, false},
        {"another program's Data/", [] { std::ofstream("Data/settings.ini"); }, false},
        {"the level as a folder", [] { std::filesystem::create_directory("Data/Level 1.tmj"); }, true},
        {"the level as a dangling link", [] { std::filesystem::create_symlink("gone.tmj", "Data/Level 1.tmj"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("Data");
        std::filesystem::create_directory("Data");
        c.make();
        EXPECT_EQ(chooseDataFolder(root / "prefix/bin", installed),
                  c.used ? "Data" : (root / "prefix/share/pipwick").generic_string());
    }
}

TEST(ExecutableFolder, IsWhereThisTestProgramIs) {
    const std::filesystem::path folder = executableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "test_app_commands"));
}

}  // namespace
