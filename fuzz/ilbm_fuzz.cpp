// The ILBM and PBM decoder over arbitrary bytes: it must never read past the input or write past
// the blocks it took, and a success must come with a block of exactly width x height x 4.
#include "fuzz/decoded_check.h"
#include "image/ilbm.h"
#include "core/log.h"
#include "core/text.h"
#include "fuzz/iff_mutator.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_set_echo(0);
    if (size > UINT32_MAX) return 0;
    TextureRecord record = {};
    text_copy(record.path, sizeof record.path, "fuzz.iff");
    int status = ilbm_decode(&record, data, static_cast<uint32_t>(size));
    fuzz_check_decoded(status, &record);
    return 0;
}

MUTATOR_HOOKS(iff_mutator_mutate, iff_mutator_cross_over, 0)
