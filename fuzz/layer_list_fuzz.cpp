// An object file as tavrix-info reads it: its layers listed from the chunk headers, then every
// listed layer loaded from memory in the forgiving mode (images that are not there leave their
// surfaces untextured), then the release.
#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "object/layer_list.h"
#include "object/object_load.h"
#include "fuzz/iff_mutator.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int quiet = (log_set_echo(0), 1);
    (void)quiet;
    if (size > UINT32_MAX) return 0;
    FileBuffer file = {};
    text_copy(file.path, sizeof file.path, "fuzz/input.lwo");
    file.data = const_cast<uint8_t*>(data);
    file.size = static_cast<uint32_t>(size);
    LayerList list;
    if (layer_list_read(&list, &file) != 0) return 0;
    for (int32_t i = 0; i < list.count; i++) {
        ObjectRecord* object = static_cast<ObjectRecord*>(block_alloc(sizeof(ObjectRecord)));
        if (object == nullptr) break;
        ObjectRequest request = layer_list_request(list.numbers[i], 1, 1);
        object_load_layer(object, file.path, &file, &request, 1.0f);
        object_release(object);
        block_free(object);
    }
    // The registry links records of the texture arrays that block_free_all is about to release.
    texture_delete_all();
    block_free_all();
    return 0;
}

MUTATOR_HOOKS(iff_mutator_mutate, iff_mutator_cross_over, 0)
