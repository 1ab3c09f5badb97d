// The frame clock: steps due one period apart in real time, and the system's clock that waits for them.
#include "engine/window/frame_clock.hpp"

#include <sys/prctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

namespace engine::detail {
namespace {

using Clock = TimeSource::Clock;

// Waking from an absolute-deadline sleep with the timer slack at its lowest takes tens of
// microseconds; this last stretch is spun so frames land on the deadline (see bench_frame_pacing
// for what each length of spin buys and costs).
constexpr auto kSpinMargin = std::chrono::microseconds(100);
constexpr unsigned long kTimerSlackNs = 1;  // the kernel's lowest: wake as close to a deadline as it can
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
// In a browser the page calls each frame at the display's refresh and shows it when the call
// returns: there is nothing to wait for there, and waiting would only hold the page up.
#ifdef __EMSCRIPTEN__
constexpr bool kPagePacesFrames = true;
#else
constexpr bool kPagePacesFrames = false;
#endif

// steady_clock is CLOCK_MONOTONIC on Linux, so its time points can be handed to the kernel.
timespec monotonicTimespec(Clock::time_point when) {
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    return {static_cast<std::time_t>(seconds.count()), static_cast<long>((sinceEpoch - seconds).count())};
}

void sleepUntil(Clock::time_point when) {
    const timespec deadline = monotonicTimespec(when);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

}  // namespace

// The frame clock's sleeps end on time only if the kernel does not round their wake-ups.
SystemTime::SystemTime() {
    if constexpr (!kPagePacesFrames) prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
}

Clock::time_point SystemTime::now() const { return Clock::now(); }

// Frames nobody sees need no precision, and are not spun for.
void SystemTime::waitUntil(Clock::time_point deadline, bool precise) {
    if (kPagePacesFrames) return;
    const auto spinFrom = precise ? deadline - kSpinMargin : deadline;
    if (Clock::now() < spinFrom) sleepUntil(spinFrom);
    while (Clock::now() < deadline) {
    }
}

FrameClock::FrameClock(TimeSource& time) : time_(time), origin_(time.now()), lastFrameEnd_(origin_) {}

void FrameClock::setTargetFps(int fps) {
    targetFps_ = fps;
    origin_ = time_.now();
    stepsTaken_ = 0;
}

// Rounded up to the nanosecond, so that a step is due exactly when stepsDueBy counts it.
Clock::time_point FrameClock::stepDue(std::int64_t step) const {
    const std::int64_t nanoseconds = (step * kNanosecondsPerSecond + targetFps_ - 1) / targetFps_;
    return origin_ + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds));
}

// How many steps of the schedule are due by `when`: step 0 is due at once.
std::int64_t FrameClock::stepsDueBy(Clock::time_point when) const {
    if (when < origin_) return 0;
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(when - origin_).count();
    return elapsed * targetFps_ / kNanosecondsPerSecond + 1;
}

// A display's refreshes come at a phase of their own: one that comes a little early for a step
// runs it, so that a 60 Hz display, whose refreshes jitter around the steps' times, runs one
// step at each and never none at one and two at the next.
Clock::duration FrameClock::earlyMargin() const {
    if (targetFps_ <= 0) return {};
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(kNanosecondsPerSecond / (2 * targetFps_)));
}

int FrameClock::takeDueSteps() { return takeStepsDueBy(time_.now() + earlyMargin()); }

int FrameClock::takeStepsDueBy(Clock::time_point when) {
    stepsTakenThisFrame_ = true;
    if (targetFps_ <= 0) return frameSteps_ = 1;
    const auto now = time_.now();
    const std::int64_t due = std::max<std::int64_t>(stepsDueBy(when) - stepsTaken_, 0);
    if (due > kMaxStepsPerFrame) {
        // A stall: the schedule starts again now, the first of the steps run counted as now's.
        origin_ = now;
        stepsTaken_ = 1;
        return frameSteps_ = kMaxStepsPerFrame;
    }
    stepsTaken_ += due;
    return frameSteps_ = static_cast<int>(due);
}

// A frame drawn outside a loop of steps (a tool's, a test's) takes the steps due by its end, so
// that it is paced all the same.
void FrameClock::waitOutFrame(bool precise) {
    if (!stepsTakenThisFrame_) takeStepsDueBy(time_.now());
    if (targetFps_ <= 0) return;
    time_.waitUntil(stepDue(stepsTaken_), precise);
}

void FrameClock::endFrame() {
    const auto now = time_.now();
    frameSeconds_ = std::chrono::duration<float>(now - lastFrameEnd_).count();
    lastFrameEnd_ = now;
    stepsTakenThisFrame_ = false;
}

float FrameClock::stepSeconds() const { return targetFps_ > 0 ? 1.0f / static_cast<float>(targetFps_) : frameSeconds_; }

}  // namespace engine::detail
