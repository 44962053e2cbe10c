// No display: a show that needs a window, on a machine with no display to open one on, ends at
// once (exit 1) with a message that says so and how to render without one (--capture FILE.mp4,
// --capture-frames DIR), instead of waiting for a launcher nobody sees or playing a show nobody
// sees. platform/display.h decides whether there is a display.
//
// A capture never asks: it renders offscreen itself.
#pragma once

// 0 when a window can be shown; 1 when not, said on the standard error stream.
int no_display_refused(void);
