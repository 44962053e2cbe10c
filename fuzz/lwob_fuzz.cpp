// The whole load of a LightWave 5 object (FORM LWOB) from memory: chunk walk, surfaces with their
// texture layers (image names go to the texture registry, which looks for the files) and
// preparation, then the release. Inputs of any other form go to the LWO2 walk, as in object_load.
#include "fuzz/iff_mutator.h"
#include "fuzz/object_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_object_whole(data, size);
}

MUTATOR_HOOKS(iff_mutator_mutate, iff_mutator_cross_over, 0)
