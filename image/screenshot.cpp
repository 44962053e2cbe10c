#include "image/screenshot.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "storage/file.h"

#include <cstring>

constexpr uint32_t TGA_FILE_HEADER_SIZE = 18;
constexpr uint8_t TGA_UNCOMPRESSED_TRUE_COLOUR = 2;

static void screenshot_put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

int screenshot_write_tga(const ImageRecord* image) {
    if (image == nullptr || image->pixels == nullptr) return STATUS_MISSING_ARGUMENT;
    if (image->bits_per_pixel != 24) return STATUS_UNSUPPORTED_IMAGE;
    // 65535 x 65535 x 3 does not fit 32 bits: such a frame cannot be had as one block.
    uint64_t pixel_bytes = static_cast<uint64_t>(image->width) * image->height * 3;
    uint64_t file_bytes = pixel_bytes + TGA_FILE_HEADER_SIZE;
    uint8_t* file = file_bytes <= UINT32_MAX
                        ? static_cast<uint8_t*>(block_alloc(static_cast<uint32_t>(file_bytes)))
                        : nullptr;
    if (file == nullptr) {
        log_message("Not enough memory");
        return STATUS_NO_MEMORY;
    }
    // The zero fill stands for every header field that is 0: ID length, colour map, origin and
    // a descriptor with a bottom-left origin and no alpha bits.
    file[2] = TGA_UNCOMPRESSED_TRUE_COLOUR;
    screenshot_put16(file + 12, image->width);
    screenshot_put16(file + 14, image->height);
    file[16] = 24;
    memcpy(file + TGA_FILE_HEADER_SIZE, image->pixels, pixel_bytes);
    FileBuffer buffer = {};
    text_copy(buffer.path, sizeof buffer.path, image->path);
    buffer.size = static_cast<uint32_t>(file_bytes);
    buffer.data = file;
    int status = file_save(&buffer);
    block_free(file);
    return status;
}
