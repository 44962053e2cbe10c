// A hidden OpenGL window for tests, benchmarks and tools: a compatibility context (no version
// asked for) with a double buffer and a depth buffer, current on the calling thread. Under
// SDL_VIDEODRIVER=offscreen it needs no display (EGL on Mesa's llvmpipe); any other driver works
// too. One such window at a time.
//
// This is not the show's window: it has no frame loop, no events, no full screen and no
// callbacks. Reading the frame back: draw, then glReadPixels before any buffer swap.
#pragma once

// Opens the window and makes its context current. 0; -1 when SDL's video, the window or the
// context cannot be had (logged with SDL's reason) or a window is open already; -2 for a side
// below 1. Close with gl_offscreen_close.
int gl_offscreen_open(int width, int height);
// The same with an OpenGL 3.3 core context when core is 1 (the LightWave look's), else as
// gl_offscreen_open.
int gl_offscreen_open_profile(int width, int height, int core);

// Destroys the context and the window, and shuts SDL's video down if the open started it.
// Does nothing when no window is open.
void gl_offscreen_close(void);
