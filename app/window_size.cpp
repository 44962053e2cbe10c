#include "app/window_size.h"

#include <cstdio>

int window_size_check(int32_t width, int32_t height, int32_t desktop_width, int32_t desktop_height) {
    if (width < WINDOW_SIZE_MIN || height < WINDOW_SIZE_MIN) return -1;
    if (desktop_width > 0 && desktop_height > 0 && (width > desktop_width || height > desktop_height))
        return -1;
    return 0;
}

void window_size_rule(int32_t desktop_width, int32_t desktop_height, char* out, int size) {
    if (desktop_width > 0 && desktop_height > 0)
        snprintf(out, static_cast<size_t>(size), "WxH from %dx%d up to the desktop's %dx%d", WINDOW_SIZE_MIN,
                 WINDOW_SIZE_MIN, desktop_width, desktop_height);
    else
        snprintf(out, static_cast<size_t>(size), "WxH from %dx%d up to the desktop's size", WINDOW_SIZE_MIN,
                 WINDOW_SIZE_MIN);
}

void window_size_default(int32_t desktop_width, int32_t desktop_height, int32_t* width, int32_t* height) {
    *width = WINDOW_SIZE_DEFAULT_WIDTH;
    *height = WINDOW_SIZE_DEFAULT_HEIGHT;
    if (desktop_width <= 0 || desktop_height <= 0) return;
    // Integer steps of the shape's 16 x 9 unit keep the shape exact.
    int32_t unit_width = WINDOW_SIZE_DEFAULT_WIDTH / 80;
    int32_t unit_height = WINDOW_SIZE_DEFAULT_HEIGHT / 80;
    int32_t units = 80;
    while (units > 1 && (units * unit_width > desktop_width || units * unit_height > desktop_height)) units--;
    *width = units * unit_width;
    *height = units * unit_height;
}
