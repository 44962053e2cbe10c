// JPEG fixtures made with libjpeg's own compressor, so that tests and benchmarks show their
// input instead of shipping binary files.
#pragma once

#include <cstdint>
#include <vector>

struct JpegWriterOptions {
    int quality = 100;
    // 1: every component at full resolution (colours survive a 3 x 2 image); 0: the library's
    // default 2 x 2 chroma subsampling.
    bool full_chroma = true;
    bool progressive = false;
};

// Compresses width x height pixels of components samples each (1 grey, 3 RGB, 4 CMYK), given
// top row first as the library takes them, into a baseline JPEG (or progressive on request).
// Empty when the library refuses the input (its message goes to the standard error stream).
std::vector<uint8_t> jpeg_writer_encode(int width, int height, int components,
                                        const std::vector<uint8_t>& samples,
                                        const JpegWriterOptions& options = JpegWriterOptions());
