#include "object/shading_read.h"

#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "object/lwo_ids.h"
#include "object/object_alloc.h"

#include <cstring>

// SIDE 3: front and back.
constexpr uint16_t SHADING_SIDE_BOTH = 3;
// A gradient key (FKEY): its input and four outputs, F4 each.
constexpr uint32_t SHADING_KEY_BYTES = 20;

ShadingWalk shading_read_walk(LwoReader* reader, int32_t surface) {
    return ShadingWalk{reader, &reader->object->surfaces[surface], 0};
}

void shading_read_damaged(ShadingWalk* walk, uint32_t id) {
    if (walk->damaged) return;
    walk->damaged = 1;
    char name[5] = {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
                    static_cast<char>(id), '\0'};
    for (char& c : name)
        if (c != '\0' && (c < ' ' || c > '~')) c = '?';
    log_message(
        "Warning : %s: surface %s: the %s sub-chunk is damaged; its shading keeps what came before it",
        walk->reader->file->path, walk->surface->name, name);
}

int shading_read_next(Cursor* parent, IffChunk* sub) {
    if (iff_left(parent) == 0) return 0;
    if (!iff_has(parent, 6)) {
        cursor_skip(parent, iff_left(parent));
        return -1;
    }
    sub->id = iff_u32(parent);
    sub->size = iff_u16(parent);
    sub->pad_any = 0;
    if (!iff_has(parent, sub->size)) {
        cursor_skip(parent, iff_left(parent));
        return -1;
    }
    cursor_init(&sub->data, parent->data + parent->position, sub->size);
    cursor_skip(parent, sub->size);
    if ((sub->size & 1u) && iff_has(parent, 1) && parent->data[parent->position] == 0) cursor_skip(parent, 1);
    return 1;
}

// An envelope index after a value: LightWave always writes one, a writer that leaves it out
// loses nothing.
static uint32_t shading_read_envelope(Cursor* data) {
    return iff_left(data) >= 2 ? lwo_vx(data) : 0;
}

void shading_read_vector(Cursor* data, float* out) {
    float value[3];
    for (float& v : value) v = iff_f32(data);
    if (!data->failed) memcpy(out, value, sizeof value);
}

// The clip of a block's or a surface's VX, when its image can be drawn; else null.
static TextureRecord* shading_read_clip(const LwoReader* reader, uint32_t index) {
    const ObjectRecord* object = reader->object;
    if (index == 0 || index > static_cast<uint32_t>(object->texture_count)) return nullptr;
    TextureRecord* clip = &object->textures[index - 1];
    return clip->path[0] != '\0' && texture_is_registered(clip) ? clip : nullptr;
}

static float* shading_read_channel_value(SurfaceShading* shading, int32_t channel) {
    float* const VALUES[CHANNEL_COUNT] = {nullptr,
                                          &shading->diffuse,
                                          &shading->luminosity,
                                          &shading->specular,
                                          &shading->glossiness,
                                          &shading->reflection,
                                          &shading->transparency,
                                          &shading->translucency,
                                          &shading->bump};
    return channel >= 0 && channel < CHANNEL_COUNT ? VALUES[channel] : nullptr;
}

int shading_read_is_base(uint32_t id) {
    if (shading_channel_of_id(id) >= 0) return 1;
    return id == ID_CLRH || id == ID_CLRF || id == ID_RIND || id == ID_SMAN || id == ID_SIDE ||
           id == ID_RIMG || id == ID_VCOL;
}

// COLR (COL12, VX) and the FP4 levels (DIFF ... BUMP), each with its envelope.
static void shading_read_channel(Cursor* data, SurfaceShading* shading, int32_t channel) {
    if (channel == CHANNEL_COLOR) {
        float color[3];
        shading_read_vector(data, color);
        if (!data->failed) memcpy(shading->color, color, sizeof color);
    } else {
        float value = iff_f32(data);
        if (!data->failed) *shading_read_channel_value(shading, channel) = value;
    }
    uint32_t envelope = shading_read_envelope(data);
    if (!data->failed) shading->envelopes[channel] = envelope;
}

