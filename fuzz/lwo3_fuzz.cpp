// An LWO3 object from memory (the first layer): the geometry chunks LWO3 shares with LWO2, its
// CLIP and SURF forms with their node graphs (nodes, inputs, connections, what the LightWave look
// maps of them), texture blocks and image names (which go to the texture registry), then the
// shading record's promise, preparation and the release.
#include "fuzz/iff_mutator.h"
#include "fuzz/object_check.h"
#include "fuzz/shading_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = (log_set_echo(0), 1);
    (void)quiet;
    if (size > UINT32_MAX) return 0;
    ObjectRecord* object = static_cast<ObjectRecord*>(block_alloc(sizeof(ObjectRecord)));
    if (object == nullptr) return 0;
    object_load_bytes(object, "fuzz/input.lwo", data, static_cast<uint32_t>(size), 1.0f);
    fuzz_check_shading(object);
    fuzz_object_release(object);
    return 0;
}

MUTATOR_HOOKS(iff_mutator_mutate, iff_mutator_cross_over, 0)
