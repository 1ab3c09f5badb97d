// Which data folder the game picks from where it is started, and where the running program is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "files/data_folder.hpp"
#include "support/scratch_directory.hpp"

namespace {

using files::chooseDataFolder;
using files::dataFolderCandidates;
using files::executableFolder;
using files::kLevelFileName;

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
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "test_files"));
}

}  // namespace
