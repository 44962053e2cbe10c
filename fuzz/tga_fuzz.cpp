// The TGA decoder over arbitrary bytes: it must never read past the input or write past the
// pixel block it took, and a success must come with a block of exactly width x height x 4.
#include "core/log.h"
#include "core/text.h"
#include "fuzz/decoded_check.h"
#include "image/tga.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_set_echo(0);
    if (size > UINT32_MAX) return 0;
    TextureRecord record = {};
    text_copy(record.path, sizeof record.path, "fuzz.tga");
    int status = tga_decode(&record, data, static_cast<uint32_t>(size));
    fuzz_check_decoded(status, &record);
    return 0;
}
