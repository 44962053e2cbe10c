// The promise the shading record of every surface keeps after any load, checked after every fuzz
// input of the object readers that fill it: the layers block holds layer_count layers, each on a
// channel the look draws with an image of the object's own clip table (or none), and the node
// texts end within their buffers. A broken promise aborts, which libFuzzer reports as a crash.
// Header-only, as object_check.h.
#pragma once

#include "core/block.h"
#include "object/object.h"
#include "object/shading.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

static inline void fuzz_check_layer(const ObjectRecord* object, const TextureLayer* layer) {
    if (layer->channel < 0 || layer->channel >= CHANNEL_COUNT) abort();
    if (layer->normal_map && layer->channel != CHANNEL_BUMP) abort();
    const TextureRecord* texture = layer->texture;
    if (texture != nullptr &&
        (texture < object->textures || texture >= object->textures + object->texture_count))
        abort();
}

static inline void fuzz_check_shading(const ObjectRecord* object) {
    for (int32_t s = 0; object->surfaces != nullptr && s < object->surface_count; s++) {
        const SurfaceShading* shading = &object->surfaces[s].shading;
        if (shading->layer_count < 0 || (shading->layer_count > 0 && shading->layers == nullptr)) abort();
        if (shading->layers != nullptr &&
            block_size_of(shading->layers) <
                static_cast<uint64_t>(shading->layer_count) * sizeof(TextureLayer))
            abort();
        for (int32_t l = 0; l < shading->layer_count; l++) fuzz_check_layer(object, &shading->layers[l]);
        if (memchr(shading->node_material, 0, sizeof shading->node_material) == nullptr) abort();
        if (memchr(shading->skipped_nodes, 0, sizeof shading->skipped_nodes) == nullptr) abort();
    }
}
