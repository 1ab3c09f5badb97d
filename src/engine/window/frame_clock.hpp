// The frame clock: the game's steps of 1/60 s in real time, the frames that wait for them, and how
// long each whole frame took.
#pragma once

#include <chrono>
#include <cstdint>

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

// The game's clock: its world advances in steps of one period at the target rate (1/60 s), in
// real time however often frames come. Step n is due n periods after the schedule began, to the
// nanosecond, so rounding never adds up to drift. A frame runs the steps that came due by its
// start, or that are due within half a step of it (none, when it comes earlier), and waits until
// the next one is due; a stall of more than a few steps runs only those few, and the rest of its
// time is dropped rather than raced through.
class FrameClock {
public:
    using Clock = TimeSource::Clock;             ///< the clock of the time source
    static constexpr int kMaxStepsPerFrame = 5;  ///< the most steps one frame runs; more are dropped

    explicit FrameClock(TimeSource& time);  ///< starts with no target rate; the first frame starts now

    void setTargetFps(int fps);       ///< the rate of steps, due from now on; 0 or less: unpaced, one step a frame
    int takeDueSteps();               ///< the steps that are due now, handed out once; unpaced always 1
    void waitOutFrame(bool precise);  ///< waits until the next step is due (no wait when unpaced)
    void endFrame();                  ///< the frame is over: its length is measured, the next one starts
    float frameSeconds() const { return frameSeconds_; }  ///< the last whole frame's length
    float stepSeconds() const;  ///< the time a step stands for: the period; unpaced, the last frame's length
    int frameSteps() const { return frameSteps_; }  ///< how many steps the last takeDueSteps handed out

private:
    Clock::time_point stepDue(std::int64_t step) const;  ///< when step `step` of the schedule is due
    std::int64_t stepsDueBy(Clock::time_point when) const;
    int takeStepsDueBy(Clock::time_point when);
    Clock::duration earlyMargin() const;  ///< how early a frame may run a step: half a step

    TimeSource& time_;
    int targetFps_ = 0;
    Clock::time_point origin_;     ///< when step 0 was due
    std::int64_t stepsTaken_ = 0;  ///< steps of the schedule handed out
    int frameSteps_ = 1;
    bool stepsTakenThisFrame_ = false;
    Clock::time_point lastFrameEnd_;  ///< when the previous frame ended
    float frameSeconds_ = 0.0f;
};

}  // namespace engine::detail
