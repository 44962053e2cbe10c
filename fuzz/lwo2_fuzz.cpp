// The whole object load from memory: chunk walk, surfaces, clips (image names go to the texture
// registry, which looks for the files), vertex maps and preparation, then the release.
#include "fuzz/iff_mutator.h"
#include "fuzz/object_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_object_whole(data, size);
}

MUTATOR_HOOKS(iff_mutator_mutate, iff_mutator_cross_over, 0)
