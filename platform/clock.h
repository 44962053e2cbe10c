// Millisecond tick counter in 32-bit signed integers, the run driver's time base.
//
// By default the ticks come from the system's monotonic clock. Tests and the capture mode switch
// to a virtual clock that stands still until it is set or advanced, so that a show runs the same
// way every time.
//
// The counter wraps from 2^31 - 1 to -2^31 after 24.8 days of uptime, as the tick counter it
// stands in for does. Ticks are therefore never added or compared with plain signed arithmetic
// (which overflows there, and is undefined in C++): clock_tick_add and clock_tick_diff do it
// modulo 2^32, so a span shorter than 24.8 days keeps its length and sign across the wrap.
#pragma once

#include <cstdint>

int32_t clock_ticks(void);

// tick moved on by ms (back when ms is negative), wrapping around.
int32_t clock_tick_add(int32_t tick, int32_t ms);
// How far later lies after earlier (negative: before it), wrapping around.
int32_t clock_tick_diff(int32_t later, int32_t earlier);

// Switches to the virtual clock, reading ticks from now on.
void clock_set_virtual(int32_t ticks);
// Moves the virtual clock forward (it must be in use).
void clock_advance(int32_t milliseconds);
// Back to the system's monotonic clock.
void clock_set_real(void);
int clock_is_virtual(void);
