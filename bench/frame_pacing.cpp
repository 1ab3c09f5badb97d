// Frame pacing at 60 fps: how evenly idle frames are spaced, whether they drift, what they cost.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/engine.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFps = 60;
constexpr int kFrames = 600;
constexpr int kWarmUpFrames = 30;  // first frames pay for driver start-up; they are not measured
constexpr double kTargetMs = 1000.0 / kFps;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::ceil(fraction * values.size())) - 1;
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main() {
    engine::Window window(1600, 900, "frame pacing");
    engine::setExitKey(engine::KEY_NULL);
    engine::setTargetFps(kFps);

    std::vector<Clock::time_point> frameEnds;
    frameEnds.reserve(kFrames + 1);
    std::vector<double> reportedMs;
    reportedMs.reserve(kFrames);

    auto idleFrame = [] {
        engine::beginDrawing();
        engine::clearBackground(engine::RAYWHITE);
        engine::endDrawing();
    };
    for (int frame = 0; frame < kWarmUpFrames; ++frame) idleFrame();
    frameEnds.push_back(Clock::now());
    const double cpuStart = cpuSeconds();
    for (int frame = 0; frame < kFrames; ++frame) {
        idleFrame();
        frameEnds.push_back(Clock::now());
        reportedMs.push_back(engine::frameTime() * 1000.0);
    }
    const double cpuPerFrameMs = (cpuSeconds() - cpuStart) * 1000.0 / kFrames;

    std::vector<double> intervals;
    std::vector<double> deviations;
    for (std::size_t i = 1; i < frameEnds.size(); ++i) {
        const double ms = std::chrono::duration<double, std::milli>(frameEnds[i] - frameEnds[i - 1]).count();
        intervals.push_back(ms);
        deviations.push_back(std::abs(ms - kTargetMs));
    }
    const double totalMs = std::chrono::duration<double, std::milli>(frameEnds.back() - frameEnds.front()).count();

    std::printf("frame pacing: %d idle frames at %d fps (target interval %.3f ms)\n", kFrames, kFps, kTargetMs);
    std::printf("  median interval             %8.3f ms\n", percentile(intervals, 0.5));
    std::printf("  p99 |interval - target|     %8.3f ms\n", percentile(deviations, 0.99));
    std::printf("  max |interval - target|     %8.3f ms\n", percentile(deviations, 1.0));
    std::printf("  drift over the run          %8.3f ms (elapsed %.1f ms, scheduled %.1f ms)\n",
                totalMs - kFrames * kTargetMs, totalMs, kFrames * kTargetMs);
    std::printf("  median frameTime()          %8.3f ms\n", percentile(reportedMs, 0.5));
    std::printf("  CPU time per frame          %8.3f ms (%.1f%% of one core)\n", cpuPerFrameMs,
                100.0 * cpuPerFrameMs / kTargetMs);
    return 0;
}
