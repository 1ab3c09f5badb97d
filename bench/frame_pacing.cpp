// Frame pacing at 60 fps: how evenly idle frames are spaced and what the waiting costs, for the
// engine's own clock against a sleep_until with a 1.5 ms spin and against clock_nanosleep with
// other lengths of spin and timer slack.
//
// Every way of waiting paces the same idle frames (clear, present) in turn, a short stretch
// each, over several rounds, so that all of them see the same load on the machine. Intervals
// are measured between the ends of successive frames, and CPU time is the main thread's own.
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFps = 60;
constexpr int kRounds = 6;
constexpr int kFramesPerStretch = 100;
constexpr int kWarmUpFrames = 30;  // first frames pay for driver start-up; they are not measured
constexpr double kTargetMs = 1000.0 / kFps;
constexpr auto kPeriod = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kFps));
constexpr unsigned long kLowestSlackNs = 1;
constexpr unsigned long kDefaultSlack = 0;  // prctl's way of asking for the thread's default (50 us)

double threadCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::ceil(fraction * values.size())) - 1;
    return values[std::min(index, values.size() - 1)];
}

void idleFrame() {
    engine::beginDrawing();
    engine::clearBackground(engine::RAYWHITE);
    engine::endDrawing();
}

// The plain peer: std::this_thread::sleep_until to 1.5 ms before the deadline, at the default
// timer slack, then a spin.
void sleepUntilThenSpin(Clock::time_point deadline) {
    constexpr auto kSpin = std::chrono::microseconds(1500);
    if (Clock::now() < deadline - kSpin) std::this_thread::sleep_until(deadline - kSpin);
    while (Clock::now() < deadline) {
    }
}

