#include "image/tga.h"

#include "core/block.h"
#include "core/cursor.h"
#include "core/log.h"
#include "image/picture_size.h"
#include "storage/file.h"

#include <algorithm>

constexpr uint32_t TGA_HEADER_SIZE = 18;
// Colour-mapped files are read with a 256-entry map of blue, green, red at byte 18 and their
// indexes right after it, whatever the header says about the map.
constexpr uint32_t TGA_COLOUR_MAP_SIZE = 256 * 3;
constexpr uint32_t TGA_INDEX_START = TGA_HEADER_SIZE + TGA_COLOUR_MAP_SIZE; // 786
constexpr uint8_t TGA_TOP_TO_BOTTOM = 0x20;
constexpr uint32_t TGA_PACKET_PIXELS = 128; // most pixels one run-length packet can give

enum : uint8_t {
    TGA_TYPE_COLOUR_MAPPED = 1,
    TGA_TYPE_GREY = 3,
    TGA_TYPE_TRUE_COLOUR_PACKED = 10,
    TGA_TYPE_GREY_PACKED = 11,
};

struct TgaHeader {
    uint8_t id_length;
    uint8_t map_type;
    uint8_t image_type;
    uint16_t map_length;
    uint8_t map_entry_bits;
    uint16_t width;
    uint16_t height;
    uint8_t depth;
    uint8_t descriptor;
};

// Turns count stored values into count RGBA pixels.
typedef void (*TgaConvert)(const uint8_t* in, uint8_t* out, uint32_t count);

struct TgaFormat {
    TgaConvert convert;
    uint32_t value_bytes; // bytes per stored value
    uint32_t data_start;  // file offset of the first pixel value or packet
    int run_length;
};

// The reader's working state for one call; the reader is not reentrant.
static struct {
    TextureRecord* record;
    Cursor cursor;
    const uint8_t* colour_map;
    uint8_t* out;
    uint32_t produced; // pixels written so far
    uint32_t total;    // width x height
} tga;

static void tga_convert_indexed(const uint8_t* in, uint8_t* out, uint32_t count) {
    for (uint32_t i = 0; i < count; i++, out += 4) {
        const uint8_t* entry = tga.colour_map + 3 * in[i];
        out[0] = entry[2];
        out[1] = entry[1];
        out[2] = entry[0];
        out[3] = 255;
    }
}

// 5 bits each of red, green, blue from the top; the low three bits of each output stay 0 and the
// attribute bit 15 is ignored.
static void tga_convert_16(const uint8_t* in, uint8_t* out, uint32_t count) {
    for (uint32_t i = 0; i < count; i++, in += 2, out += 4) {
        uint32_t v = in[0] | (in[1] << 8);
        out[0] = static_cast<uint8_t>(((v >> 10) & 31) << 3);
        out[1] = static_cast<uint8_t>(((v >> 5) & 31) << 3);
        out[2] = static_cast<uint8_t>((v & 31) << 3);
        out[3] = 255;
    }
}

static void tga_convert_24(const uint8_t* in, uint8_t* out, uint32_t count) {
    for (uint32_t i = 0; i < count; i++, in += 3, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
    }
}

static void tga_convert_32(const uint8_t* in, uint8_t* out, uint32_t count) {
    for (uint32_t i = 0; i < count; i++, in += 4, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
    }
}

static void tga_convert_grey(const uint8_t* in, uint8_t* out, uint32_t count) {
    for (uint32_t i = 0; i < count; i++, out += 4) {
        out[0] = out[1] = out[2] = in[i];
        out[3] = 255;
    }
}

// 16-bit greyscale stores the grey level, then the alpha.
static void tga_convert_grey_alpha(const uint8_t* in, uint8_t* out, uint32_t count) {
    for (uint32_t i = 0; i < count; i++, in += 2, out += 4) {
        out[0] = out[1] = out[2] = in[0];
        out[3] = in[1];
    }
}

