// Reading the map checker's command line: a few long options, each at most once, then the maps.
#include "options.hpp"

#include <algorithm>
#include <charconv>
#include <string>

namespace mapcheck {
namespace {

using Action = CheckerOptions::Action;

// The longest --time: the map's clock counts microseconds, and this many milliseconds is as far as
// it goes (about 292,000 years).
constexpr long long kLongestTime =
    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds::max()).count();

// A --time value: whole milliseconds, 0 or more, where more digits than a number holds count as
// one past the longest; none when the text is no such number.
std::optional<long long> millisecondsIn(const std::string& text) {
    long long value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range && end == text.data() + text.size() && !text.starts_with('-')) {
        return kLongestTime + 1;
    }
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// Starts from fresh options, so maps and files read before a usage error or a help request are not
// carried along.
CheckerOptions only(Action action, std::string problem = "") {
    CheckerOptions options;
    options.action = action;
    options.problem = std::move(problem);
    return options;
}

CheckerOptions usageError(std::string problem) { return only(Action::UsageError, std::move(problem)); }

// Whether the option at `index` is followed by its value rather than by another option.
bool valueFollows(const std::vector<std::string>& arguments, std::size_t index) {
    // Only a leading "--" counts as another option: "--time -5" passes here and is then refused by
    // millisecondsIn, which gives the clearer message.
    return index + 1 < arguments.size() && !arguments[index + 1].starts_with("--");
}

// Why options that each make sense alone do not go together, or empty when they do.
std::string conflictIn(const CheckerOptions& options) {
    // The first conflict found is the one reported. With no map settled here, the two size tests
    // below can only fail for two or more maps.
    if (options.maps.empty()) return "no map given";
    if (options.time && !options.renderFile) return "--time goes with --render";
    if (options.renderFile && options.maps.size() != 1) return "--render takes exactly one map";
    if (options.viewFile && options.maps.size() != 1) return "--view takes exactly one map";
    return "";
}

}  // namespace

CheckerOptions parseCheckerOptions(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (argument == "--help" || argument == "-h") return only(Action::ShowHelp);
        if (argument == "--version") return only(Action::ShowVersion);
    }
    CheckerOptions options;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            options.maps.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--json") {
            if (options.json) return usageError("--json given twice");
            options.json = true;
        } else if (argument == "--render" || argument == "--view") {
            std::optional<std::string>& file = argument == "--render" ? options.renderFile : options.viewFile;
            if (file) return usageError(argument + " given twice");
            if (!valueFollows(arguments, index)) return usageError(argument + " needs a PNG file");
            file = arguments[++index];
        } else if (argument == "--time") {
            if (options.time) return usageError("--time given twice");
            if (!valueFollows(arguments, index)) return usageError("--time needs a number of milliseconds");
            const std::string& value = arguments[++index];
            const std::optional<long long> milliseconds = millisecondsIn(value);
            if (!milliseconds) return usageError("--time needs whole milliseconds, not " + value);
            if (*milliseconds > kLongestTime) {
                return usageError("--time goes up to " + std::to_string(kLongestTime) + " milliseconds, not " + value);
            }
            options.time = std::chrono::milliseconds(*milliseconds);
        } else {
            return usageError("unknown option " + argument);
        }
    }
    if (std::string conflict = conflictIn(options); !conflict.empty()) return usageError(std::move(conflict));
    return options;
}

std::string checkerUsage() {
    return "usage: pipwick-mapcheck [--json] MAP...\n"
           "       pipwick-mapcheck [--json] --render OUT.png [--time MS] MAP\n"
           "       pipwick-mapcheck [--json] --view OUT.png MAP\n"
           "       pipwick-mapcheck --help | --version\n";
}

std::string checkerHelp() {
    return checkerUsage() +
           "\n"
           "  --json            print the report as one JSON document, with a stable code for each finding\n"
           "  --render OUT.png  also draw the map, whole, as the game draws it, into OUT.png\n"
           "  --view OUT.png    also draw what the player sees when the level starts, 1600 x 900, into OUT.png\n"
           "  --time MS         draw the tile animations as they are MS milliseconds after loading\n"
           "  --help            show this text and exit\n"
           "  --version         show the version and exit\n";
}

}  // namespace mapcheck
