// The promise every image decoder keeps, checked after every fuzz input: a success comes with a
// pixel block of exactly width x height x 4 bytes; a failure leaves no pixels and no block held.
// A broken promise aborts, which libFuzzer reports as a crash. Releases every block after.
#pragma once

#include "core/block.h"
#include "image/texture.h"

#include <cstdint>
#include <cstdlib>

inline void fuzz_check_decoded(int status, const TextureRecord* record) {
    if (status == 0) {
        uint64_t expected = static_cast<uint64_t>(record->width) * static_cast<uint64_t>(record->height) * 4;
        if (record->pixels == nullptr || block_size_of(record->pixels) != expected) abort();
    } else if (record->pixels != nullptr || block_held_count() != 0) {
        abort();
    }
    block_free_all();
}
