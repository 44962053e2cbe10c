// One layer of an object file from memory, the layer named by the first input byte (0: the first
// layer; n: LoadObjectLayer n), SubPatches at the default level: the layer's extent, the polygon
// chunks its tags refer to, surfaces, clips, vertex maps, refinement and preparation, then the
// release.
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
    // The reader only reads through the buffer.
    file.data = const_cast<uint8_t*>(data + 1);
    ObjectRequest request = {data[0], SUBPATCH_DEFAULT_LEVEL};
    object_load_layer(object, file.path, &file, &request, 1.0f);
    object_release(object);
    // The registry links records of the clip array that block_free_all is about to release.
    texture_delete_all();
    block_free_all();
    return 0;
}

// The mutator keeps the first byte (the layer) out of the IFF structure.
MUTATOR_HOOKS(iff_mutator_mutate, iff_mutator_cross_over, 1)
