// Keeping the game's own log out of the checker's output while it draws with the game's code.
#pragma once

namespace mapcheck {

// While it lives, whatever is written on stdout and stderr (the game's log of its window,
// textures and sounds) goes nowhere, so that the checker prints its report alone; what was
// written before is flushed first. Failures are thrown, and said once it is gone.
class SilencedOutput {
public:
    SilencedOutput();   ///< flushes stdout and stderr, then points both at /dev/null
    ~SilencedOutput();  ///< flushes what the game wrote away, then gives both back
    SilencedOutput(const SilencedOutput&) = delete;
    SilencedOutput& operator=(const SilencedOutput&) = delete;

private:
    int savedOut_ = -1;
    int savedError_ = -1;
};

}  // namespace mapcheck
