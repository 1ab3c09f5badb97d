// The frame clock: deadlines one period apart, and the system's clock that waits for them.
#include "engine/window/frame_clock.hpp"

#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

namespace engine::detail {
namespace {

using Clock = TimeSource::Clock;

// Waking from an absolute-deadline sleep with the timer slack at its lowest takes tens of
// microseconds; this last stretch is spun so frames land on the deadline (see bench_frame_pacing
// for what each length of spin buys and costs).
constexpr auto kSpinMargin = std::chrono::microseconds(100);
constexpr unsigned long kTimerSlackNs = 1;  // the kernel's lowest: wake as close to a deadline as it can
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

FrameClock::FrameClock(TimeSource& time) : time_(time), lastFrameEnd_(time.now()) {}

void FrameClock::setTargetFps(int fps) {
    targetFps_ = fps;
    deadlineSet_ = false;
}

void FrameClock::waitOutFrame(bool precise) {
    if (targetFps_ <= 0) {
        deadlineSet_ = false;
        return;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / targetFps_));
    const auto now = time_.now();
    deadline_ = deadlineSet_ ? deadline_ + period : lastFrameEnd_ + period;
    deadlineSet_ = true;
    if (now > deadline_ + period) {
        deadline_ = now;
        return;
    }
    time_.waitUntil(deadline_, precise);
}

void FrameClock::endFrame() {
    const auto now = time_.now();
    frameSeconds_ = std::chrono::duration<float>(now - lastFrameEnd_).count();
    lastFrameEnd_ = now;
}

}  // namespace engine::detail
