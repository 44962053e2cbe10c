// Notices: short messages the viewer puts on screen for a few seconds (where a screenshot went,
// which camera is looking, why a dropped file does not play), each also written to the log, so
// that the user sees what a key or a drop did without watching the terminal.
//
// The newest NOTICE_CAPACITY notices are kept; each stays up NOTICE_MS of the clock after it was
// said. The run driver draws them with the other texts over the frame (notice_draw).
//
// This module knows nothing of scenes and draws only text, through log_overlay_text.
#pragma once

#include <cstdint>

constexpr int32_t NOTICE_MS = 4000;
constexpr int NOTICE_CAPACITY = 4;
constexpr int NOTICE_TEXT_SIZE = 256;

// All notices gone (a new show).
void notice_reset(void);
// Says text on screen from tick on, and in the log. A notice longer than NOTICE_TEXT_SIZE - 1
// bytes is cut there.
void notice_say(int32_t tick, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Notice n (0: the oldest still up at tick), or null past the last one up.
const char* notice_text(int32_t tick, int n);
// The notices up at tick, one a line from overlay line first_line down; how many lines that took.
int notice_draw(int32_t tick, int first_line);
