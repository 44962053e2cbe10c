/*
 * Encodes an RGBA picture as a TGA file in memory and can save it to disk. tga_writer_encode first
 * turns the options into an Encoding, which also rejects depths the layout lacks, then converts
 * the pixels in file order into one flat array of equal-sized values. Only after that are the
 * header and any colour map written, because the map is complete once the last pixel has been
 * seen. The values follow, either copied as they are or cut into run-length packets.
 */
#include "content/writer/tga_writer.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace {

constexpr size_t TGA_WRITER_MAP_ENTRIES = 256;
// A packet header has seven bits for the count minus one, hence at most 128 values.
constexpr size_t TGA_WRITER_PACKET_MAX = 128;

typedef std::vector<uint8_t> Bytes;
typedef std::array<uint8_t, 4> Pixel;

// What the options come to in the file: the header's type byte, the alpha bits of its descriptor,
// and the bytes per stored value, which is the unit that packets repeat.
struct Encoding {
    uint8_t image_type;
    uint8_t alpha_bits;
    size_t value_bytes;
};

bool tga_writer_encoding(const TgaWriterOptions& options, Encoding* encoding) {
    // Run-length types lie 8 above the plain ones, so true colour goes from 2 to 10.
    uint8_t packed = options.run_length ? 8 : 0;
    switch (options.layout) {
    case TGA_WRITER_COLOUR_MAPPED:
        *encoding = {static_cast<uint8_t>(1 + packed), 0, 1};
        return options.depth == 8;
    case TGA_WRITER_TRUE_COLOUR:
        if (options.depth != 16 && options.depth != 24 && options.depth != 32) return false;
        *encoding = {static_cast<uint8_t>(2 + packed),
                     static_cast<uint8_t>(options.depth == 32   ? 8
                                          : options.depth == 16 ? 1
                                                                : 0),
                     static_cast<size_t>(options.depth / 8)};
        return true;
    case TGA_WRITER_GREYSCALE:
        if (options.depth != 8 && options.depth != 16) return false;
        *encoding = {static_cast<uint8_t>(3 + packed), static_cast<uint8_t>(options.depth == 16 ? 8 : 0),
                     static_cast<size_t>(options.depth / 8)};
        return true;
    }
    // Reached when layout holds a number outside the enum.
    return false;
}

// Low byte first: 258 is stored as 02 01. Values must fit 16 bits, which the size check in
// tga_writer_encode ensures for width and height.
void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Writes 18 fixed bytes and then the image id. The id's length is a single byte, which is why the
// encoder refuses more than 255 characters.
void tga_writer_header(Bytes& out, const TgaPicture& picture, const TgaWriterOptions& options,
                       const Encoding& encoding) {
    bool mapped = options.layout == TGA_WRITER_COLOUR_MAPPED;
    out.push_back(static_cast<uint8_t>(options.image_id.size()));
    out.push_back(mapped ? 1 : 0);
    out.push_back(encoding.image_type);
    put16(out, 0);
    put16(out, mapped ? TGA_WRITER_MAP_ENTRIES : 0);
    out.push_back(mapped ? 24 : 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(picture.width));
    put16(out, static_cast<unsigned>(picture.height));
    out.push_back(static_cast<uint8_t>(options.depth));
    // The low bits hold the alpha depth and 0x20 marks top-down rows, so a 32-bit top-down file
    // gets 0x28.
    out.push_back(static_cast<uint8_t>(encoding.alpha_bits | (options.top_to_bottom ? 0x20 : 0)));
    out.insert(out.end(), options.image_id.begin(), options.image_id.end());
}

// Rounded ITU-R 601 luminance; a grey pixel keeps its level exactly.
uint8_t tga_writer_grey(const Pixel& p) {
    // The weights add up to 1000 and the 500 rounds to nearest: pure red gives (76245 + 500) /
    // 1000 = 76.
    return static_cast<uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
}

// The stored bytes of one pixel; for a colour map, its index (the map grows as colours appear).
bool tga_writer_value(const Pixel& p, const TgaWriterOptions& options, std::vector<Pixel>& map, Bytes& out) {
    switch (options.layout) {
    case TGA_WRITER_COLOUR_MAPPED: {
        // Alpha is forced to 255 before the search, so colours that differ in alpha alone share
        // one entry.
        Pixel colour = {p[0], p[1], p[2], 255};
        auto found = std::find(map.begin(), map.end(), colour);
        if (found == map.end()) {
            if (map.size() == TGA_WRITER_MAP_ENTRIES) return false;
            // Growing the vector can invalidate iterators, so found takes the one insert returns
            // before the index is computed from it.
            found = map.insert(map.end(), colour);
        }
        out.push_back(static_cast<uint8_t>(found - map.begin()));
        return true;
    }
    case TGA_WRITER_TRUE_COLOUR:
        if (options.depth == 16) {
            // Opaque (255, 128, 0) becomes 0x7C00 | 0x0200 | 0x8000 = 0xFE00, stored as 00 FE.
            unsigned v =
                ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3) | (p[3] >= 128 ? 0x8000u : 0u);
            put16(out, v);
            return true;
        }
        // The file holds colours as blue, green, red, the reverse of the picture.
        out.insert(out.end(), {p[2], p[1], p[0]});
        if (options.depth == 32) out.push_back(p[3]);
        return true;
    case TGA_WRITER_GREYSCALE:
        out.push_back(tga_writer_grey(p));
        if (options.depth == 16) out.push_back(p[3]);
        return true;
    }
    return false;
}