// An absolute-deadline sleep at the lowest timer slack, to `spin` before the deadline, then a spin.
void nanosleepThenSpin(Clock::time_point deadline, std::chrono::microseconds spin) {
    const auto wake = std::chrono::duration_cast<std::chrono::nanoseconds>((deadline - spin).time_since_epoch());
    const timespec at{static_cast<std::time_t>(wake.count() / 1'000'000'000),
                      static_cast<long>(wake.count() % 1'000'000'000)};
    if (Clock::now() < deadline - spin) {
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
    }
    while (Clock::now() < deadline) {
    }
}

// One way of waiting out frames, with everything it measured over all its stretches.
struct Pacer {
    std::string name;
    bool engineClock;                     // the engine paces (setTargetFps); otherwise `wait` does
    unsigned long slack;                  // the timer slack while the bench waits itself
    std::chrono::microseconds spin;       // for nanosleepThenSpin; negative: sleepUntilThenSpin
    std::vector<double> intervalsMs;
    double cpuMs = 0;
    int frames = 0;

    void runStretch() {
        engine::setTargetFps(engineClock ? kFps : 0);
        if (!engineClock) prctl(PR_SET_TIMERSLACK, slack);
        Clock::time_point deadline = Clock::now();
        for (int frame = 0; frame < 2; ++frame) paced(deadline);  // settle into the rhythm
        Clock::time_point previous = Clock::now();
        const double cpuStart = threadCpuMs();
        for (int frame = 0; frame < kFramesPerStretch; ++frame) {
            paced(deadline);
            const Clock::time_point now = Clock::now();
            intervalsMs.push_back(std::chrono::duration<double, std::milli>(now - previous).count());
            previous = now;
        }
        cpuMs += threadCpuMs() - cpuStart;
        frames += kFramesPerStretch;
        prctl(PR_SET_TIMERSLACK, kLowestSlackNs);  // as the engine keeps it
    }

    void paced(Clock::time_point& deadline) {
        if (engineClock) {
            idleFrame();
            return;
        }
        deadline += kPeriod;
        engine::beginDrawing();
        engine::clearBackground(engine::RAYWHITE);
        if (spin.count() < 0) {
            sleepUntilThenSpin(deadline);
        } else {
            nanosleepThenSpin(deadline, spin);
        }
        engine::endDrawing();
    }

    std::vector<double> deviationsMs() const {
        std::vector<double> deviations;
        for (double ms : intervalsMs) deviations.push_back(std::abs(ms - kTargetMs));
        return deviations;
    }
    double p99DeviationMs() const { return percentile(deviationsMs(), 0.99); }
    double maxDeviationMs() const { return percentile(deviationsMs(), 1.0); }
    double cpuPerFrameMs() const { return cpuMs / frames; }
};

}  // namespace

// `bench_frame_pacing` compares every way of waiting; `bench_frame_pacing --engine-only` paces
// only with the engine's clock, for watching its frames from outside (tools/bench-game.py).
int main(int argc, char** argv) {
    const bool engineOnly = argc > 1 && std::string(argv[1]) == "--engine-only";
    engine::Window window(1600, 900, "frame pacing");
    engine::setExitKey(engine::KEY_NULL);
    engine::setTargetFps(kFps);
    for (int frame = 0; frame < kWarmUpFrames; ++frame) idleFrame();

    using std::chrono::microseconds;
    std::vector<Pacer> pacers = {
        {"engine's clock (what the game uses)", true, kLowestSlackNs, microseconds(0), {}, 0, 0},
        {"sleep_until, 1500 us spin, default slack", false, kDefaultSlack, microseconds(-1), {}, 0, 0},
        {"clock_nanosleep, lowest slack, no spin", false, kLowestSlackNs, microseconds(0), {}, 0, 0},
        {"clock_nanosleep, lowest slack, 50 us spin", false, kLowestSlackNs, microseconds(50), {}, 0, 0},
        {"clock_nanosleep, lowest slack, 100 us spin", false, kLowestSlackNs, microseconds(100), {}, 0, 0},
        {"clock_nanosleep, lowest slack, 200 us spin", false, kLowestSlackNs, microseconds(200), {}, 0, 0},
        {"clock_nanosleep, lowest slack, 500 us spin", false, kLowestSlackNs, microseconds(500), {}, 0, 0},
        {"clock_nanosleep, default slack, 200 us spin", false, kDefaultSlack, microseconds(200), {}, 0, 0},
    };
    if (engineOnly) pacers.resize(1);
    for (int round = 0; round < kRounds; ++round) {
        for (Pacer& pacer : pacers) pacer.runStretch();
    }

    const Pacer& engineClock = pacers[0];
    std::printf("frame pacing: idle 1600 x 900 frames at %d fps (target interval %.3f ms), %d rounds of %d "
                "frames per way of waiting, taken in turn\n", kFps, kTargetMs, kRounds, kFramesPerStretch);
    std::printf("  engine's clock: p99 |interval - target| %8.3f ms, CPU %.3f ms a frame\n",
                engineClock.p99DeviationMs(), engineClock.cpuPerFrameMs());
    if (engineOnly) return 0;
    std::printf("  %-50s %10s %13s %13s %13s\n", "way of waiting", "median ms", "p99 |dev| ms", "max |dev| ms",
                "CPU ms/frame");
    for (const Pacer& pacer : pacers) {
        std::printf("  %-50s %10.3f %13.3f %13.3f %13.3f\n", pacer.name.c_str(), percentile(pacer.intervalsMs, 0.5),
                    pacer.p99DeviationMs(), pacer.maxDeviationMs(), pacer.cpuPerFrameMs());
    }
    const Pacer& sleepUntil = pacers[1];
    std::printf(
        "  engine's clock against sleep_until: p99 |interval - target| %.3f ms against %.3f ms (target: "
        "at most sleep_until's); CPU %.3f ms against %.3f ms a frame, %.2f times\n",
        engineClock.p99DeviationMs(), sleepUntil.p99DeviationMs(), engineClock.cpuPerFrameMs(),
        sleepUntil.cpuPerFrameMs(), engineClock.cpuPerFrameMs() / sleepUntil.cpuPerFrameMs());
    return 0;
}
