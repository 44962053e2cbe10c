// PNG writer for captured frames: 8-bit RGB, top row first, through stb_image_write.
//
// This module does not read PNG files, convert pixels or write other layouts (no alpha, no
// 16-bit channels).
#pragma once

#include <cstdint>

// Writes width x height pixels of red, green, blue bytes, top row first and rows without gaps,
// to path (an existing file is replaced). 0; -2 when path or rgb is null or a side is not
// positive; -4 when the file cannot be written ("Cannot write file %s").
int png_write_rgb(const char* path, int width, int height, const uint8_t* rgb);
