// Window sizes of the viewer: the window one's own content opens in, and the sizes the command
// line may ask for (--resolution WxH). The bundled show keeps its launcher's three sizes
// (app/launcher.h) and captures their own rule (app/capture.h).
//
// Own content opens in a resizable window of WINDOW_SIZE_DEFAULT_WIDTH x HEIGHT (16:9, the shape
// of most screens and videos today), made smaller with the same shape on a desktop that cannot
// hold it, or of any size asked for from WINDOW_SIZE_MIN on a side up to the desktop's size.
//
// This module keeps no state and opens no window: the caller asks the window module for the
// desktop's size.
#pragma once

#include <cstdint>

constexpr int32_t WINDOW_SIZE_DEFAULT_WIDTH = 1280;
constexpr int32_t WINDOW_SIZE_DEFAULT_HEIGHT = 720;
constexpr int32_t WINDOW_SIZE_MIN = 16; // below this a window has no room for a frame

// 0 when width x height may be asked for on a desktop of desktop_width x desktop_height
// (0 x 0: unknown, only the smallest size is checked); -1 otherwise.
int window_size_check(int32_t width, int32_t height, int32_t desktop_width, int32_t desktop_height);

// The rule of window_size_check in words, e.g. "WxH from 16x16 up to the desktop's 1920x1080",
// into out (size bytes).
void window_size_rule(int32_t desktop_width, int32_t desktop_height, char* out, int size);

// Own content's window when the command line names no size: the default, or on a smaller
// desktop the largest size of its shape that fits.
void window_size_default(int32_t desktop_width, int32_t desktop_height, int32_t* width, int32_t* height);
