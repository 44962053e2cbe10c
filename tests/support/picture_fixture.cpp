#include "tests/support/picture_fixture.h"

#include <cstddef>

namespace {

constexpr uint8_t PALETTE[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {220, 220, 40}};

int colour_index(int x, int y) {
    return (x + 2 * y) % 4;
}

void put_le(std::vector<uint8_t>* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_be(std::vector<uint8_t>* out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; i--) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// LSB-first bit packing, as GIF's LZW codes are stored.
struct BitWriter {
    std::vector<uint8_t> bytes;
    uint32_t pending = 0;
    int bits = 0;
    void put(uint32_t code, int width) {
        pending |= code << bits;
        bits += width;
        while (bits >= 8) {
            bytes.push_back(static_cast<uint8_t>(pending));
            pending >>= 8;
            bits -= 8;
        }
    }
    void flush() {
        if (bits > 0) bytes.push_back(static_cast<uint8_t>(pending));
        pending = 0;
        bits = 0;
    }
};

} // namespace

void picture_fixture_colour(int x, int y, uint8_t rgb[3]) {
    for (int i = 0; i < 3; i++) rgb[i] = PALETTE[colour_index(x, y)][i];
}

std::vector<uint8_t> picture_fixture_bmp(int width, int height) {
    uint32_t row = static_cast<uint32_t>((width * 3 + 3) / 4 * 4);
    uint32_t pixels = row * static_cast<uint32_t>(height);
    std::vector<uint8_t> file = {'B', 'M'};
    put_le(&file, 14 + 40 + pixels, 4);
    put_le(&file, 0, 4);
    put_le(&file, 14 + 40, 4);
    put_le(&file, 40, 4); // BITMAPINFOHEADER
    put_le(&file, static_cast<uint32_t>(width), 4);
    put_le(&file, static_cast<uint32_t>(height), 4); // positive: bottom row first
    put_le(&file, 1, 2);
    put_le(&file, 24, 2);
    put_le(&file, 0, 4); // BI_RGB
    put_le(&file, pixels, 4);
    put_le(&file, 2835, 4);
    put_le(&file, 2835, 4);
    put_le(&file, 0, 4);
    put_le(&file, 0, 4);
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            uint8_t rgb[3];
            picture_fixture_colour(x, y, rgb);
            file.insert(file.end(), {rgb[2], rgb[1], rgb[0]});
        }
        for (uint32_t pad = static_cast<uint32_t>(width * 3); pad < row; pad++) file.push_back(0);
    }
    return file;
}

// Minimum code size 2: codes 0..3 are the colours, 4 clears, 5 ends, and the first code made is
// 6. A clear after every second colour keeps the table below 8 entries, so every code is three
// bits wide and no decoder's rule for widening codes comes into play.
std::vector<uint8_t> picture_fixture_gif(int width, int height) {
    std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a'};
    put_le(&file, static_cast<uint32_t>(width), 2);
    put_le(&file, static_cast<uint32_t>(height), 2);
    file.insert(file.end(), {0xF1, 0, 0}); // a global table of 4 colours
    for (const auto& colour : PALETTE) file.insert(file.end(), colour, colour + 3);
    file.push_back(0x2C);
    put_le(&file, 0, 2);
    put_le(&file, 0, 2);
    put_le(&file, static_cast<uint32_t>(width), 2);
    put_le(&file, static_cast<uint32_t>(height), 2);
    file.push_back(0); // no local table, not interlaced
    file.push_back(2);
    BitWriter codes;
    int count = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (count++ % 2 == 0) codes.put(4, 3);
            codes.put(static_cast<uint32_t>(colour_index(x, y)), 3);
        }
    }
    codes.put(5, 3);
    codes.flush();
    for (std::size_t at = 0; at < codes.bytes.size(); at += 255) {
        std::size_t n = codes.bytes.size() - at < 255 ? codes.bytes.size() - at : 255;
        file.push_back(static_cast<uint8_t>(n));
        file.insert(file.end(), codes.bytes.begin() + static_cast<long>(at), codes.bytes.begin() + static_cast<long>(at + n));
    }
    file.push_back(0);
    file.push_back(0x3B);
    return file;
}

// Three 8-bit channels, RGB mode, no colour mode data, resources or layers; the composite image
// raw, one plane after another.
std::vector<uint8_t> picture_fixture_psd(int width, int height) {
    std::vector<uint8_t> file = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    put_be(&file, 3, 2);
    put_be(&file, static_cast<uint32_t>(height), 4);
    put_be(&file, static_cast<uint32_t>(width), 4);
    put_be(&file, 8, 2);
    put_be(&file, 3, 2); // RGB
    put_be(&file, 0, 4);
    put_be(&file, 0, 4);
    put_be(&file, 0, 4);
    put_be(&file, 0, 2); // raw
    for (int c = 0; c < 3; c++) {
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                uint8_t rgb[3];
                picture_fixture_colour(x, y, rgb);
                file.push_back(rgb[c]);
            }
        }
    }
    return file;
}
