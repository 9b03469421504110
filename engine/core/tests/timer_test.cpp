// Real-time and virtual clocks.
#include "qtimer.h"

#include "host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Every host clock read in this program follows the virtual clock.
const bool kVirtualClock = [] { return setenv("GP2X_CLOCK", "virtual", 1) == 0; }();

// Feeds Update with the real times start+step, start+2*step and so on, and collects RetrieveDelta
// after each; the timer is expected to be Reset at start first.
std::vector<dword> deltas(ClassQVTimer& t, dword start, dword step, int count) {
    std::vector<dword> out;
    for (int i = 1; i <= count; ++i) {
        t.Update(start + dword(i) * step);
        out.push_back(t.RetrieveDelta());
    }
    return out;
}

TEST(VirtualTimer, NewTimerRunsAtRealTimeFromZero) {
    ClassQVTimer t;
    EXPECT_EQ(t.GetSpeed(), 1000u);
    EXPECT_FALSE(t.IsSuspended());
    EXPECT_EQ(t.RetrieveTime(), 0u);
    EXPECT_EQ(t.RetrieveDelta(), 0u);
}

struct SpeedCase {
    dword speed;
    // Speed is given in thousandths, so 1000 runs at real time.
    dword step; // real ms between updates
    std::vector<dword> expect;
};

TEST(VirtualTimer, SpeedsCarryTheirRemainder) {
    // At speed 400 and a 17 ms step, 6800 gives 6 and keeps 800, then 7600 gives 7 and keeps 600,
    // and so on; the carried remainder keeps the sum exact. Speed 0 stops the clock.
    const SpeedCase cases[] = {
        {1000, 17, {17, 17, 17}},      {400, 17, {6, 7, 7, 7, 7, 6, 7, 7, 7, 7}},
        {1500, 1, {1, 2, 1, 2, 1, 2}}, {500, 3, {1, 2, 1, 2}},
        {2000, 16, {32, 32}},          {0, 50, {0, 0}},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.speed);
        ClassQVTimer t;
        t.Reset(1000);
        t.SetSpeed(c.speed);
        EXPECT_EQ(deltas(t, 1000, c.step, int(c.expect.size())), c.expect);
    }
    // 34 virtual ms every 85 real ones at speed 400, with nothing lost over a long run.
    ClassQVTimer t;
    t.Reset(0);
    t.SetSpeed(400);
    deltas(t, 0, 17, 500);
    // 17*500*400/1000 = 3400 virtual ms.
    EXPECT_EQ(t.RetrieveTime(), 17u * 500u * 400u / 1000u);
}

TEST(VirtualTimer, SuspendedSpanNeverCounts) {
    ClassQVTimer t;
    t.Reset(100);
    t.Update(150);
    EXPECT_EQ(t.RetrieveTime(), 50u);
    t.Suspend();
    // While suspended, Update and Increase add nothing, and Resume(1000) moves the real mark so
    // that the span from 400 to 1000 is not counted.
    t.Update(400);
    EXPECT_EQ(t.RetrieveTime(), 50u);
    EXPECT_EQ(t.RetrieveDelta(), 0u);
    t.Increase(30);
    EXPECT_EQ(t.RetrieveTime(), 50u);
    t.Resume(1000);
    EXPECT_FALSE(t.IsSuspended());
    t.Update(1010);
    EXPECT_EQ(t.RetrieveTime(), 60u);
    EXPECT_EQ(t.RetrieveDelta(), 10u);
    t.Resume(5000); // not suspended: nothing moves
    t.Update(1020);
    EXPECT_EQ(t.RetrieveTime(), 70u);
}

TEST(VirtualTimer, IncreaseLeavesTheRealTimeMark) {
    ClassQVTimer t;
    t.Reset(0);
    t.SetSpeed(1500);
    // Increase also scales by speed and carries the remainder: 1500 gives 1 and keeps 500, then
    // 2000 gives 2. The total is 1 + 2 + 15 = 18.
    t.Increase(1);
    EXPECT_EQ(t.RetrieveDelta(), 1u);
    t.Increase(1);
    EXPECT_EQ(t.RetrieveDelta(), 2u);
    t.Update(10); // still counts all ten real ms since the reset
    EXPECT_EQ(t.RetrieveDelta(), 15u);
    EXPECT_EQ(t.RetrieveTime(), 18u);
}

TEST(VirtualTimer, ResetAndClockWrap) {
    ClassQVTimer t;
    t.Reset(0xFFFFFFF0u);
    t.Update(0x10u); // the real clock wrapped: 32 ms passed
    EXPECT_EQ(t.RetrieveDelta(), 32u);
    t.SetSpeed(1500);
    t.Update(0x11u); // leaves a remainder of 500
    // Reset clears the time and the remainder; if the 500 were kept, the 1 ms up to 8 would give 2
    // instead of 1.
    t.Reset(7);
    EXPECT_EQ(t.RetrieveTime(), 0u);
    t.Update(8); // the remainder went with the reset
    EXPECT_EQ(t.RetrieveTime(), 1u);
}

TEST(RealTimer, FollowsTheHostClock) {
    ASSERT_TRUE(kVirtualClock);
    ASSERT_TRUE(host_virtual_clock());
    timeval tv{};
    host_gettimeofday(&tv);
    // The expected value is host milliseconds cut to 32 bits.
    const dword expect = dword(uint64_t(tv.tv_sec) * 1000u + uint64_t(tv.tv_usec) / 1000u);
    ClassQRTimer r;
    EXPECT_EQ(r.current, 0u);
    r.Update();
    EXPECT_EQ(r.current, expect);
    host_sleep_us(25000);
    r.Update();
    // Under the virtual clock the sleep moves the clock forward by exactly 25 ms.
    EXPECT_EQ(r.RetrieveDelta(), 25u);
    // The newer time comes first, and the count runs across the wrap from 0xFFFFFFFF to 3.
    EXPECT_EQ(ClassQRTimer::Delta(3, 0xFFFFFFFFu), 4u);

    ClassQVTimer v;
    // Reset and Resume without arguments read the host clock.
    v.Reset();
    host_sleep_us(40000);
    v.Update();
    EXPECT_EQ(v.RetrieveTime(), 40u);
    v.Suspend();
    host_sleep_us(40000);
    v.Resume();
    host_sleep_us(5000);
    v.Update();
    // 40 ms before the suspension plus 5 ms after it; the 40 ms spent suspended are not counted.
    EXPECT_EQ(v.RetrieveTime(), 45u);
}

} // namespace