static void tga_read_header(Cursor* cursor, TgaHeader* header) {
    header->id_length = cursor_u8(cursor);
    header->map_type = cursor_u8(cursor);
    header->image_type = cursor_u8(cursor);
    cursor_skip(cursor, 2); // first map entry
    header->map_length = cursor_u16_le(cursor);
    header->map_entry_bits = cursor_u8(cursor);
    cursor_skip(cursor, 4); // origin
    header->width = cursor_u16_le(cursor);
    header->height = cursor_u16_le(cursor);
    header->depth = cursor_u8(cursor);
    header->descriptor = cursor_u8(cursor);
}

// Greyscale files have no fixed-position quirk to keep, so their pixels start where the header
// says: after the image ID and any colour map.
static int tga_grey_format(const TgaHeader* header, TgaFormat* format) {
    if (header->depth == 8) {
        *format = {tga_convert_grey, 1, 0, 0};
    } else if (header->depth == 16) {
        *format = {tga_convert_grey_alpha, 2, 0, 0};
    } else {
        return STATUS_UNSUPPORTED_IMAGE;
    }
    uint32_t map_bytes = header->map_type == 1 ? header->map_length * ((header->map_entry_bits + 7u) / 8) : 0;
    format->data_start = TGA_HEADER_SIZE + header->id_length + map_bytes;
    format->run_length = header->image_type == TGA_TYPE_GREY_PACKED;
    return 0;
}

static int tga_choose_format(const TgaHeader* header, TgaFormat* format) {
    uint8_t type = header->image_type;
    if (type == TGA_TYPE_GREY || type == TGA_TYPE_GREY_PACKED) return tga_grey_format(header, format);
    switch (header->depth) {
    case 8:
        *format = {tga_convert_indexed, 1, TGA_INDEX_START, type != TGA_TYPE_COLOUR_MAPPED};
        return 0;
    case 16:
        *format = {tga_convert_16, 2, TGA_HEADER_SIZE, type == TGA_TYPE_TRUE_COLOUR_PACKED};
        return 0;
    case 24:
        *format = {tga_convert_24, 3, TGA_HEADER_SIZE, type == TGA_TYPE_TRUE_COLOUR_PACKED};
        return 0;
    case 32:
        *format = {tga_convert_32, 4, TGA_HEADER_SIZE, type == TGA_TYPE_TRUE_COLOUR_PACKED};
        return 0;
    default:
        return STATUS_UNSUPPORTED_IMAGE;
    }
}

// Logs why the file is refused, gives back the pixel block and clears the record's outputs.
static int tga_refuse(const char* reason) {
    log_message("Error : %s %s !", tga.record->path, reason);
    block_free(tga.out);
    tga.out = nullptr;
    tga.record->width = 0;
    tga.record->height = 0;
    tga.record->pixels = nullptr;
    return STATUS_FAILED;
}

// Refuses, before any pixel block is taken, a file that cannot hold the pixels its header
// promises, so that a damaged header cannot ask for a huge block. A run-length file needs at
// least one packet of one value for every 128 pixels.
static int tga_check_size(const TgaHeader* header, const TgaFormat* format, uint32_t size) {
    if (header->width == 0 || header->height == 0)
        return tga_refuse("has no pixels (its width or height is 0)");
    if (format->data_start > size) {
        return tga_refuse(format->convert == tga_convert_indexed ? "ends before its colour map ends"
                                                                 : "ends before its pixels start");
    }
    uint64_t available = size - format->data_start;
    uint64_t needed = static_cast<uint64_t>(tga.total) * format->value_bytes;
    if (format->run_length)
        needed = ((tga.total + TGA_PACKET_PIXELS - 1) / TGA_PACKET_PIXELS) * (1ull + format->value_bytes);
    if (available < needed) return tga_refuse("ends before its last pixel");
    return 0;
}

static int tga_decode_raw(const TgaFormat* format) {
    format->convert(cursor_here(&tga.cursor), tga.out, tga.total);
    tga.produced = tga.total;
    return 0;
}

