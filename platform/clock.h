// Millisecond tick counter in 32-bit signed integers, the run driver's time base.
//
// By default the ticks come from the system's monotonic clock. Tests and the capture mode switch
// to a virtual clock that stands still until it is set or advanced, so that a show runs the same
// way every time.
#pragma once

#include <cstdint>

int32_t clock_ticks(void);

// Switches to the virtual clock, reading ticks from now on.
void clock_set_virtual(int32_t ticks);
// Moves the virtual clock forward (it must be in use).
void clock_advance(int32_t milliseconds);
// Back to the system's monotonic clock.
void clock_set_real(void);
int clock_is_virtual(void);
