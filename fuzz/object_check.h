// What the object harnesses share: an object loaded from the input bytes (whole, or one layer of
// it at a SubPatch level), then released with the registry emptied, since it links records of the
// texture array that block_free_all is about to release. Header-only: each harness is one program.
#pragma once

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "object/object_load.h"
#include "object/shading_clip.h"
#include "object/shading_envelope.h"
#include "object/shading_read.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// A texture a layer or a surface's shading shows: null, a clip record of the object or a frame of
// one of its sequences.
static inline bool fuzz_object_owns(const ObjectRecord* object, const TextureRecord* texture) {
    if (texture == nullptr) return true;
    if (texture >= object->textures && texture < object->textures + object->texture_count) return true;
    for (int32_t c = 0; object->sequences != nullptr && c < object->texture_count; c++) {
        const ShadingSequence* sequence = &object->sequences[c];
        if (texture >= sequence->records && texture < sequence->records + sequence->count) return true;
    }
    return false;
}

static inline bool fuzz_layer_sound(const ObjectRecord* object, const TextureLayer* layer) {
    if (layer->channel < 0 || layer->channel >= CHANNEL_COUNT) return false;
    if (layer->normal_map && layer->channel != CHANNEL_BUMP) return false;
    if (layer->key_count < 0 || layer->key_count > GRADIENT_KEY_CAPACITY) return false;
    if (layer->param_count < 0 || layer->param_count > SHADING_PARAM_CAPACITY) return false;
    if (!fuzz_object_owns(object, layer->texture)) return false;
    if (layer->sequence_count < 0 || layer->sequence_count > SHADING_SEQUENCE_LIMIT) return false;
    for (int32_t k = 0; k < layer->sequence_count; k++)
        if (layer->sequence[k] == nullptr || !fuzz_object_owns(object, layer->sequence[k])) return false;
    return true;
}

// What the shading readers leave must hold whatever the input: counts within their capacities
// and the layers block, every layer on a channel the look draws, every texture one the object
// owns, the node texts ended within their buffers. A breach stops the harness as a finding.
static inline void fuzz_object_check_shading(const ObjectRecord* object) {
    for (int32_t s = 0; object->surfaces != nullptr && s < object->surface_count; s++) {
        const SurfaceShading* shading = &object->surfaces[s].shading;
        if (shading->layer_count < 0 || shading->layer_count > SHADING_LAYER_LIMIT) __builtin_trap();
        if (shading->layer_count > 0 && shading->layers == nullptr) __builtin_trap();
        if (shading->layers != nullptr &&
            block_size_of(shading->layers) < static_cast<uint64_t>(shading->layer_count) * sizeof(TextureLayer))
            __builtin_trap();
        if (memchr(shading->node_material, 0, sizeof shading->node_material) == nullptr) __builtin_trap();
        if (memchr(shading->skipped_nodes, 0, sizeof shading->skipped_nodes) == nullptr) __builtin_trap();
        if (!fuzz_object_owns(object, shading->reflection_texture)) __builtin_trap();
        for (int32_t i = 0; i < shading->layer_count; i++)
            if (!fuzz_layer_sound(object, &shading->layers[i])) __builtin_trap();
    }
}

// Every envelope the reader kept holds as many keys as it counts, linked both ways, and every
// surface's channels can be worked out at a time before, inside and after any keys.
static inline void fuzz_object_check_envelopes(const ObjectRecord* object) {
    for (int32_t e = 0; object->envelopes != nullptr && e < object->envelope_count; e++) {
        const Envelope* envelope = &object->envelopes[e].envelope;
        int32_t count = 0;
        for (const EnvelopeKey* key = envelope->keys; key != nullptr && count <= envelope->key_count; key = key->next) {
            if (key->next != nullptr && key->next->prev != key) __builtin_trap();
            count++;
        }
        if (count != envelope->key_count) __builtin_trap();
    }
    for (int32_t s = 0; object->surfaces != nullptr && s < object->surface_count; s++) {
        for (float time : {-1.0f, 0.5f, 1.0e6f}) {
            SurfaceShading shading = object->surfaces[s].shading;
            shading_envelope_apply(object, &shading, time);
        }
    }
}

// Every weight map's entries name points (and polygons) the object has, in blocks that hold them.
static inline void fuzz_object_check_weights(const ObjectRecord* object) {
    if (object->weight_map_count < 0 || object->weight_map_count > OBJECT_WEIGHT_MAP_CAPACITY) __builtin_trap();
    for (int32_t m = 0; m < object->weight_map_count; m++) {
        const WeightMapSlot* map = &object->weight_maps[m];
        if (block_size_of(map->point_weights) <
            static_cast<uint64_t>(map->point_weight_count) * sizeof(PointWeight))
            __builtin_trap();
        for (int32_t e = 0; e < map->point_weight_count; e++) {
            if (map->point_weights[e].point < 0 || map->point_weights[e].point >= object->point_count)
                __builtin_trap();
        }
        for (int32_t e = 0; e < map->polygon_weight_count; e++) {
            const PolygonWeight* entry = &map->polygon_weights[e];
            if (entry->point < 0 || entry->point >= object->point_count || entry->polygon < 0 ||
                entry->polygon >= object->polygon_count)
                __builtin_trap();
        }
    }
}

static inline void fuzz_object_release(ObjectRecord* object) {
    fuzz_object_check_weights(object);
    fuzz_object_check_shading(object);
    fuzz_object_check_envelopes(object);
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
