#include "platform/clock.h"

#include <ctime>

static struct {
    int virtual_on;
    int32_t virtual_ticks;
} clock_state;

int32_t clock_ticks(void) {
    if (clock_state.virtual_on) return clock_state.virtual_ticks;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Like the tick counter this stands in for, the value wraps around in 32 bits.
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

int32_t clock_tick_add(int32_t tick, int32_t ms) {
    return static_cast<int32_t>(static_cast<uint32_t>(tick) + static_cast<uint32_t>(ms));
}

int32_t clock_tick_diff(int32_t later, int32_t earlier) {
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

void clock_set_virtual(int32_t ticks) {
    clock_state.virtual_on = 1;
    clock_state.virtual_ticks = ticks;
}

void clock_advance(int32_t milliseconds) {
    clock_state.virtual_ticks = clock_tick_add(clock_state.virtual_ticks, milliseconds);
}

void clock_set_real(void) { clock_state.virtual_on = 0; }

int clock_is_virtual(void) { return clock_state.virtual_on; }
