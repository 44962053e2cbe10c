// TGA writer for test fixtures and the show builder: encodes an RGBA picture (row 0 is the
// bottom row, the texture registry's layout) in every variant the player's TGA reader reads.
//
// Colour-mapped files always carry a 256-entry map of 24-bit colours right after the header, as
// the reader expects. Run-length packets are cut at every row end (as TGA 2.0 asks) unless
// packets_cross_rows is set. The writer does not write footers, extension areas or
// right-to-left rows, and it does not dither: 16-bit colour keeps each channel's top five bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum TgaWriterLayout : int {
    TGA_WRITER_COLOUR_MAPPED = 0, // depth 8; the map holds the picture's colours in first-seen order
    TGA_WRITER_TRUE_COLOUR = 1,   // depth 16 (5-5-5, bit 15 set for alpha >= 128), 24 or 32
    TGA_WRITER_GREYSCALE = 2,     // depth 8 (grey) or 16 (grey, then alpha); grey is the luminance
};

struct TgaWriterOptions {
    TgaWriterLayout layout = TGA_WRITER_TRUE_COLOUR;
    int depth = 24;
    bool run_length = false;         // image types 9, 10, 11 instead of 1, 2, 3
    bool top_to_bottom = false;      // descriptor bit 5: the top row is stored first
    bool packets_cross_rows = false; // run-length packets may run on across row ends
    // Written after the header. The reader skips it in greyscale files only; colour-mapped and
    // true-colour files are read from fixed positions, so leave it empty for those.
    std::string image_id;
};

struct TgaPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width x height x 4 bytes, red, green, blue, alpha, bottom row first
};

// A picture of the given size filled with one colour.
TgaPicture tga_picture_filled(int width, int height, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

// The file's bytes, or nothing when the picture cannot be written so: a depth the layout does
// not have, more than 256 colours for a colour map, a side outside 0..65535 or an rgba vector
// of the wrong size. A side of 0 is allowed, for fixtures of damaged files.
std::vector<uint8_t> tga_writer_encode(const TgaPicture& picture, const TgaWriterOptions& options);

// Encodes the picture and writes it to path (a host path). true when the whole file was written.
bool tga_writer_save(const std::string& path, const TgaPicture& picture, const TgaWriterOptions& options);
