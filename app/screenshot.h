// Screenshots: what S saves of the next finished frame (read back before the buffer swap).
//
// The bundled show writes Tavrix.tga (24-bit, uncompressed) into the current folder, replacing the
// last one, as it always has. One's own content is saved as numbered PNG files in the current
// folder, tavrix-0001.png, tavrix-0002.png ..., each under the lowest number no file has yet (the
// file is made exclusively, so that no screenshot, however many players run, overwrites
// another); where it went (the full path) or why it could not be written is said on screen and in
// the log (app/notice.h).
//
// This module keeps only which of the two it does and the last numbered file's path.
#pragma once

#include <cstdint>

extern const char* const SCREENSHOT_SHOW_NAME; // "Tavrix.tga"
constexpr int SCREENSHOT_NUMBER_MAX = 99999;   // tavrix-99999.png, then no number is left
constexpr int SCREENSHOT_PATH_SIZE = 4096;

// 1: numbered PNG files (one's own content); 0 (the start): Tavrix.tga.
void screenshot_set_numbered(int on);

// Saves the window's width x height frame as set, saying where at tick (numbered files). 0; -1
// when it could not be written (said for numbered files); -5 without memory for the picture.
int screenshot_take(int width, int height, int32_t tick);

// The full path of the last numbered screenshot written, "" before the first.
const char* screenshot_last_path(void);
