// SubPatch refinement: an object from memory whose first layer's SUBD or PTCH cage is refined to
// the level the first input byte gives (0 to 4: deeper levels only make the same work bigger; the
// caps are tested on their own), with its UV maps, per-polygon UVs and morph maps, then prepared
// and released.
#include "fuzz/iff_mutator.h"
#include "fuzz/object_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    return fuzz_object_layer(data + 1, size - 1, {OBJECT_FIRST_LAYER, data[0] % 5, 0});
}

// The mutator keeps the first byte (the SubPatch level) out of the IFF structure.
MUTATOR_HOOKS(iff_mutator_mutate, iff_mutator_cross_over, 1)
