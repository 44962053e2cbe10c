// PNG, BMP, GIF and PSD decoding through stb_image over arbitrary bytes: the copy into the pixel
// block must match what the library gave, and a failure must leave no block held.
#include "fuzz/decoded_check.h"
#include "image/stb_picture.h"
#include "core/log.h"
#include "core/text.h"

#include <stb_image.h>

#include <climits>
#include <cstdint>

// A header of a few bytes may declare pictures of gigabytes, which the library would try to
// allocate and fill; such inputs are skipped by looking at the header first.
static const uint64_t FUZZ_MAX_PIXELS = 2048 * 2048;

static int fuzz_too_large(const uint8_t* data, size_t size) {
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels)) return 0;
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > FUZZ_MAX_PIXELS;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_set_echo(0);
    if (size > INT_MAX || fuzz_too_large(data, size)) return 0;
    TextureRecord record = {};
    text_copy(record.path, sizeof record.path, "fuzz.png");
    int status = stb_picture_decode(&record, data, static_cast<uint32_t>(size));
    fuzz_check_decoded(status, &record);
    return 0;
}
