// The frame clock's steps and pacing, driven by a clock of the test's own: no sleeping, exact times.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/window/frame_clock.hpp"

namespace {

using engine::detail::FrameClock;
using engine::detail::TimeSource;
using Clock = TimeSource::Clock;
using std::chrono::milliseconds;

// Time stands still until the test moves it on, or a wait takes it to its deadline.
class FakeTime final : public TimeSource {
public:
    Clock::time_point now() const override { return now_; }
    void waitUntil(Clock::time_point deadline, bool precise) override {
        waits.push_back({deadline - start, precise});
        if (now_ < deadline) now_ = deadline;
    }
    void pass(Clock::duration length) { now_ += length; }

    struct Wait {
        Clock::duration until;  ///< the deadline, from the start
        bool precise;
    };
    const Clock::time_point start = Clock::time_point(std::chrono::hours(1));
    std::vector<Wait> waits;

private:
    Clock::time_point now_ = start;
};

const auto kPeriod60 = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));

// When the n-th step after the schedule began is due at 60 steps a second: n/60 s, rounded up
// to the nanosecond, however large n grows.
Clock::duration step60(std::int64_t n) { return std::chrono::nanoseconds((n * 1'000'000'000 + 59) / 60); }

// A frame drawn on its own, outside the game's loop: `work` of drawing, then the wait and the
// frame's end, as endDrawing does them.
void frame(FakeTime& time, FrameClock& clock, Clock::duration work, bool shown = true) {
    time.pass(work);
    clock.waitOutFrame(shown);
    clock.endFrame();
}

// A frame of the game's loop: it takes the steps due, runs them and draws (`work`), then waits
// and ends. Returns the steps it ran.
int gameFrame(FakeTime& time, FrameClock& clock, Clock::duration work) {
    const int steps = clock.takeDueSteps();
    frame(time, clock, work);
    return steps;
}

TEST(FrameClock, FramesEndExactlyOnePeriodApartWhateverTheirWork) {
    FakeTime time;
    FrameClock clock(time);
    clock.setTargetFps(60);
    const Clock::duration works[] = {milliseconds(1), milliseconds(9), milliseconds(0), milliseconds(16)};
    for (const Clock::duration work : works) frame(time, clock, work);
    ASSERT_EQ(time.waits.size(), std::size(works));
    for (std::size_t k = 0; k < time.waits.size(); ++k) {
        EXPECT_EQ(time.waits[k].until, step60(static_cast<int>(k + 1))) << "frame " << k;
        EXPECT_TRUE(time.waits[k].precise);
    }
    EXPECT_NEAR(clock.frameSeconds(), 1.0f / 60, 1e-8f);
    EXPECT_FLOAT_EQ(clock.stepSeconds(), 1.0f / 60);
}

// The game's loop on a 60 Hz display that keeps up: one step a frame, every frame, as when a
// frame was a step; the 600th step is due 10 s in to the nanosecond. A suspended game runs only a
// handful of steps when it wakes, then one a frame again.
TEST(FrameClock, AGameFrameThatKeepsUpRunsOneStep) {
    FakeTime time;
    FrameClock clock(time);
    clock.setTargetFps(60);
    for (int k = 0; k < 600; ++k) ASSERT_EQ(gameFrame(time, clock, milliseconds(k % 16)), 1) << "frame " << k;
    EXPECT_EQ(time.waits.back().until, std::chrono::seconds(10));
    time.pass(std::chrono::hours(5) - step60(600));
    EXPECT_EQ(clock.takeDueSteps(), 5) << "five hours later, only a handful";
    for (int k = 1; k <= 60; ++k) ASSERT_EQ(gameFrame(time, clock, milliseconds(1)), k == 1 ? 0 : 1);
}

TEST(FrameClock, UnpacedFramesNeverWaitAndLastAsLongAsTheirWork) {
    FakeTime time;
    FrameClock clock(time);
    frame(time, clock, milliseconds(3));
    EXPECT_TRUE(time.waits.empty());
    EXPECT_FLOAT_EQ(clock.frameSeconds(), 0.003f);
    clock.setTargetFps(60);
    clock.setTargetFps(0);
    EXPECT_EQ(gameFrame(time, clock, milliseconds(5)), 1) << "unpaced, a frame is a step";
    EXPECT_TRUE(time.waits.empty());
    EXPECT_FLOAT_EQ(clock.frameSeconds(), 0.005f);
    EXPECT_FLOAT_EQ(clock.stepSeconds(), 0.005f);
}

// A frame that ran late is followed by one that runs the steps due meanwhile, so the world keeps
// real time; after a stall of more than a handful of steps, only that many run, and a fresh
// schedule starts from then instead of racing through the missed ones.
TEST(FrameClock, ALateFrameIsCaughtUpUnlessItStalledPastAHandfulOfSteps) {
    struct Case {
        const char* name;
        Clock::duration lateWork;
        int stepsNext;                 ///< run by the frame after the late one
        Clock::duration nextDeadline;  ///< from the start, for the frame after the late one
    };
    const Case cases[] = {
        {"late by half a period", kPeriod60 * 3 / 2, 1, step60(2)},
        {"late by more than a period", kPeriod60 * 5 / 2, 2, step60(3)},
        {"late by five periods", step60(5), 5, step60(6)},
        {"stalled for ten periods", step60(10), 5, step60(10) + step60(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTime time;
        FrameClock clock(time);
        clock.setTargetFps(60);
        EXPECT_EQ(gameFrame(time, clock, c.lateWork), 1);
        EXPECT_EQ(gameFrame(time, clock, milliseconds(1)), c.stepsNext);
        ASSERT_FALSE(time.waits.empty());
        EXPECT_EQ(time.waits.back().until, c.nextDeadline);
        EXPECT_EQ(gameFrame(time, clock, milliseconds(1)), 1) << "then one step a frame again";
    }
}

// A page's refreshes at any rate, with no waiting in between: a refresh more than half a step
// before the next step is due runs none, a late one those due. At every refresh the steps run
// keep to real time within one step, and a second holds 60 of them at every rate; at 60 Hz each
// refresh runs one, also when the refreshes come a little before or after the steps' times.
TEST(FrameClock, StepsKeepRealTimeAtEveryRefreshRate) {
    struct Case {
        int hertz;
        Clock::duration phase;  ///< when the refreshes come, against the steps' times
    };
    const Case cases[] = {
        {45, {}},  {60, {}}, {60, -milliseconds(6)}, {60, milliseconds(7)}, {75, {}}, {90, {}}, {120, {}}, {144, {}},
        {165, {}}, {30, {}}, {144, milliseconds(3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hertz << " Hz, refreshing " << std::chrono::nanoseconds(c.phase).count()
                                        << " ns off the steps");
        FakeTime time;
        FrameClock clock(time);
        clock.setTargetFps(60);
        EXPECT_EQ(clock.takeDueSteps(), 1) << "the first step is due at once";
        std::int64_t steps = 1;
        int mostInOneRefresh = 0;
        int refreshesWithoutAStep = 0;
        for (int k = 1; k <= c.hertz; ++k) {
            const Clock::duration at = c.phase + std::chrono::nanoseconds(std::int64_t{k} * 1'000'000'000 / c.hertz);
            time.pass(time.start + at - time.now());
            const int now = clock.takeDueSteps();
            clock.endFrame();
            steps += now;
            mostInOneRefresh = std::max(mostInOneRefresh, now);
            refreshesWithoutAStep += now == 0 ? 1 : 0;
            const double realSteps = std::chrono::duration<double>(at).count() * 60 + 1;
            ASSERT_LE(std::abs(static_cast<double>(steps) - realSteps), 1.0) << "refresh " << k;
        }
        EXPECT_NEAR(static_cast<double>(steps), 61, 1) << "a second from the first step";
        EXPECT_EQ(mostInOneRefresh, (60 + c.hertz - 1) / c.hertz);
        EXPECT_NEAR(refreshesWithoutAStep, std::max(c.hertz - 60, 0), 1);
    }
}

TEST(FrameClock, ANewRateStartsItsScheduleWhenSetAndHiddenFramesAreNotSpun) {
    FakeTime time;
    FrameClock clock(time);
    clock.setTargetFps(60);
    frame(time, clock, milliseconds(2));
    time.pass(milliseconds(7));  // between frames: an update, say
    clock.setTargetFps(30);
    frame(time, clock, milliseconds(1), false);
    ASSERT_EQ(time.waits.size(), 2u);
    EXPECT_EQ(time.waits[1].until, step60(1) + milliseconds(7) + step60(2)) << "one period at 30 after it was set";
    EXPECT_FALSE(time.waits[1].precise);
    EXPECT_NEAR(clock.frameSeconds(), 0.007f + 1.0f / 30, 1e-6f);
}

}  // namespace
