// A picture file read back as a test looks at it: three bytes a pixel, red, green, blue, rows
// from the top (what the capture's PNG frames, the screenshots and the tools' pictures hold).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // empty when the file could not be read
    // The three bytes of pixel (x, y), counted from the top left.
    const uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    }
};

// The picture at path (any kind stb_image reads), or one without pixels when it cannot be read.
RgbPicture rgb_picture_load(const std::string& path);
