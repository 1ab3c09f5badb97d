// The command line's options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/detail/Options.hpp"

namespace {

using Action = Options::Action;

// Runs each argument list through parseOptions and compares all five fields of the result. Rows
// that end in help, version or an error therefore also fix what was stored up to then: "--watch
// -h" must still report watch as true, and "--level a.tmj --level b.tmj" must keep a.tmj, not
// b.tmj.
TEST(Options, EachCommandLineAsksForWhatItSays) {
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::string levelFile;
        bool watch;
        // Compared as a whole string, so rewording a message breaks its row. Empty in the rows
        // whose action is not UsageError.
        std::string problem;
        // Rows are filled by position, so this default lets those that expect no start leave it
        // out. A field added after it needs a default too, or must be given in the rows.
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
        // Names the failing row by its arguments. They are joined with spaces, so "maps/a b.tmj"
        // reads like two arguments here although it is passed as one.
        SCOPED_TRACE(line);
        const Options options = parseOptions(c.arguments);
        // EXPECT rather than ASSERT, so one mismatch hides neither the other fields nor the later
        // rows.
        EXPECT_EQ(options.action, c.action);
        EXPECT_EQ(options.levelFile, c.levelFile);
        EXPECT_EQ(options.watch, c.watch);
        EXPECT_EQ(options.problem, c.problem);
        EXPECT_EQ(options.start, c.start);
    }
}

TEST(Options, UsageNamesEveryOption) {
    const std::string usage = usageText();
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix check.
    EXPECT_EQ(usage.rfind("usage: pipwick", 0), 0u);
    for (const char* option : {"--level FILE", "--watch", "--start", "--help", "--version"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

}  // namespace
