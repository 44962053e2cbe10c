#include "object/shading.h"

#include "core/block.h"
#include "core/log.h"
#include "core/status.h"
#include "object/lwo_ids.h"

#include <cstring>

void shading_defaults(SurfaceShading* shading) {
    *shading = {};
    // A surface with no COLR is LightWave's default grey (200 of 255), fully diffuse, with the
    // glossiness Modeler gives a new surface; the refraction index of air.
    for (float& c : shading->color) c = 200.0f / 255.0f;
    shading->diffuse = 1.0f;
    shading->glossiness = 0.4f;
    shading->bump = 1.0f;
    shading->refraction_index = 1.0f;
}

void shading_layer_defaults(TextureLayer* layer) {
    *layer = {};
    layer->enabled = 1;
    layer->opacity = 1.0f;
    layer->blend = BLEND_NORMAL;
    for (float& s : layer->size) s = 1.0f;
    layer->wrap_width = WRAP_REPEAT;
    layer->wrap_height = WRAP_REPEAT;
    layer->wrap_width_count = 1.0f;
    layer->wrap_height_count = 1.0f;
    layer->pixel_blending = 1;
    layer->value[0] = layer->value[1] = layer->value[2] = 1.0f;
    layer->amplitude = 1.0f;
}

TextureRecord* shading_layer_texture(const TextureLayer* layer, float frame) {
    if (layer == nullptr) return nullptr;
    if (layer->sequence == nullptr || layer->sequence_count <= 0) return layer->texture;
    int32_t n = static_cast<int32_t>(frame) - layer->sequence_first;
    if (n < 0) n = 0;
    if (n >= layer->sequence_count) n = layer->sequence_loop ? n % layer->sequence_count : layer->sequence_count - 1;
    return layer->sequence[n];
}

void shading_release(SurfaceShading* shading) {
    if (shading == nullptr) return;
    block_free(shading->layers);
    shading->layers = nullptr;
    shading->layer_count = 0;
}

int shading_layer_append(SurfaceShading* shading, const TextureLayer* layer) {
    uint32_t capacity = block_size_of(shading->layers) / sizeof(TextureLayer);
    if (static_cast<uint32_t>(shading->layer_count) >= capacity) {
        uint32_t grown = capacity < 4 ? 4 : 2 * capacity;
        auto* layers =
            static_cast<TextureLayer*>(block_alloc(grown * static_cast<uint32_t>(sizeof(TextureLayer))));
        if (layers == nullptr) {
            log_message("Error : no memory for %u texture layers !", grown);
            return STATUS_FAILED;
        }
        if (shading->layer_count > 0)
            memcpy(layers, shading->layers, static_cast<size_t>(shading->layer_count) * sizeof(TextureLayer));
        block_free(shading->layers);
        shading->layers = layers;
    }
    shading->layers[shading->layer_count++] = *layer;
    return 0;
}

void shading_sequence_release(ShadingSequence* sequence) {
    if (sequence == nullptr) return;
    if (!sequence->shared) {
        for (int32_t i = 0; sequence->records != nullptr && i < sequence->count; i++)
            texture_release(&sequence->records[i]);
        block_free(sequence->records);
        block_free(sequence->frames);
    }
    *sequence = {};
}

static const char* shading_pick(const char* const* names, int32_t count, int32_t i) {
    return i >= 0 && i < count ? names[i] : "unknown";
}

const char* shading_channel_name(int32_t channel) {
    static const char* const NAMES[] = {"colour",     "diffuse",      "luminosity",   "specular", "glossiness",
                                        "reflection", "transparency", "translucency", "bump"};
    return shading_pick(NAMES, CHANNEL_COUNT, channel);
}

const char* shading_blend_name(int32_t blend) {
    static const char* const NAMES[] = {"normal", "subtractive", "difference", "multiply",
                                        "divide", "alpha",       "displacement", "additive"};
    return shading_pick(NAMES, 8, blend);
}

const char* shading_layer_kind_name(int32_t kind) {
    static const char* const NAMES[] = {"none", "image", "procedural", "gradient"};
    return shading_pick(NAMES, 4, kind);
}

const char* shading_projection_name(int32_t projection) {
    static const char* const NAMES[] = {"none", "planar", "cylindrical", "spherical", "cubic", "front", "uv"};
    return shading_pick(NAMES, 7, projection);
}

int32_t shading_procedural_kind(const char* name) {
    static const char* const NAMES[] = {"Fractal Noise", "Turbulence", "Checkerboard", "Grid",    "Dots",
                                        "Marble",        "Wood",       "Ripples",      "Crumple", "Veins"};
    for (int32_t i = 0; name != nullptr && i < 10; i++)
        if (strcmp(name, NAMES[i]) == 0) return i + 1;
    return PROCEDURAL_UNKNOWN;
}

int32_t shading_gradient_input(const char* name) {
    static const char* const NAMES[] = {"Previous Layer",       "Incidence Angle",      "Light Incidence",
                                        "Distance to Camera",   "X Distance to Object", "Y Distance to Object",
                                        "Z Distance to Object", "Slope"};
    for (int32_t i = 0; name != nullptr && i < 8; i++)
        if (strcmp(name, NAMES[i]) == 0) return i + 1;
    return GRADIENT_UNKNOWN;
}

int32_t shading_channel_of_id(uint32_t id) {
    static const uint32_t IDS[] = {ID_COLR, ID_DIFF, ID_LUMI, ID_SPEC, ID_GLOS,
                                   ID_REFL, ID_TRAN, ID_TRNL, ID_BUMP};
    for (int32_t i = 0; i < CHANNEL_COUNT; i++)
        if (IDS[i] == id) return i;
    return -1;
}
