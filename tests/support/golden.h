// Golden images: frames read back from OpenGL, compared byte for byte with the PNG files kept in
// tests/golden/ of the source tree.
//
// With TAVRIX_UPDATE_GOLDEN=1 in the environment a comparison writes its frame as the golden
// image instead (and says so); look at every image so written before committing it. A frame that
// differs is written beside the test's temporary files (TAVRIX_TEST_TMP, else /tmp) as
// <name>.actual.png, so the two can be looked at side by side.
//
// This module does not read back the frame (the caller does, before any buffer swap) and allows
// no tolerance: on llvmpipe the same drawing gives the same bytes on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GoldenResult {
    bool same;           // equal, or written in update mode
    std::string message; // what differs, what was written, or why the golden could not be read
};

// rgb: width x height pixels of 3 bytes, bottom row first (as glReadPixels gives them).
GoldenResult golden_compare(const std::string& name, int width, int height, const std::vector<uint8_t>& rgb);

// The path of the golden image of name: <source>/tests/golden/<name>.png.
std::string golden_path(const std::string& name);
