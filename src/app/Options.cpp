// Reading the command line: a handful of long options, each at most once.
#include "app/detail/Options.hpp"

#include <string_view>
#include <utility>

namespace {

constexpr std::string_view kLevelOption = "--level";
constexpr std::string_view kLevelPrefix = "--level=";

// The value of `--level FILE` or `--level=FILE` starting at arguments[index]; moves index past
// it. In the separate form a value that looks like an option is one the player forgot the map
// file before, not a map file; `--level=-odd.tmj` still takes any name as given.
bool readLevel(const std::vector<std::string>& arguments, std::size_t& index, Options& options) {
    const std::string& argument = arguments[index];
    std::string value;
    if (argument.starts_with(kLevelPrefix)) {
        value = argument.substr(kLevelPrefix.size());
    } else if (index + 1 < arguments.size() && !arguments[index + 1].starts_with('-')) {
        value = arguments[++index];
    } else if (index + 1 < arguments.size()) {
        options.problem = "--level needs a map file, not the option " + arguments[index + 1];
        return false;
    }
    if (value.empty()) {
        options.problem = "--level needs a map file";
        return false;
    }
    if (!options.levelFile.empty()) {
        options.problem = "--level given twice";
        return false;
    }
    options.levelFile = std::move(value);
    return true;
}

// Sets a flag that may be given once.
bool readFlag(const std::string& argument, bool& flag, Options& options) {
    if (flag) {
        options.problem = argument + " given twice";
        return false;
    }
    flag = true;
    return true;
}

// Reads arguments[index] (and its value) into `options`; false, with the problem, for a usage error.
bool readOption(const std::vector<std::string>& arguments, std::size_t& index, Options& options) {
    const std::string& argument = arguments[index];
    if (argument == "--watch") return readFlag(argument, options.watch, options);
    if (argument == "--start") return readFlag(argument, options.start, options);
    if (argument == kLevelOption || argument.starts_with(kLevelPrefix)) return readLevel(arguments, index, options);
    options.problem = argument.starts_with('-') ? "unknown option " + argument : "unexpected argument " + argument;
    return false;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--help" || argument == "-h") {
            options.action = Options::Action::ShowHelp;
            return options;
        }
        if (argument == "--version") {
            options.action = Options::Action::ShowVersion;
            return options;
        }
        if (!readOption(arguments, index, options)) {
            options.action = Options::Action::UsageError;
            return options;
        }
    }
    return options;
}

std::string usageText() {
    return "usage: pipwick [--level FILE] [--watch] [--start]\n"
           "       pipwick --help | --version\n"
           "\n"
           "  --level FILE  play the Tiled map FILE (JSON or TMX) instead of the game's own\n"
           "                level; its images are found relative to its folder\n"
           "  --watch       reload the level whenever its map, tile sets or images are saved\n"
           "  --start       go straight into the level, without the menu (Escape still leads there)\n"
           "  --help        show this text and exit\n"
           "  --version     show the version and exit\n";
}
