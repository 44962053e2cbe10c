// The whole load of a LightWave 5 object (FORM LWOB) from memory: chunk walk, surfaces with their
// texture layers (image names go to the texture registry, which looks for the files) and
// preparation, then the release. Inputs of any other form go to the LWO2 walk, as in object_load.
#include "core/block.h"
#include "core/log.h"
#include "image/texture.h"
#include "object/lwo2.h"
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
    // The registry links records of the clip array that block_free_all is about to release.
    texture_delete_all();
    block_free_all();
    return 0;
}

MUTATOR_HOOKS(iff_mutator_mutate, iff_mutator_cross_over, 0)