// VCOL: intensity (FP4), envelope (VX), the map's type (RGB or RGBA, ID4) and name (S0).
static void shading_read_vertex_colors(Cursor* data, SurfaceShading* shading) {
    float intensity = iff_f32(data);
    uint32_t envelope = lwo_vx(data);
    iff_u32(data);
    char name[TEXT_SIZE];
    iff_text(data, name);
    if (data->failed) return;
    shading->vertex_color_intensity = intensity;
    shading->vertex_color_envelope = envelope;
    text_copy(shading->vertex_color_map, sizeof shading->vertex_color_map, name);
}

static void shading_read_other(LwoReader* reader, uint32_t id, Cursor* data, SurfaceShading* shading) {
    switch (id) {
    case ID_CLRH:
    case ID_CLRF:
    case ID_RIND: {
        float value = iff_f32(data);
        if (data->failed) return;
        if (id == ID_CLRH) shading->color_highlights = value;
        if (id == ID_CLRF) shading->color_filter = value;
        if (id == ID_RIND) shading->refraction_index = value;
        return;
    }
    case ID_SMAN: {
        float angle = iff_f32(data);
        if (!data->failed) shading->smoothing_angle = angle;
        return;
    }
    case ID_SIDE: {
        uint16_t sides = iff_u16(data);
        if (!data->failed) shading->double_sided = sides == SHADING_SIDE_BOTH ? 1 : 0;
        return;
    }
    case ID_RIMG: {
        uint32_t clip = lwo_vx(data);
        if (!data->failed) shading->reflection_texture = shading_read_clip(reader, clip);
        return;
    }
    case ID_VCOL:
        shading_read_vertex_colors(data, shading);
        return;
    default:
        return;
    }
}

void shading_read_attribute(LwoReader* reader, const IffChunk* sub, int32_t surface) {
    if (!shading_read_is_base(sub->id)) return;
    ShadingWalk walk = shading_read_walk(reader, surface);
    SurfaceShading* shading = &walk.surface->shading;
    Cursor data = sub->data;
    int32_t channel = shading_channel_of_id(sub->id);
    if (channel >= 0) {
        shading_read_channel(&data, shading, channel);
    } else {
        shading_read_other(reader, sub->id, &data, shading);
    }
    // A value the classic walk reads too (COLR, SIDE, SMAN, TRAN) cut short is reported by it as
    // damage that ends the load.
    int classic = sub->id == ID_COLR || sub->id == ID_SIDE || sub->id == ID_SMAN || sub->id == ID_TRAN;
    if (data.failed && !classic) shading_read_damaged(&walk, sub->id);
}

// The header's sub-chunks after the ordinal: CHAN, ENAB, OPAC (type, amount, envelope), NEGA and
// AXIS (the displacement axis).
static void shading_read_header_attribute(IffChunk* sub, TextureLayer* layer) {
    Cursor* data = &sub->data;
    switch (sub->id) {
    case ID_CHAN:
        layer->channel = shading_channel_of_id(iff_u32(data));
        return;
    case ID_ENAB:
        layer->enabled = iff_u16(data) != 0;
        return;
    case ID_OPAC: {
        uint16_t type = iff_u16(data);
        float amount = iff_f32(data);
        if (data->failed) return;
        layer->blend = type;
        layer->opacity = amount;
        return;
    }
    case ID_NEGA:
        layer->negative = iff_u16(data) != 0;
        return;
    case ID_AXIS:
        layer->displacement_axis = iff_u16(data);
        return;
    default:
        return;
    }
}

static void shading_read_header(ShadingWalk* walk, IffChunk* header, TextureLayer* layer) {
    layer->kind =
        header->id == ID_IMAP ? LAYER_IMAGE : (header->id == ID_PROC ? LAYER_PROCEDURAL : LAYER_GRADIENT);
    Cursor* data = &header->data;
    iff_text(data, layer->ordinal);
    IffChunk sub;
    int got = 0;
    while (!data->failed && (got = shading_read_next(data, &sub)) > 0) {
        shading_read_header_attribute(&sub, layer);
        if (sub.data.failed) shading_read_damaged(walk, sub.id);
    }
    if (data->failed || got < 0) shading_read_damaged(walk, header->id);
}

