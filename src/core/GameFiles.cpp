// The one record of where the game's files are.
#include "core/GameFiles.hpp"

#include <utility>

namespace {
GameFiles& currentFiles() {
    static GameFiles files;
    return files;
}
}  // namespace

void setGameFiles(GameFiles files) { currentFiles() = std::move(files); }

const GameFiles& gameFiles() { return currentFiles(); }

std::string dataFile(std::string_view name) {
    std::string path = currentFiles().dataFolder;
    path += '/';
    path += name;
    return path;
}
