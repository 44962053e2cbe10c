// An LWO3 object from memory (the first layer): the geometry chunks LWO3 shares with LWO2, its
// CLIP and SURF forms with their node graphs, texture blocks and image names (which go to the
// texture registry), then preparation and the release.
#include "image/texture.h"
#include "object/lwo2.h"
#include "core/log.h"
#include "core/block.h"
#include "fuzz/iff_mutator.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = (log_set_echo(0), 1);
    (void)quiet;
    if (size > UINT32_MAX) return 0;
    ObjectRecord* object = static_cast<ObjectRecord*>(block_alloc(sizeof(ObjectRecord)));
    if (object == nullptr) return 0;
    object_load_bytes(object, "fuzz/input.lwo", data, static_cast<uint32_t>(size), 1.0f);
    object_release(object);
    texture_delete_all();
    block_free_all();
    return 0;
}

MUTATOR_HOOKS(iff_mutator_mutate, iff_mutator_cross_over, 0)