// TMAP: CNTR, SIZE, ROTA (VEC12 and an envelope each), OREF (S0), FALL (type U2, VEC12) and
// CSYS (0 object, 1 world coordinates).
static void shading_read_texture_map(ShadingWalk* walk, Cursor* map, TextureLayer* layer) {
    IffChunk sub;
    int got = 0;
    while ((got = shading_read_next(map, &sub)) > 0) {
        Cursor* data = &sub.data;
        if (sub.id == ID_CNTR) shading_read_vector(data, layer->center);
        if (sub.id == ID_SIZE) shading_read_vector(data, layer->size);
        if (sub.id == ID_ROTA) shading_read_vector(data, layer->rotation);
        if (sub.id == ID_OREF) iff_text(data, layer->reference_object);
        if (sub.id == ID_FALL) {
            uint16_t type = iff_u16(data);
            shading_read_vector(data, layer->falloff);
            if (!data->failed) layer->falloff_type = type;
        }
        if (sub.id == ID_CSYS) layer->world_coordinates = iff_u16(data) == 1;
        if (data->failed) shading_read_damaged(walk, sub.id);
    }
    if (got < 0) shading_read_damaged(walk, ID_TMAP);
}

// The image and, for a sequence clip, its frames.
static void shading_read_layer_image(const LwoReader* reader, uint32_t clip, TextureLayer* layer) {
    layer->clip = clip;
    layer->texture = shading_read_clip(reader, clip);
    const ObjectRecord* object = reader->object;
    if (layer->texture == nullptr || object->sequences == nullptr) return;
    const ShadingSequence* sequence = &object->sequences[clip - 1];
    if (sequence->count <= 0) return;
    layer->sequence = sequence->frames;
    layer->sequence_count = sequence->count;
    layer->sequence_first = sequence->first;
    layer->sequence_loop = sequence->loop;
}

// FUNC: the algorithm's name, then its data. The LWO2 document leaves the data to the
// procedural. LightWave's own procedurals write their panel's controls in order, an integer
// count first where the panel has one (I4: frequencies, or wave sources for Ripples), then F4
// values: "Fractal Noise" as LightWave writes it is 3 (frequencies), 0.5 (contrast), 0.5 (small
// power), the order LWOB kept them in TIP0, TFP0, TFP1. So for the ten procedurals the look
// draws, params holds those values in that order (the count as a float); another procedural's
// data is not decoded (param_count 0).
int shading_read_function_counts_first(int32_t kind) {
    return kind == PROCEDURAL_FRACTAL_NOISE || kind == PROCEDURAL_TURBULENCE || kind == PROCEDURAL_MARBLE ||
           kind == PROCEDURAL_WOOD || kind == PROCEDURAL_RIPPLES || kind == PROCEDURAL_CRUMPLE;
}

static void shading_read_function(Cursor* data, TextureLayer* layer) {
    iff_text(data, layer->procedural);
    if (data->failed) return;
    layer->procedural_kind = shading_procedural_kind(layer->procedural);
    layer->param_count = 0;
    if (layer->procedural_kind != PROCEDURAL_UNKNOWN &&
        shading_read_function_counts_first(layer->procedural_kind) && iff_has(data, 4))
        layer->params[layer->param_count++] = static_cast<float>(static_cast<int32_t>(iff_u32(data)));
    while (layer->procedural_kind != PROCEDURAL_UNKNOWN && layer->param_count < SHADING_PARAM_CAPACITY &&
           iff_has(data, 4))
        layer->params[layer->param_count++] = iff_f32(data);
    cursor_skip(data, iff_left(data));
}

// FKEY: keys of an input and four outputs, the first GRADIENT_KEY_CAPACITY kept.
static void shading_read_gradient_keys(ShadingWalk* walk, Cursor* data, TextureLayer* layer) {
    uint32_t count = iff_left(data) / SHADING_KEY_BYTES;
    if (count > GRADIENT_KEY_CAPACITY) {
        log_message("Warning : %s: surface %s: a gradient has %u keys, the first %d are kept",
                    walk->reader->file->path, walk->surface->name, count, GRADIENT_KEY_CAPACITY);
        count = GRADIENT_KEY_CAPACITY;
    }
    for (uint32_t k = 0; k < count; k++) {
        GradientKey* key = &layer->keys[k];
        key->input = iff_f32(data);
        for (float& output : key->output) output = iff_f32(data);
    }
    layer->key_count = static_cast<int32_t>(count);
    cursor_skip(data, iff_left(data));
}

