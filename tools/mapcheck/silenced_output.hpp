// Keeping the game's own log out of the checker's report while it draws with the game's code.
#pragma once

namespace mapcheck {

// While it lives, whatever is written on stdout (the game's log of its window, textures and
// sounds) goes nowhere, so that the checker prints its report alone; what was written before is
// flushed first. The game's warnings and errors still reach stderr: a drawing call that failed
// says so beside the picture it spoiled.
class SilencedOutput {
public:
    SilencedOutput();   ///< flushes stdout, then points it at /dev/null
    ~SilencedOutput();  ///< flushes what the game wrote away, then gives stdout back
    SilencedOutput(const SilencedOutput&) = delete;
    SilencedOutput& operator=(const SilencedOutput&) = delete;

private:
    int savedOut_ = -1;
};

}  // namespace mapcheck
