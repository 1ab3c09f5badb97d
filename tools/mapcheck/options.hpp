// The map checker's command line: which maps to check and what to make of them, or why not.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace mapcheck {

// What one command line asks for.
struct CheckerOptions {
    enum class Action { Check, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Check;                  ///< what to do
    std::vector<std::string> maps;                  ///< the map files, in order
    std::optional<std::string> renderFile;          ///< --render OUT.png
    std::optional<std::string> viewFile;            ///< --view OUT.png
    std::optional<std::chrono::milliseconds> time;  ///< --time MS
    bool json = false;                              ///< --json: the report as one JSON document
    std::string problem;                            ///< for a usage error: what is wrong, in a few words
};

// Reads the arguments after the program's name. "--help" or "--version" anywhere wins; anything
// else wrong (an unknown option, one given twice, a value missing, options that need one map)
// is a usage error. "--" ends the options, so that a map may be named "-x".
CheckerOptions parseCheckerOptions(const std::vector<std::string>& arguments);

// The usage lines, one per way of running the checker, as a usage error prints them.
std::string checkerUsage();

// The usage lines and one line per option, as --help prints them.
std::string checkerHelp();

}  // namespace mapcheck
