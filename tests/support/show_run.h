// The show run in the test's own process, as the player runs it: the run driver's window on the
// offscreen driver, a virtual clock that moves on a fixed step every frame (so that every run
// sees the same frames), and a capture callback that looks at each finished frame.
#pragma once

#include <SDL.h>

#include <cstdint>

constexpr int32_t SHOW_RUN_START = 500000; // the virtual clock when the window is made
constexpr int32_t SHOW_RUN_FRAME_MS = 100;  // and its step per frame

// An empty content root, playlist and music; the virtual clock at SHOW_RUN_START moving
// SHOW_RUN_FRAME_MS a frame; no stats; a window of width x height; capture called after every
// frame (window_set_capture_callback). Undone by show_run_end.
void show_run_begin(int width, int height, void (*capture)(void));
// The real clock again, no capture callback, an empty playlist and every memory block released.
void show_run_end(void);

// A key pressed in the show's window (the current OpenGL context's), as SDL would deliver it.
void show_push_key(SDL_Keycode key);
