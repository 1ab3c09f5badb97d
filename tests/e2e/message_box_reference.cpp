// Shows the desktop error box with a given title and text, as the game does when it cannot
// start, and exits once it is closed. The end-to-end tests compare the game's box with it, which
// checks the exact text and not just that some box is there.
//
// Usage: message_box_reference TITLE TEXT
#include <cstdio>

#include "engine/engine.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TITLE TEXT\n", argv[0]);
        return 2;
    }
    return engine::showErrorBox(argv[1], argv[2]) ? 0 : 1;
}
