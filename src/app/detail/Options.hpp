// The game's command line: which level to play, whether to reload it on every save or start in
// it, help, version.
#pragma once

#include <string>
#include <vector>

// What the command line asks for.
struct Options {
    enum class Action { Play, ShowHelp, ShowVersion, UsageError };
    Action action = Action::Play;  ///< what main does
    std::string levelFile;         ///< --level FILE as given; empty for the game's own level
    bool watch = false;            ///< --watch: reload the level whenever one of its files is saved
    bool start = false;            ///< --start: open on the level instead of the menu
    std::string problem;           ///< for UsageError: what was wrong with the command line
};

// Reads the arguments after the program's name. No arguments plays the game's own level.
Options parseOptions(const std::vector<std::string>& arguments);

// The usage text that --help prints, and that follows a usage error on stderr.
std::string usageText();
