// SubPatch refinement: an object from memory whose first layer's SUBD or PTCH cage is refined to
// the level the first input byte gives (0 to 4: deeper levels only make the same work bigger; the
// caps are tested on their own), with its UV maps, per-polygon UVs and morph maps, then prepared
// and released.
#include "image/texture.h"
#include "object/lwo2.h"
#include "core/log.h"
#include "core/block.h"
#include "core/text.h"
#include "fuzz/iff_mutator.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = (log_set_echo(0), 1);
    (void)quiet;
    if (size < 1 || size - 1 > UINT32_MAX) return 0;
    ObjectRecord* object = static_cast<ObjectRecord*>(block_alloc(sizeof(ObjectRecord)));
    if (object == nullptr) return 0;
    FileBuffer file = {};
    text_copy(file.path, sizeof file.path, "fuzz/input.lwo");
    file.size = static_cast<uint32_t>(size - 1);
    file.data = const_cast<uint8_t*>(data + 1);
    ObjectRequest request = {OBJECT_FIRST_LAYER, data[0] % 5};
    object_load_layer(object, file.path, &file, &request, 1.0f);
    object_release(object);
    texture_delete_all();
    block_free_all();
    return 0;
}

// The mutator keeps the first byte (the SubPatch level) out of the IFF structure.
MUTATOR_HOOKS(iff_mutator_mutate, iff_mutator_cross_over, 1)
