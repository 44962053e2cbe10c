#include "platform/png.h"

#include "core/log.h"
#include "core/status.h"

#include <stb_image_write.h>

int png_write_rgb(const char* path, int width, int height, const uint8_t* rgb) {
    if (path == nullptr || rgb == nullptr || width <= 0 || height <= 0) return STATUS_MISSING_ARGUMENT;
    if (stbi_write_png(path, width, height, 3, rgb, width * 3) != 0) return 0;
    log_message("Cannot write file %s", path);
    return STATUS_CANNOT_CREATE;
}
