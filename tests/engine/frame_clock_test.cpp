// The frame clock's pacing, driven by a clock of the test's own: no sleeping, exact times.
#include <gtest/gtest.h>

#include <chrono>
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

// A frame: `work` of drawing, then the wait and the frame's end, as endDrawing does them.
void frame(FakeTime& time, FrameClock& clock, Clock::duration work, bool shown = true) {
    time.pass(work);
    clock.waitOutFrame(shown);
    clock.endFrame();
}

TEST(FrameClock, FramesEndExactlyOnePeriodApartWhateverTheirWork) {
    FakeTime time;
    FrameClock clock(time);
    clock.setTargetFps(60);
    const Clock::duration works[] = {milliseconds(1), milliseconds(9), milliseconds(0), milliseconds(16)};
    for (const Clock::duration work : works) frame(time, clock, work);
    ASSERT_EQ(time.waits.size(), std::size(works));
    for (std::size_t k = 0; k < time.waits.size(); ++k) {
        EXPECT_EQ(time.waits[k].until, static_cast<int>(k + 1) * kPeriod60) << "frame " << k;
        EXPECT_TRUE(time.waits[k].precise);
    }
    EXPECT_FLOAT_EQ(clock.frameSeconds(), 1.0f / 60);
}

TEST(FrameClock, UnpacedFramesNeverWaitAndLastAsLongAsTheirWork) {
    FakeTime time;
    FrameClock clock(time);
    frame(time, clock, milliseconds(3));
    EXPECT_TRUE(time.waits.empty());
    EXPECT_FLOAT_EQ(clock.frameSeconds(), 0.003f);
    clock.setTargetFps(60);
    clock.setTargetFps(0);
    frame(time, clock, milliseconds(5));
    EXPECT_TRUE(time.waits.empty());
    EXPECT_FLOAT_EQ(clock.frameSeconds(), 0.005f);
}

// Late by less than a period, the schedule holds and the next frame catches up; late by more,
// a fresh schedule starts from that frame's end instead of racing through the missed ones.
TEST(FrameClock, ALateFrameKeepsTheScheduleUnlessItMissedAWholePeriod) {
    struct Case {
        const char* name;
        Clock::duration lateWork;
        Clock::duration nextDeadline;  ///< from the start, for the frame after the late one
    };
    const Case cases[] = {
        {"late by half a period", kPeriod60 * 3 / 2, 2 * kPeriod60},
        {"late by more than a period", kPeriod60 * 5 / 2, kPeriod60 * 5 / 2 + kPeriod60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTime time;
        FrameClock clock(time);
        clock.setTargetFps(60);
        time.pass(c.lateWork);
        clock.waitOutFrame(true);
        clock.endFrame();
        frame(time, clock, milliseconds(1));
        ASSERT_FALSE(time.waits.empty());
        EXPECT_EQ(time.waits.back().until, c.nextDeadline);
    }
}

TEST(FrameClock, ANewRateStartsItsScheduleFromTheLastFrameAndHiddenFramesAreNotSpun) {
    FakeTime time;
    FrameClock clock(time);
    clock.setTargetFps(60);
    frame(time, clock, milliseconds(2));
    time.pass(milliseconds(7));  // between frames: an update, say
    clock.setTargetFps(30);
    frame(time, clock, milliseconds(1), false);
    ASSERT_EQ(time.waits.size(), 2u);
    const auto kPeriod30 = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 30));
    EXPECT_EQ(time.waits[1].until, kPeriod60 + kPeriod30);
    EXPECT_FALSE(time.waits[1].precise);
    EXPECT_FLOAT_EQ(clock.frameSeconds(), 1.0f / 30);
}

}  // namespace
