#include "image/picture_size.h"

#include "core/log.h"
#include "core/status.h"

constexpr uint64_t PICTURE_BYTES_PER_PIXEL = 4; // red, green, blue, alpha
constexpr uint64_t PICTURE_BYTES_PER_MB = 1024 * 1024;

int picture_size_check(const char* path, uint32_t width, uint32_t height) {
    // Counted in pixels: four bytes each of two 32-bit sides would not fit in 64 bits.
    uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (pixels <= PICTURE_MAX_BYTES / PICTURE_BYTES_PER_PIXEL) return 0;
    log_message("Error : %s is too large (%u x %u pixels; the limit is %u MB of RGBA pixels) !",
                path != nullptr ? path : "", width, height,
                static_cast<unsigned>(PICTURE_MAX_BYTES / PICTURE_BYTES_PER_MB));
    return STATUS_NO_MEMORY;
}