// IKEY: one U2 interpolation per key, for as many keys as there is room.
static void shading_read_gradient_interpolation(Cursor* data, TextureLayer* layer) {
    for (int32_t k = 0; k < GRADIENT_KEY_CAPACITY && iff_has(data, 2); k++)
        layer->keys[k].interpolation = iff_u16(data);
    cursor_skip(data, iff_left(data));
}

// The sub-chunks of a procedural block (VALU, FUNC) and a gradient block (PNAM ... IKEY).
static void shading_read_pattern_attribute(ShadingWalk* walk, IffChunk* sub, TextureLayer* layer) {
    Cursor* data = &sub->data;
    switch (sub->id) {
    case ID_VALU:
        for (int i = 0; i < 3 && iff_has(data, 4); i++) layer->value[i] = iff_f32(data);
        return;
    case ID_FUNC:
        shading_read_function(data, layer);
        return;
    case ID_PNAM:
        iff_text(data, layer->gradient_name);
        layer->gradient_input = shading_gradient_input(layer->gradient_name);
        return;
    case ID_INAM:
        iff_text(data, layer->gradient_item);
        return;
    case ID_GRST:
        layer->gradient_start = iff_f32(data);
        return;
    case ID_GREN:
        layer->gradient_end = iff_f32(data);
        return;
    case ID_GRPT:
        layer->gradient_repeat = iff_u16(data);
        return;
    case ID_FKEY:
        shading_read_gradient_keys(walk, data, layer);
        return;
    case ID_IKEY:
        shading_read_gradient_interpolation(data, layer);
        return;
    default:
        return;
    }
}

// PROJ numbers planar 0 to UV 5; SurfaceProjection counts from 1.
static int32_t shading_read_projection(uint16_t value) {
    return value <= PROJECTION_UV - 1 ? static_cast<int32_t>(value) + 1 : PROJECTION_NONE;
}

// The sub-chunks of an image block: PROJ, AXIS, IMAG, WRAP, WRPW, WRPH, VMAP, AAST, PIXB, TAMP.
static void shading_read_image_attribute(const LwoReader* reader, IffChunk* sub, TextureLayer* layer) {
    Cursor* data = &sub->data;
    switch (sub->id) {
    case ID_PROJ:
        layer->projection = shading_read_projection(iff_u16(data));
        return;
    case ID_AXIS:
        layer->axis = iff_u16(data);
        return;
    case ID_IMAG: {
        uint32_t clip = lwo_vx(data);
        if (!data->failed) shading_read_layer_image(reader, clip, layer);
        return;
    }
    case ID_WRAP:
        layer->wrap_width = iff_u16(data);
        layer->wrap_height = iff_u16(data);
        return;
    case ID_WRPW:
        layer->wrap_width_count = iff_f32(data);
        return;
    case ID_WRPH:
        layer->wrap_height_count = iff_f32(data);
        return;
    case ID_VMAP:
        iff_text(data, layer->uv_map_name);
        return;
    case ID_AAST:
        layer->antialiasing = iff_u16(data);
        layer->antialias_strength = iff_f32(data);
        return;
    case ID_PIXB:
        layer->pixel_blending = iff_u16(data) != 0;
        return;
    case ID_TAMP:
        layer->amplitude = iff_f32(data);
        return;
    default:
        return;
    }
}

static void shading_read_block_attribute(ShadingWalk* walk, IffChunk* sub, TextureLayer* layer) {
    if (sub->id == ID_IMAP || sub->id == ID_PROC || sub->id == ID_GRAD) {
        shading_read_header(walk, sub, layer);
    } else if (sub->id == ID_TMAP) {
        shading_read_texture_map(walk, &sub->data, layer);
    } else if (layer->kind == LAYER_IMAGE) {
        shading_read_image_attribute(walk->reader, sub, layer);
    } else if (sub->id == ID_AXIS) {
        layer->axis = iff_u16(&sub->data);
    } else {
        shading_read_pattern_attribute(walk, sub, layer);
    }
}

static int shading_read_is_layer_header(uint32_t id) {
    return id == ID_IMAP || id == ID_PROC || id == ID_GRAD;
}

