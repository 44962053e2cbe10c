// JPEG decoding over arbitrary bytes, read from a memory stream: the recovery point must take
// every fatal library error, and a failure must leave no block held.
#include "core/log.h"
#include "core/text.h"
#include "fuzz/decoded_check.h"
#include "image/jpeg.h"

#include <cstdint>
#include <cstdio>

// A JPEG of a few bytes may declare 65535 x 65535 pixels and still decode (the library fills
// what the data does not hold), which takes gigabytes and minutes. Such inputs are skipped by
// looking at every frame header's size before decoding.
static const uint64_t FUZZ_MAX_PIXELS = 2048 * 2048;

static int fuzz_too_large(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 9 <= size; i++) {
        uint8_t marker = data[i + 1];
        bool frame = data[i] == 0xFF && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                     marker != 0xC8 && marker != 0xCC;
        if (!frame) continue;
        uint64_t height = (data[i + 5] << 8) | data[i + 6];
        uint64_t width = (data[i + 7] << 8) | data[i + 8];
        if (width * height > FUZZ_MAX_PIXELS) return 1;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_set_echo(0);
    if (size == 0 || fuzz_too_large(data, size)) return 0;
    FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (stream == nullptr) return 0;
    TextureRecord record = {};
    text_copy(record.path, sizeof record.path, "fuzz.jpg");
    int status = jpeg_decode(&record, stream);
    fclose(stream);
    fuzz_check_decoded(status, &record);
    return 0;
}
