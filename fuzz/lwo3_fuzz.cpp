// An LWO3 object from memory (the first layer): the geometry chunks LWO3 shares with LWO2, its
// CLIP and SURF forms with their node graphs (nodes, inputs, connections, what the LightWave look
// maps of them), texture blocks and image names (which go to the texture registry), then the
// shading record's promise (fuzz_object_release checks it), preparation and the release.
#include "fuzz/iff_mutator.h"
#include "fuzz/object_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_object_whole(data, size);
}

MUTATOR_HOOKS(iff_mutator_mutate, iff_mutator_cross_over, 0)
