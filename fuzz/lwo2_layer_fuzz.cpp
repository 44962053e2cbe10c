// One layer of an object file from memory, the layer named by the first input byte (0: the first
// layer; n: LoadObjectLayer n), SubPatches at the default level: the layer's extent, the polygon
// chunks its tags refer to, surfaces, clips, vertex maps, refinement and preparation, then the
// release.
#include "fuzz/iff_mutator.h"
#include "fuzz/object_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    return fuzz_object_layer(data + 1, size - 1, {data[0], SUBPATCH_DEFAULT_LEVEL, 0});
}

// The mutator keeps the first byte (the layer) out of the IFF structure.
MUTATOR_HOOKS(iff_mutator_mutate, iff_mutator_cross_over, 1)
