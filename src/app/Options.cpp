// Reading the command line: a handful of long options, each at most once.
#include "app/detail/Options.hpp"

#include <string_view>

namespace {

constexpr std::string_view kLevelOption = "--level";
constexpr std::string_view kLevelPrefix = "--level=";

// The value of `--level FILE` or `--level=FILE` starting at arguments[index]; moves index past it.
bool readLevel(const std::vector<std::string>& arguments, std::size_t& index, Options& options) {
    const std::string& argument = arguments[index];
    if (argument.starts_with(kLevelPrefix)) {
        options.levelFile = argument.substr(kLevelPrefix.size());
    } else if (index + 1 < arguments.size()) {
        options.levelFile = arguments[++index];
    } else {
        options.problem = "--level needs a map file";
        return false;
    }
    if (options.levelFile.empty()) {
        options.problem = "--level needs a map file";
        return false;
    }
    return true;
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
        if (argument == "--watch") {
            options.watch = true;
        } else if (argument == kLevelOption || argument.starts_with(kLevelPrefix)) {
            if (!readLevel(arguments, index, options)) {
                options.action = Options::Action::UsageError;
                return options;
            }
        } else {
            options.action = Options::Action::UsageError;
            options.problem = argument.starts_with('-') ? "unknown option " + argument
                                                       : "unexpected argument " + argument;
            return options;
        }
    }
    return options;
}

std::string usageText() {
    return "usage: pipwick [--level FILE] [--watch]\n"
           "       pipwick --help | --version\n"
           "\n"
           "  --level FILE  play the Tiled JSON map FILE instead of the game's own level;\n"
           "                its images are found relative to its folder\n"
           "  --watch       reload the level whenever its map, tile sets or images are saved\n"
           "  --help        show this text and exit\n"
           "  --version     show the version and exit\n";
}
