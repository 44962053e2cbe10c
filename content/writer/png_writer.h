// PNG writer for test fixtures: every colour type and bit depth of the PNG standard, palettes
// with tRNS transparency, Adam7 interlacing, and the five row filters, so that a fixture can
// hold exactly the variant a test needs. Compression is zlib's.
//
// It writes IHDR, PLTE, tRNS, one IDAT and IEND, nothing else (no gamma, text or time chunks),
// and checks nothing beyond what it needs to lay the file out: a fixture may be invalid on
// purpose.
#pragma once

#include <cstdint>
#include <vector>

enum PngColourType : int {
    PNG_GREY = 0,
    PNG_RGB = 2,
    PNG_PALETTE = 3,
    PNG_GREY_ALPHA = 4,
    PNG_RGBA = 6,
};

struct PngImage {
    int width = 0;
    int height = 0;
    int colour_type = PNG_RGB;
    int bit_depth = 8; // 1, 2, 4, 8 or 16, as the colour type allows
    // Samples of every pixel, top row first: channels (1, 2, 3 or 4; 1 for a palette index) per
    // pixel, each below 2 to the power of bit_depth.
    std::vector<uint16_t> samples;
    std::vector<uint8_t> palette;      // PLTE: red, green, blue per entry; written when not empty
    std::vector<uint8_t> transparency; // tRNS data as stored; written when not empty
    bool interlaced = false;           // Adam7
};

// Samples per pixel of a colour type: 1 grey, 3 RGB, 1 palette, 2 grey and alpha, 4 RGBA.
int png_channels(int colour_type);

// The file's bytes; empty when samples does not hold width x height x channels values. Rows use
// the filters None, Sub, Up, Average and Paeth in turn, so a decoder meets all five.
std::vector<uint8_t> png_writer_encode(const PngImage& image);
