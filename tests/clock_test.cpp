#include "platform/clock.h"

#include <gtest/gtest.h>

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
