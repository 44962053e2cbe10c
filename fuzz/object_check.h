// What the object harnesses share: an object loaded from the input bytes (whole, or one layer of
// it at a SubPatch level), then released with the registry emptied, since it links records of the
// texture array that block_free_all is about to release. Header-only: each harness is one program.
#pragma once

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "object/object_load.h"

#include <cstddef>
#include <cstdint>

static inline void fuzz_object_release(ObjectRecord* object) {
    object_release(object);
    texture_delete_all();
    block_free_all();
}

// The whole load, as object_load reads a file it has in memory.
static inline int fuzz_object_whole(const uint8_t* data, size_t size) {
    static const int quiet = (log_set_echo(0), 1);
    (void)quiet;
    if (size > UINT32_MAX) return 0;
    ObjectRecord* object = static_cast<ObjectRecord*>(block_alloc(sizeof(ObjectRecord)));
    if (object == nullptr) return 0;
    object_load_bytes(object, "fuzz/input.lwo", data, static_cast<uint32_t>(size), 1.0f);
    fuzz_object_release(object);
    return 0;
}

// One layer of the file, as a scene's LoadObjectLayer line loads it from the file it has read.
static inline int fuzz_object_layer(const uint8_t* data, size_t size, const ObjectRequest& request) {
    static const int quiet = (log_set_echo(0), 1);
    (void)quiet;
    if (size > UINT32_MAX) return 0;
    ObjectRecord* object = static_cast<ObjectRecord*>(block_alloc(sizeof(ObjectRecord)));
    if (object == nullptr) return 0;
    FileBuffer file = {};
    text_copy(file.path, sizeof file.path, "fuzz/input.lwo");
    file.size = static_cast<uint32_t>(size);
    file.data = const_cast<uint8_t*>(data); // the reader only reads through the buffer
    object_load_layer(object, file.path, &file, &request, 1.0f);
    fuzz_object_release(object);
    return 0;
}
