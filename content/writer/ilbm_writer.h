// IFF ILBM and PBM writer for test fixtures: bitplane pictures of 1 to 8 planes (with the pixel
// values a test chooses, so HAM and EHB values are written as they are), deep 24- and 32-plane
// pictures, chunky PBM pictures, a mask plane, BODY uncompressed or packed with ByteRun1.
//
// The chunks are BMHD, then CMAP and CAMG when asked for, any extra chunks, then BODY; odd-sized
// chunks get their pad byte. The writer checks only what it needs to lay the file out, so damaged
// fixtures are made by changing its output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IlbmExtraChunk {
    std::string id; // four characters
    std::vector<uint8_t> data;
};

struct IlbmPicture {
    int width = 0;
    int height = 0;
    int planes = 8;   // 1 to 8, 24 or 32 for ILBM (8 for PBM)
    bool pbm = false; // FORM PBM: one byte per pixel, rows padded to an even length
    // One value per pixel, top row first: the pixel's planes, bit p from plane p (a register,
    // or HAM control and data bits); for deep pictures red | green << 8 | blue << 16 | alpha << 24.
    std::vector<uint32_t> values;
    std::vector<uint8_t> cmap; // red, green, blue per register; no CMAP chunk when empty
    bool has_camg = false;
    uint32_t camg = 0;
    int masking = 0;                   // 1 writes a mask plane after each row's planes (bits of mask_values)
    std::vector<uint8_t> mask_values;  // 0 or 1 per pixel for masking 1; all set when empty
    uint16_t transparent = 0;          // BMHD transparent colour register
    bool compress = false;             // ByteRun1, each plane row packed on its own
    std::vector<IlbmExtraChunk> extra; // written between CAMG and BODY
};

// The file's bytes; empty when values does not hold width x height entries.
std::vector<uint8_t> ilbm_writer_encode(const IlbmPicture& picture);

// ByteRun1 of bytes: runs of three or more equal bytes as repeat packets, the rest as literals.
std::vector<uint8_t> ilbm_writer_pack(const std::vector<uint8_t>& bytes);