// A header byte h of 128 or more: one value repeated h - 127 times; below: h + 1 values. Packets
// may run on across the end of a row but not past the last pixel.
static int tga_decode_packets(const TgaFormat* format) {
    while (tga.produced < tga.total) {
        uint8_t packet = cursor_u8(&tga.cursor);
        uint32_t count = (packet & 0x7Fu) + 1;
        uint32_t stored = (packet & 0x80u) ? 1 : count;
        if (tga.cursor.failed || !cursor_has(&tga.cursor, stored * format->value_bytes)) {
            return tga_refuse("ends before its last pixel");
        }
        if (count > tga.total - tga.produced) return tga_refuse("has a packet that runs past its last pixel");
        uint8_t* out = tga.out + static_cast<size_t>(tga.produced) * 4;
        format->convert(cursor_here(&tga.cursor), out, stored);
        for (uint32_t i = stored; i < count; i++) std::copy(out, out + 4, out + 4 * i);
        cursor_skip(&tga.cursor, stored * format->value_bytes);
        tga.produced += count;
    }
    return 0;
}

static void tga_reverse_rows(uint8_t* pixels, uint32_t width, uint32_t height) {
    size_t row = static_cast<size_t>(width) * 4;
    for (uint32_t i = 0; i < height / 2; i++) {
        uint8_t* low = pixels + i * row;
        std::swap_ranges(low, low + row, pixels + (height - 1 - i) * row);
    }
}

static void tga_clear(TextureRecord* record) {
    record->width = 0;
    record->height = 0;
    record->pixels = nullptr;
}

static int tga_decode_checked(const TgaHeader* header, uint32_t size) {
    TgaFormat format;
    if (tga_choose_format(header, &format) != 0) {
        // Said here, where it is known: a file taken for TGA by its name may be no TGA file at all.
        log_message("Error : %s is not a TGA picture the player reads (image type %u, %u bits a pixel) !",
                    tga.record->path, header->image_type, header->depth);
        return STATUS_UNSUPPORTED_IMAGE;
    }
    // The size the header claims comes first: a run-length file of a few megabytes can claim
    // 65535 x 65535 pixels.
    int status = picture_size_check(tga.record->path, header->width, header->height);
    if (status != 0) return status;
    tga.total = static_cast<uint32_t>(header->width) * header->height;
    status = tga_check_size(header, &format, size);
    if (status != 0) return status;
    tga.out = static_cast<uint8_t*>(block_alloc(tga.total * 4));
    if (tga.out == nullptr) {
        log_message("Not enough memory for the pixels of %s (%d x %d)", tga.record->path, header->width,
                    header->height);
        return STATUS_NO_MEMORY;
    }
    tga.colour_map = tga.cursor.data + TGA_HEADER_SIZE;
    cursor_seek(&tga.cursor, format.data_start);
    status = format.run_length ? tga_decode_packets(&format) : tga_decode_raw(&format);
    if (status != 0) return status;
    if (header->descriptor & TGA_TOP_TO_BOTTOM) tga_reverse_rows(tga.out, header->width, header->height);
    tga.record->width = header->width;
    tga.record->height = header->height;
    tga.record->pixels = tga.out;
    return 0;
}

int tga_decode(TextureRecord* record, const uint8_t* data, uint32_t size) {
    if (record == nullptr) return STATUS_MISSING_ARGUMENT;
    tga_clear(record);
    tga = {};
    tga.record = record;
    cursor_init(&tga.cursor, data, size);
    TgaHeader header;
    tga_read_header(&tga.cursor, &header);
    int status =
        tga.cursor.failed ? tga_refuse("is too short for a TGA header") : tga_decode_checked(&header, size);
    tga = {};
    return status;
}

int tga_read(TextureRecord* record) {
    if (record == nullptr) return STATUS_MISSING_ARGUMENT;
    tga_clear(record);
    FileBuffer file = {};
    if (file_load(&file, record->path) != 0) return STATUS_NOT_FOUND;
    int status = tga_decode(record, file.data, file.size);
    file_release(&file);
    return status;
}
