// The frame clock: paces frames to a rate and measures how long each whole frame took.
#pragma once

#include <chrono>

namespace engine::detail {

// Where the frame clock reads the time and waits: the system's steady clock for the game, a
// clock of its own for a test, which then checks pacing without sleeping.
class TimeSource {
public:
    using Clock = std::chrono::steady_clock;  ///< the clock whose time points the frame clock keeps

    virtual ~TimeSource() = default;
    virtual Clock::time_point now() const = 0;  ///< the time now
    /// returns at `deadline`; `precise` asks to land on it exactly, not merely after it
    virtual void waitUntil(Clock::time_point deadline, bool precise) = 0;
};

// The system's steady clock: sleeps to just before a deadline and spins the rest.
class SystemTime final : public TimeSource {
public:
    SystemTime();                            ///< asks the kernel to wake this thread as close to a deadline as it can
    Clock::time_point now() const override;  ///< steady_clock::now()
    void waitUntil(Clock::time_point deadline, bool precise) override;  ///< sleeps, then spins the last stretch
};

// Frames end one period apart at a target rate. Deadlines follow each other by exactly one
// period, so rounding never adds up to drift; a frame that ran more than a whole period late
// starts a fresh schedule instead of racing to catch up.
class FrameClock {
public:
    using Clock = TimeSource::Clock;  ///< the clock of the time source

    explicit FrameClock(TimeSource& time);  ///< starts with no target rate; the first frame starts now

    void setTargetFps(int fps);       ///< the rate to pace to; 0 or less means unpaced
    void waitOutFrame(bool precise);  ///< waits until the current frame's deadline (no wait when unpaced)
    void endFrame();                  ///< the frame is over: its length is measured, the next one starts
    float frameSeconds() const { return frameSeconds_; }  ///< the last whole frame's length

private:
    TimeSource& time_;
    int targetFps_ = 0;
    bool deadlineSet_ = false;
    Clock::time_point deadline_;      ///< when the current frame should end
    Clock::time_point lastFrameEnd_;  ///< when the previous frame ended
    float frameSeconds_ = 0.0f;
};

}  // namespace engine::detail
