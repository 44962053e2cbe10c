/*
 * Lays out a PNG file in memory, chunk after chunk, in one growing byte vector. png_writer_encode
 * checks the sample count, writes the header fields and has png_image_data produce the compressed
 * pixels. For that, png_pass walks the whole image or one Adam7 sub-image: it gathers a row of
 * samples, packs them into bytes, filters them against the packed row before and appends the
 * result to a raw buffer. That buffer is deflated as a whole into a single IDAT.
 */
#include "content/writer/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

typedef std::vector<uint8_t> Bytes;

// Grey, palette and unlisted values share the default, so an unknown colour type is still laid
// out, as one sample per pixel.
int png_channels(int colour_type) {
    switch (colour_type) {
    case PNG_RGB:
        return 3;
    case PNG_GREY_ALPHA:
        return 2;
    case PNG_RGBA:
        return 4;
    default:
        return 1;
    }
}

static void png_put_u32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the data alone, while the CRC covers type and data, so start is taken after
// the length is written. type needs at least four characters.
static void png_chunk(Bytes& out, const char* type, const Bytes& data) {
    png_put_u32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    png_put_u32(out, static_cast<uint32_t>(crc));
}

// One row of samples packed as the file stores them: below 8 bits, several samples to a byte,
// the first in the high bits; 16 bits big-endian.
static Bytes png_pack_row(const PngImage& image, const std::vector<uint16_t>& samples) {
    Bytes row;
    int depth = image.bit_depth;
    if (depth >= 8) {
        for (uint16_t s : samples) {
            if (depth == 16) row.push_back(static_cast<uint8_t>(s >> 8));
            row.push_back(static_cast<uint8_t>(s));
        }
        return row;
    }
    int per_byte = 8 / depth;
    for (size_t i = 0; i < samples.size(); i++) {
        if (i % static_cast<size_t>(per_byte) == 0) row.push_back(0);
        // At depth 2 the shifts run 6, 4, 2, 0, so samples 1, 2, 3 give 0x6C, with the unused low
        // bits left zero.
        int shift = 8 - depth * static_cast<int>(i % static_cast<size_t>(per_byte) + 1);
        row.back() = static_cast<uint8_t>(row.back() | (samples[i] << shift));
    }
    return row;
}

// Returns the neighbour nearest to a + b - c. Ties go to a, then b, and a decoder must break them
// the same way. For 10, 20, 15 the estimate is 15, so c wins.
static uint8_t png_paeth(int a, int b, int c) {
    int p = a + b - c;
    int pa = std::abs(p - a);
    int pb = std::abs(p - b);
    int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Filters row against the row above it (zeros for the first row of a pass); bpp is the bytes of
// one whole pixel, at least 1.
static Bytes png_filter(const Bytes& row, const Bytes& above, int filter, size_t bpp) {
    Bytes out = {static_cast<uint8_t>(filter)};
    for (size_t i = 0; i < row.size(); i++) {
        int a = i >= bpp ? row[i - bpp] : 0;
        int b = above[i];
        int c = i >= bpp ? above[i - bpp] : 0;
        int predicted = filter == 1   ? a
                        : filter == 2 ? b
                        : filter == 3 ? (a + b) / 2
                        : filter == 4 ? png_paeth(a, b, c)
                                      : 0;
        // The difference wraps modulo 256 (5 - 10 is stored as 251); a decoder's addition wraps
        // back.
        out.push_back(static_cast<uint8_t>(row[i] - predicted));
    }
    return out;
}

// The scanlines of the sub-image of pixels (x0 + i * dx, y0 + j * dy); an empty pass has none.
static void png_pass(const PngImage& image, int x0, int y0, int dx, int dy, Bytes& raw) {
    int channels = png_channels(image.colour_type);
    // One-bit grey would come to 0 here and is raised to 1; 16-bit RGBA gives 8.
    size_t bpp = std::max<size_t>(1, static_cast<size_t>(channels * image.bit_depth / 8));
    Bytes above;
    int filter = 0;
    for (int y = y0; y < image.height; y += dy) {
        std::vector<uint16_t> samples;
        for (int x = x0; x < image.width; x += dx) {
            size_t at = (static_cast<size_t>(y) * image.width + x) * channels;
            samples.insert(samples.end(), image.samples.begin() + static_cast<long>(at),
                           image.samples.begin() + static_cast<long>(at) + channels);
        }
        // A pass starting right of the image has no pixels, and must not leave lone filter bytes
        // in the stream.
        if (samples.empty()) return;
        Bytes row = png_pack_row(image, samples);
        if (above.empty()) above.assign(row.size(), 0);
        Bytes filtered = png_filter(row, above, filter, bpp);
        raw.insert(raw.end(), filtered.begin(), filtered.end());
        // The next row is predicted from unfiltered bytes, which is what a decoder has rebuilt by
        // then.
        above = row;
        filter = (filter + 1) % 5;
    }
}

static Bytes png_image_data(const PngImage& image) {
    // Each entry is x0, y0, dx, dy, in the order the passes are stored.
    static const int ADAM7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    Bytes raw;
    if (!image.interlaced) {
        png_pass(image, 0, 0, 1, 1, raw);
    } else {
        for (const auto& pass : ADAM7) png_pass(image, pass[0], pass[1], pass[2], pass[3], raw);
    }
    // The buffer starts at zlib's worst case; compress2 then sets size to the length used, and the
    // vector is cut to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes compressed(size);
    compress2(compressed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    compressed.resize(size);
    return compressed;
}

std::vector<uint8_t> png_writer_encode(const PngImage& image) {
    size_t expected = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) *
                      static_cast<size_t>(png_channels(image.colour_type));
    if (image.width <= 0 || image.height <= 0 || image.samples.size() != expected) return {};
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    png_put_u32(header, static_cast<uint32_t>(image.width));
    png_put_u32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(),
                  {static_cast<uint8_t>(image.bit_depth), static_cast<uint8_t>(image.colour_type), 0, 0,
                   static_cast<uint8_t>(image.interlaced ? 1 : 0)});
    png_chunk(file, "IHDR", header);
    if (!image.palette.empty()) png_chunk(file, "PLTE", image.palette);
    if (!image.transparency.empty()) png_chunk(file, "tRNS", image.transparency);
    png_chunk(file, "IDAT", png_image_data(image));
    png_chunk(file, "IEND", {});
    return file;
}
