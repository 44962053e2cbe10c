#include "platform/clock.h"

#include <gtest/gtest.h>

#include <string>

TEST(ClockTest, VirtualClockStandsStillUntilAdvanced) {
    clock_set_virtual(1000);
    EXPECT_EQ(clock_ticks(), 1000);
    clock_advance(16);
    EXPECT_EQ(clock_ticks(), 1016);
    clock_set_virtual(INT32_MAX);
    clock_advance(1);
    EXPECT_EQ(clock_ticks(), INT32_MIN); // wraps like a 32-bit tick counter
    clock_set_real();
    EXPECT_EQ(clock_is_virtual(), 0);
    int32_t a = clock_ticks();
    int32_t b = clock_ticks();
    EXPECT_GE(b - a, 0);
}

// Ticks wrap from 2^31 - 1 to -2^31; a span keeps its length and sign across the wrap, in both
// directions, as long as it is shorter than 24.8 days.
TEST(ClockTest, TickArithmeticWrapsAroundTheSignedLimit) {
    struct Case {
        int32_t tick, ms, sum;
    } cases[] = {
        {1000, 500, 1500},
        {1000, -1500, -500},
        {INT32_MAX, 1, INT32_MIN},
        {INT32_MAX - 100, 5000, INT32_MIN + 4899},
        {INT32_MIN + 100, -5000, INT32_MAX - 4899},
        {INT32_MIN, INT32_MAX, -1},
        {-1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tick) + " + " + std::to_string(c.ms));
        EXPECT_EQ(clock_tick_add(c.tick, c.ms), c.sum);
        EXPECT_EQ(clock_tick_diff(c.sum, c.tick), c.ms);
        EXPECT_EQ(clock_tick_diff(c.tick, c.sum), -c.ms);
    }
}
