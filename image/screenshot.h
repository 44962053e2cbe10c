// Screenshot writer: saves a frame as an uncompressed 24-bit TGA file (bottom-left origin),
// assembled in memory and written with one file_save. The file reads back through the TGA
// reader as the same image.
//
// The writer takes rows as they are: it does not pad, flip or convert pixels, and it writes no
// other depth than 24 bits.
#pragma once

#include "core/status.h"

#include <cstdint>

struct ImageRecord {
    char path[TEXT_SIZE];   // the file to write ("Tavrix.tga")
    uint16_t width;         // pixels per row
    uint16_t height;        // rows
    uint8_t bits_per_pixel; // only 24 is accepted
    const uint8_t* pixels;  // width x height x 3 bytes blue, green, red, bottom row first, no row gaps
};

// Writes the image. 0; -2 (record or pixels missing); -13 (bits_per_pixel is not 24); -4 (the file
// cannot be created: "Cannot write file"); -5 (no memory block for the file: "Not enough memory").
// Nothing is written on any failure but -4.
int screenshot_write_tga(const ImageRecord* image);
