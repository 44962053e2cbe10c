// TGA reader: decodes a Truevision Targa file into the registry's pixel layout (four bytes per
// pixel, red, green, blue, alpha; row 0 is the image's bottom row).
//
// Colour-mapped (depth 8, a 256-entry blue-green-red map at byte 18, indexes from byte 786),
// 16-bit (5-5-5, the top bit ignored), 24-bit and 32-bit files are read from those fixed
// positions, whatever the header's ID length or colour-map fields say, since the stored content
// was written that way. Greyscale files (types 3 and 11, depth 8, or depth 16 with alpha) are
// read as the header lays them out. A file is run-length encoded when its type is 10 or 11, or
// when its depth is 8 and its type is neither 1 nor 3. Descriptor bit 5 means the file's rows
// run top to bottom; the right-to-left bit is not honoured.
//
// The reader does not upload, scale or cache anything, and it is not reentrant: one call at a
// time (its working state is program-wide).
#pragma once

#include "image/texture.h"

#include <cstdint>

// Loads record->path through file_load (which rewrites it) and decodes it. On success width,
// height and pixels are set; pixels is a memory block the registry releases after upload
// (texture_free_pixels) or block_free_all. On failure they are cleared and nothing is held.
// 0; -1 (damaged file: too short for its header, colour map or pixels, a packet past the last
// pixel, a width or height of 0; logged with the path); -2 (null); -3 (not found, logged by the
// file loader); -5 (the header claims more pixels than the picture size limit allows, refused
// before the file's length is checked, with picture_size_check's message, image/picture_size.h; or
// no block: "Not enough memory for the pixels of %s (W x H)"); -13 (a depth this reader does not
// know, not logged).
int tga_read(TextureRecord* record);

// The decoding step alone, over bytes already in memory; record->path only names the file in
// messages. Same results as tga_read but -3.
int tga_decode(TextureRecord* record, const uint8_t* data, uint32_t size);
