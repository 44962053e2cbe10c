#include "image/stb_picture.h"

#include "core/block.h"
#include "core/log.h"
#include "image/picture_size.h"

#include <stb_image.h>

#include <climits>
#include <cstring>

static const struct {
    const char* signature;
    uint32_t length;
    int32_t kind;
    const char* name;
} STB_PICTURE_KINDS[] = {
    {"\x89PNG\r\n\x1A\n", 8, IMAGE_PNG, "PNG"},
    {"GIF87a", 6, IMAGE_GIF, "GIF"},
    {"GIF89a", 6, IMAGE_GIF, "GIF"},
    {"8BPS", 4, IMAGE_PSD, "PSD"},
    {"BM", 2, IMAGE_BMP, "BMP"},
};

int32_t stb_picture_kind(const uint8_t* data, uint32_t size) {
    if (data == nullptr) return IMAGE_NONE;
    for (const auto& kind : STB_PICTURE_KINDS) {
        if (size >= kind.length && memcmp(data, kind.signature, kind.length) == 0) return kind.kind;
    }
    return IMAGE_NONE;
}

static const char* stb_picture_name(int32_t kind) {
    for (const auto& entry : STB_PICTURE_KINDS) {
        if (entry.kind == kind) return entry.name;
    }
    return "a picture";
}

static void stb_picture_clear(TextureRecord* record) {
    record->width = 0;
    record->height = 0;
    record->pixels = nullptr;
}

static int stb_picture_refuse(const TextureRecord* record, int32_t kind) {
    const char* reason = stbi_failure_reason();
    log_message("Error : %s cannot be decoded as %s (%s) !", record->path, stb_picture_name(kind),
                reason != nullptr ? reason : "no reason given");
    return STATUS_FAILED;
}

// stb_image hands out rows top first; row y of its buffer becomes row height - 1 - y.
static void stb_picture_copy_rows(const uint8_t* decoded, uint32_t width, uint32_t height, uint8_t* out) {
    size_t row = static_cast<size_t>(width) * 4;
    for (uint32_t y = 0; y < height; y++) {
        memcpy(out + (height - 1 - y) * row, decoded + y * row, row);
    }
}

// The size is known from the header before anything is decoded, so a picture beyond the size
// limit is refused without asking the library for its memory first. The library gives sizes as
// non-negative ints.
static int stb_picture_check_size(const TextureRecord* record, int width, int height) {
    return picture_size_check(record->path, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

// Copies the library's picture into a block of our own and gives the library's memory back.
static int stb_picture_keep(TextureRecord* record, uint8_t* decoded, int width, int height) {
    int status = stb_picture_check_size(record, width, height);
    uint32_t w = static_cast<uint32_t>(width);
    uint32_t h = static_cast<uint32_t>(height);
    uint8_t* pixels = status == 0 ? static_cast<uint8_t*>(block_alloc(w * h * 4)) : nullptr;
    if (pixels != nullptr) stb_picture_copy_rows(decoded, w, h, pixels);
    stbi_image_free(decoded);
    if (pixels == nullptr) {
        if (status == 0) log_message("Not enough memory for the pixels of %s (%d x %d)", record->path, width, height);
        return STATUS_NO_MEMORY;
    }
    record->width = width;
    record->height = height;
    record->pixels = pixels;
    return 0;
}

static uint32_t stb_picture_u32(const uint8_t* data) {
    return static_cast<uint32_t>(data[0]) << 24 | static_cast<uint32_t>(data[1]) << 16 |
           static_cast<uint32_t>(data[2]) << 8 | data[3];
}

// stb_image grows its buffer of IDAT data to what a chunk's length asks before it reads the data,
// so a damaged length in a file of a hundred bytes makes it ask for gigabytes. Every chunk's data
// up to IEND must be in the file (its CRC may be cut off: the library does not check it).
static int stb_picture_png_chunks_fit(const uint8_t* data, uint32_t size) {
    uint64_t at = 8;
    while (at + 8 <= size) {
        uint32_t length = stb_picture_u32(data + at);
        if (length > size - at - 8) return 0;
        if (memcmp(data + at + 4, "IEND", 4) == 0) return 1;
        at += 12 + static_cast<uint64_t>(length);
    }
    return 1;
}

static int stb_picture_decode_kind(TextureRecord* record, const uint8_t* data, uint32_t size, int32_t kind) {
    if (kind == IMAGE_PNG && !stb_picture_png_chunks_fit(data, size)) {
        log_message("Error : %s cannot be decoded as PNG (a chunk runs past the end of the file) !", record->path);
        return STATUS_FAILED;
    }
    int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int channels = 0;
    // Where the header cannot be read, loading fails too, with the reason of the kind's own
    // decoder (the header query would give only "unknown image type").
    if (stbi_info_from_memory(data, length, &width, &height, &channels)) {
        int status = stb_picture_check_size(record, width, height);
        if (status != 0) return status;
    }
    uint8_t* decoded = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (decoded == nullptr) return stb_picture_refuse(record, kind);
    return stb_picture_keep(record, decoded, width, height);
}

int stb_picture_decode(TextureRecord* record, const uint8_t* data, uint32_t size) {
    if (record == nullptr || (data == nullptr && size > 0)) return STATUS_MISSING_ARGUMENT;
    stb_picture_clear(record);
    int32_t kind = stb_picture_kind(data, size);
    if (kind == IMAGE_NONE) {
        log_message("Error : %s is not a PNG, BMP, GIF or PSD picture !", record->path);
        return STATUS_FAILED;
    }
    // The library takes the length as an int.
    if (size > INT_MAX) {
        log_message("Error : %s is too large (%u bytes) !", record->path, size);
        return STATUS_NO_MEMORY;
    }
    return stb_picture_decode_kind(record, data, size, kind);
}