// A block whose header is a shader's (SHDR) or of no kind known: not a texture layer. A shader's
// FUNC name goes to the surface's list of shaders.
static void shading_read_other_block(SurfaceShading* shading, Cursor block, uint32_t header) {
    IffChunk sub;
    while (header == ID_SHDR && shading_read_next(&block, &sub) > 0) {
        if (sub.id != ID_FUNC) continue;
        char name[TEXT_SIZE];
        iff_text(&sub.data, name);
        if (sub.data.failed) return;
        if (shading->shaders[0] != '\0') text_append(shading->shaders, sizeof shading->shaders, "; ");
        text_append(shading->shaders, sizeof shading->shaders, name);
        return;
    }
}

// The ID of a block's first sub-chunk, its header; 0 when it has none.
static uint32_t shading_read_block_header(Cursor block) {
    IffChunk sub;
    return shading_read_next(&block, &sub) > 0 ? sub.id : 0;
}

static void shading_read_block(ShadingWalk* walk, Cursor* block, TextureLayer* layer) {
    shading_layer_defaults(layer);
    layer->channel = CHANNEL_COLOR;
    IffChunk sub;
    int got = 0;
    while ((got = shading_read_next(block, &sub)) > 0) {
        shading_read_block_attribute(walk, &sub, layer);
        if (sub.data.failed) shading_read_damaged(walk, sub.id);
    }
    if (got < 0) shading_read_damaged(walk, ID_BLOK);
}

// The texture layers among the blocks (shader blocks are not).
static int32_t shading_read_count_blocks(Cursor subs) {
    IffChunk sub;
    int32_t count = 0;
    while (shading_read_next(&subs, &sub) > 0)
        count += sub.id == ID_BLOK && shading_read_is_layer_header(shading_read_block_header(sub.data));
    return count;
}

// LightWave evaluates the layers sorted by ordinal, as bytes; a stable insertion sort keeps
// blocks of equal ordinals (a damaged or hand-written file) in file order. The count is bounded
// by SHADING_LAYER_LIMIT.
static void shading_read_sort_layers(TextureLayer* layers, int32_t count) {
    for (int32_t i = 1; i < count; i++) {
        TextureLayer moving = layers[i];
        int32_t j = i;
        for (; j > 0 && strcmp(layers[j - 1].ordinal, moving.ordinal) > 0; j--) layers[j] = layers[j - 1];
        layers[j] = moving;
    }
}

int shading_read_allocate_layers(ShadingWalk* walk, int32_t count) {
    SurfaceShading* shading = &walk->surface->shading;
    shading_release(shading);
    if (count > SHADING_LAYER_LIMIT) {
        log_message("Warning : %s: surface %s has %d texture layers, the first %d are kept",
                    walk->reader->file->path, walk->surface->name, count, SHADING_LAYER_LIMIT);
        count = SHADING_LAYER_LIMIT;
    }
    int failed = 0;
    shading->layers = static_cast<TextureLayer*>(
        object_alloc(static_cast<uint32_t>(count), sizeof(TextureLayer), walk->reader->file->path, &failed));
    return failed ? STATUS_FAILED : STATUS_OK;
}

int shading_read_blocks(LwoReader* reader, Cursor subs, int32_t surface) {
    ShadingWalk walk = shading_read_walk(reader, surface);
    int32_t count = shading_read_count_blocks(subs);
    if (count > 0 && shading_read_allocate_layers(&walk, count) != 0) return STATUS_FAILED;
    SurfaceShading* shading = &walk.surface->shading;
    int32_t capacity = count < SHADING_LAYER_LIMIT ? count : SHADING_LAYER_LIMIT;
    IffChunk sub;
    while (shading_read_next(&subs, &sub) > 0) {
        if (sub.id != ID_BLOK) continue;
        uint32_t header = shading_read_block_header(sub.data);
        if (shading_read_is_layer_header(header)) {
            if (shading->layer_count < capacity)
                shading_read_block(&walk, &sub.data, &shading->layers[shading->layer_count++]);
        } else {
            shading_read_other_block(shading, sub.data, header);
        }
    }
    shading_read_sort_layers(shading->layers, shading->layer_count);
    return STATUS_OK;
}
