// pipwick-mapcheck [--render OUT.png [--time MS]] MAP...: one line per map with what it holds, the
// images it names and those missing, or the game's own text for why it refuses the map; then a
// warning line for each way in which the game will draw the map otherwise than the editor. Exit
// status 1 when any map fails or lacks an image; warnings alone leave it 0. With --render (one
// map only) the map is also drawn, as the game draws it, into OUT.png, with its tile animations
// as they are MS milliseconds after loading (0 without --time). With --json the same report is
// one JSON document on stdout. With --view the level's first frame, as the player sees it, is
// drawn into a PNG. A picture is written whole or not at all, and a report or picture that cannot be
// written fails the run with the system's reason. A usage error exits 2.
#include "mapreport/map_report.hpp"
#include "options.hpp"
#include "render.hpp"
#include "silenced_output.hpp"

#include "files/data_folder.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kExitMapsFine = 0;
constexpr int kExitMapProblem = 1;
constexpr int kExitUsage = 2;

// Standard output, which keeps the system's reason for the first write that fails: with a full disk,
// the report may be lost a buffer at a time, or only when it is flushed at the end.
class ReportOutput {
public:
    void write(const std::string& text) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) noteFailure();
    }
    // Sends on what is buffered, before the game's code draws and logs.
    void flush() {
        if (std::fflush(stdout) != 0) noteFailure();
    }
    // Flushes what is left; why the output is not whole, or empty when it is.
    std::string finish() {
        flush();
        return failure_;
    }

private:
    void noteFailure() {
        if (failure_.empty()) failure_ = std::strerror(errno);
    }
    std::string failure_;
};

// Draws the checked map into `previewFile`, without a word of the game's log; false (with the
// reason on stderr) when it fails.
bool render(mapreport::MapReport&& report, const std::string& previewFile, std::chrono::milliseconds time,
            ReportOutput& out) {
    out.flush();
    try {
        const mapcheck::SilencedOutput quiet;
        renderMapPreview(std::move(report), previewFile, time);
        return true;
    } catch (const std::exception& error) {
        std::cerr << "pipwick-mapcheck: " << error.what() << '\n';
        return false;
    }
}

// Where the game's own files are (Pipwick's sprite and sounds), found as the game finds them;
// "Data" here when no folder holds the level, so that what is missing is named from there.
std::string gameDataFolder() {
    return files::chooseDataFolder(files::executableFolder(), PIPWICK_DATA_FROM_EXECUTABLE).value_or("Data");
}

// Draws what the player sees at the level's start into `viewFile`, without a word of the game's
// log; false (with why on stderr) when it fails.
bool view(const mapreport::MapReport& report, const std::string& viewFile, ReportOutput& out) {
    out.flush();
    try {
        const mapcheck::SilencedOutput quiet;
        renderLevelView(report.file.string(), gameDataFolder(), viewFile, mapreport::kGameFrameWidth,
                        mapreport::kGameFrameHeight, report.drawableLeavingOut);
        return true;
    } catch (const std::exception& error) {
        std::cerr << "pipwick-mapcheck: " << error.what() << '\n';
        return false;
    }
}

// A picture of a map that the game refuses for some of its layers shows the rest; it says which
// it leaves out, on stderr beside the checker's other words about its pictures.
void sayWhatIsLeftOut(const std::string& picture, const std::string& leftOut) {
    if (leftOut.empty()) return;
    std::cerr << "pipwick-mapcheck: " << picture
              << " shows the map without the layers the game cannot draw: " << leftOut << '\n';
}

int check(const mapcheck::CheckerOptions& options, ReportOutput& out) {
    int status = kExitMapsFine;
    std::vector<std::string> reportsInJson;
    for (std::size_t index = 0; index < options.maps.size(); ++index) {
        auto report = mapreport::checkMap(options.maps[index]);
        if (options.json) {
            reportsInJson.push_back(mapreport::describeJson(report));
        } else {
            out.write(mapreport::textReport(report));
        }
        if (!report.ok()) {
            status = kExitMapProblem;
        }
        const std::string leftOut = report.drawableLeavingOut ? mapreport::leftOut(report) : "";
        if (options.viewFile) {
            if (!view(report, *options.viewFile, out)) {
                status = kExitMapProblem;
            } else {
                sayWhatIsLeftOut(*options.viewFile, leftOut);
            }
        }
        if (options.renderFile) {
            if (!render(std::move(report), *options.renderFile, options.time.value_or(std::chrono::milliseconds(0)),
                        out)) {
                status = kExitMapProblem;
            } else {
                sayWhatIsLeftOut(*options.renderFile, leftOut);
            }
        }
    }
    if (options.json) out.write(mapreport::jsonDocument(reportsInJson));
    return status;
}

int run(const mapcheck::CheckerOptions& options, ReportOutput& out) {
    using Action = mapcheck::CheckerOptions::Action;
    switch (options.action) {
        case Action::ShowHelp:
            out.write(mapcheck::checkerHelp());
            return kExitMapsFine;
        case Action::ShowVersion:
            out.write("pipwick-mapcheck " PIPWICK_VERSION "\n");
            return kExitMapsFine;
        case Action::UsageError:
            std::cerr << "pipwick-mapcheck: " << options.problem << '\n' << mapcheck::checkerUsage();
            return kExitUsage;
        case Action::Check:
            break;
    }
    return check(options, out);
}

}  // namespace

int main(int argc, char** argv) {
    ReportOutput out;
    const int status = run(mapcheck::parseCheckerOptions(std::vector<std::string>(argv + 1, argv + argc)), out);
    if (const std::string failure = out.finish(); !failure.empty()) {
        std::cerr << "pipwick-mapcheck: ERROR: cannot write standard output: " << failure << '\n';
        return kExitMapProblem;
    }
    return status;
}