// Greedy packets: two or more equal values in a row make a run, anything else a raw packet.
void tga_writer_packets(Bytes& out, const Bytes& values, size_t size, size_t first, size_t count) {
    // Compares whole values of size bytes, so a run never starts in the middle of a pixel.
    auto same = [&](size_t a, size_t b) {
        return std::equal(values.begin() + static_cast<long>(a * size),
                          values.begin() + static_cast<long>((a + 1) * size),
                          values.begin() + static_cast<long>(b * size));
    };
    size_t end = first + count;
    size_t i = first;
    while (i < end) {
        size_t run = 1;
        while (i + run < end && run < TGA_WRITER_PACKET_MAX && same(i, i + run)) run++;
        if (run >= 2) {
            // The top bit marks a run, and the value is stored once: five equal values give 0x84.
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), values.begin() + static_cast<long>(i * size),
                       values.begin() + static_cast<long>((i + 1) * size));
            i += run;
            continue;
        }
        // The raw packet stops just before the next equal pair, leaving that to a run: A B C C
        // becomes 01 A B, then 81 C. Since no run began at i, at least one value is taken, so the
        // count cannot fall below zero and the loop moves on.
        size_t start = i;
        while (i < end && i - start < TGA_WRITER_PACKET_MAX && !(i + 1 < end && same(i, i + 1))) i++;
        out.push_back(static_cast<uint8_t>(i - start - 1));
        out.insert(out.end(), values.begin() + static_cast<long>(start * size),
                   values.begin() + static_cast<long>(i * size));
    }
}

} // namespace

TgaPicture tga_picture_filled(int width, int height, uint8_t red, uint8_t green, uint8_t blue,
                              uint8_t alpha) {
    TgaPicture picture;
    picture.width = width;
    picture.height = height;
    for (int i = 0; i < width * height; i++)
        picture.rgba.insert(picture.rgba.end(), {red, green, blue, alpha});
    return picture;
}

std::vector<uint8_t> tga_writer_encode(const TgaPicture& picture, const TgaWriterOptions& options) {
    Encoding encoding;
    if (!tga_writer_encoding(options, &encoding)) return {};
    // Tested before the casts to size_t, where a negative side would turn into a huge number.
    if (picture.width < 0 || picture.width > 65535 || picture.height < 0 || picture.height > 65535) return {};
    size_t width = static_cast<size_t>(picture.width);
    size_t height = static_cast<size_t>(picture.height);
    if (picture.rgba.size() != width * height * 4 || options.image_id.size() > 255) return {};

    Bytes values;
    std::vector<Pixel> map;
    for (size_t row = 0; row < height; row++) {
        // Picture rows go bottom up, so a top-down file reads them backwards: with height 3, its
        // first row is source row 2.
        size_t source = options.top_to_bottom ? height - 1 - row : row;
        for (size_t x = 0; x < width; x++) {
            const uint8_t* p = &picture.rgba[(source * width + x) * 4];
            if (!tga_writer_value({p[0], p[1], p[2], p[3]}, options, map, values)) return {};
        }
    }
    Bytes out;
    tga_writer_header(out, picture, options, encoding);
    if (options.layout == TGA_WRITER_COLOUR_MAPPED) {
        // The header announces 256 entries whatever the picture uses, so the rest is filled with
        // black to keep the pixel data at its expected position.
        map.resize(TGA_WRITER_MAP_ENTRIES, Pixel{0, 0, 0, 0});
        for (const Pixel& colour : map) out.insert(out.end(), {colour[2], colour[1], colour[0]});
    }
    if (!options.run_length) {
        out.insert(out.end(), values.begin(), values.end());
    } else if (options.packets_cross_rows) {
        tga_writer_packets(out, values, encoding.value_bytes, 0, width * height);
    } else {
        // Each row is packed by its own call, and no packet reaches past the range it is given.
        for (size_t row = 0; row < height; row++)
            tga_writer_packets(out, values, encoding.value_bytes, row * width, width);
    }
    return out;
}

bool tga_writer_save(const std::string& path, const TgaPicture& picture, const TgaWriterOptions& options) {
    Bytes bytes = tga_writer_encode(picture, options);
    // An accepted picture yields at least the header, even with a side of 0, so empty means
    // refusal. Returning here leaves an existing file at path untouched.
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also gives false, since the stream keeps its error state through the write.
    return static_cast<bool>(out);
}
