// Independent decoders for the picture readers' tests: ffmpeg and netpbm's ilbmtoppm, each run as
// a program with an argument vector (no shell), their output turned into the registry's layout
// (red, green, blue, alpha; row 0 the bottom row) so it compares byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReferencePicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // bottom row first
};

// The full path of a program found on PATH, or "" (tests skip without it).
std::string reference_program(const std::string& name);

// ffmpeg's decoding of the first frame of file as raw RGBA, for a picture of width x height
// (ffmpeg's raw output does not say its size). With sixteen set ffmpeg gives 16 bits per channel
// and each is cut to its high byte here, as the player cuts them (ffmpeg itself rounds).
// false when ffmpeg fails or gives another number of bytes.
bool reference_ffmpeg(const std::string& file, int width, int height, bool sixteen,
                      const std::string& scratch_dir, ReferencePicture* out);

// Runs ffmpeg with arguments after "-v error -y" (to write fixtures). true when it exits with 0.
bool reference_ffmpeg_run(const std::vector<std::string>& arguments, const std::string& scratch_dir);

// ilbmtoppm's decoding of file (options before the file name), its PPM samples scaled to 8 bits
// with rounding and alpha 255. false when ilbmtoppm fails or its output is not a PPM.
bool reference_ilbmtoppm(const std::string& file, const std::vector<std::string>& options,
                         const std::string& scratch_dir, ReferencePicture* out);

// Writes an 8-bit binary PPM of the RGB of picture (top row first, as PPM stores it).
std::vector<uint8_t> reference_ppm(const ReferencePicture& picture);
