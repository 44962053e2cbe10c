#include "object/shading_read.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "object/lwo_ids.h"
#include "object/object_alloc.h"
#include "object/surface.h"
#include "storage/search.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// SIDE 3: front and back.
constexpr uint16_t SHADING_SIDE_BOTH = 3;
// A gradient key (FKEY): its input and four outputs, F4 each.
constexpr uint32_t SHADING_KEY_BYTES = 20;
// ISEQ flags: bit 0 the sequence loops.
constexpr uint8_t SHADING_SEQUENCE_LOOP = 1;
// Frame numbers of more digits than this are not written by LightWave (a damaged count).
constexpr int SHADING_SEQUENCE_DIGITS = 9;

// One surface's walk: what its warnings name, and whether damage was said already.
struct ShadingWalk {
    LwoReader* reader;
    SurfaceRecord* surface;
    int damaged; // 1 once the surface's one warning about damaged shading was logged
};

static ShadingWalk shading_walk(LwoReader* reader, int32_t surface) {
    return ShadingWalk{reader, &reader->object->surfaces[surface], 0};
}

// A sub-chunk of what the classic walk does not check (a value cut short, a nested sub-chunk
// that does not fit): one warning per surface, and the layer keeps what came before it.
static void shading_damaged(ShadingWalk* walk, uint32_t id) {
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

// The next sub-chunk (ID4, U2 size, data, pad byte) of parent, read without a report: 1 with
// sub filled, 0 at parent's end, -1 when the header or data does not fit (parent is then at its
// end).
static int shading_next(Cursor* parent, IffChunk* sub) {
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
static uint32_t shading_envelope(Cursor* data) {
    return iff_left(data) >= 2 ? lwo_vx(data) : 0;
}

static void shading_vector(Cursor* data, float* out) {
    float value[3];
    for (float& v : value) v = iff_f32(data);
    if (!data->failed) memcpy(out, value, sizeof value);
}

// The clip of a block's or a surface's VX, when its image can be drawn; else null.
static TextureRecord* shading_clip(const LwoReader* reader, uint32_t index) {
    const ObjectRecord* object = reader->object;
    if (index == 0 || index > static_cast<uint32_t>(object->texture_count)) return nullptr;
    TextureRecord* clip = &object->textures[index - 1];
    return clip->path[0] != '\0' && texture_is_registered(clip) ? clip : nullptr;
}

static float* shading_channel_value(SurfaceShading* shading, int32_t channel) {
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
        shading_vector(data, color);
        if (!data->failed) memcpy(shading->color, color, sizeof color);
    } else {
        float value = iff_f32(data);
        if (!data->failed) *shading_channel_value(shading, channel) = value;
    }
    uint32_t envelope = shading_envelope(data);
    if (!data->failed) shading->envelopes[channel] = envelope;
}

// VCOL: intensity (FP4), envelope (VX), the map's type (RGB or RGBA, ID4) and name (S0).
static void shading_read_vertex_colors(Cursor* data, SurfaceShading* shading) {
    float intensity = iff_f32(data);
    lwo_vx(data);
    iff_u32(data);
    char name[TEXT_SIZE];
    iff_text(data, name);
    if (data->failed) return;
    shading->vertex_color_intensity = intensity;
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
        if (!data->failed) shading->reflection_texture = shading_clip(reader, clip);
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
    ShadingWalk walk = shading_walk(reader, surface);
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
    if (data.failed && !classic) shading_damaged(&walk, sub->id);
}

// ---- Texture blocks -------------------------------------------------------------------------

// The header's sub-chunks after the ordinal: CHAN, ENAB, OPAC (type, amount, envelope), NEGA and
// AXIS (the displacement axis).
static void shading_header_attribute(IffChunk* sub, TextureLayer* layer) {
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

static void shading_header(ShadingWalk* walk, IffChunk* header, TextureLayer* layer) {
    layer->kind =
        header->id == ID_IMAP ? LAYER_IMAGE : (header->id == ID_PROC ? LAYER_PROCEDURAL : LAYER_GRADIENT);
    Cursor* data = &header->data;
    iff_text(data, layer->ordinal);
    IffChunk sub;
    int got = 0;
    while (!data->failed && (got = shading_next(data, &sub)) > 0) {
        shading_header_attribute(&sub, layer);
        if (sub.data.failed) shading_damaged(walk, sub.id);
    }
    if (data->failed || got < 0) shading_damaged(walk, header->id);
}

// TMAP: CNTR, SIZE, ROTA (VEC12 and an envelope each), OREF (S0), FALL (type U2, VEC12) and
// CSYS (0 object, 1 world coordinates).
static void shading_texture_map(ShadingWalk* walk, Cursor* map, TextureLayer* layer) {
    IffChunk sub;
    int got = 0;
    while ((got = shading_next(map, &sub)) > 0) {
        Cursor* data = &sub.data;
        if (sub.id == ID_CNTR) shading_vector(data, layer->center);
        if (sub.id == ID_SIZE) shading_vector(data, layer->size);
        if (sub.id == ID_ROTA) shading_vector(data, layer->rotation);
        if (sub.id == ID_OREF) iff_text(data, layer->reference_object);
        if (sub.id == ID_FALL) {
            uint16_t type = iff_u16(data);
            shading_vector(data, layer->falloff);
            if (!data->failed) layer->falloff_type = type;
        }
        if (sub.id == ID_CSYS) layer->world_coordinates = iff_u16(data) == 1;
        if (data->failed) shading_damaged(walk, sub.id);
    }
    if (got < 0) shading_damaged(walk, ID_TMAP);
}

// The image and, for a sequence clip, its frames.
static void shading_layer_image(const LwoReader* reader, uint32_t clip, TextureLayer* layer) {
    layer->clip = clip;
    layer->texture = shading_clip(reader, clip);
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
static int shading_function_counts_first(int32_t kind) {
    return kind == PROCEDURAL_FRACTAL_NOISE || kind == PROCEDURAL_TURBULENCE || kind == PROCEDURAL_MARBLE ||
           kind == PROCEDURAL_WOOD || kind == PROCEDURAL_RIPPLES || kind == PROCEDURAL_CRUMPLE;
}

static void shading_function(Cursor* data, TextureLayer* layer) {
    iff_text(data, layer->procedural);
    if (data->failed) return;
    layer->procedural_kind = shading_procedural_kind(layer->procedural);
    layer->param_count = 0;
    if (layer->procedural_kind != PROCEDURAL_UNKNOWN &&
        shading_function_counts_first(layer->procedural_kind) && iff_has(data, 4))
        layer->params[layer->param_count++] = static_cast<float>(static_cast<int32_t>(iff_u32(data)));
    while (layer->procedural_kind != PROCEDURAL_UNKNOWN && layer->param_count < SHADING_PARAM_CAPACITY &&
           iff_has(data, 4))
        layer->params[layer->param_count++] = iff_f32(data);
    cursor_skip(data, iff_left(data));
}

// FKEY: keys of an input and four outputs, the first GRADIENT_KEY_CAPACITY kept.
static void shading_gradient_keys(ShadingWalk* walk, Cursor* data, TextureLayer* layer) {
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
static void shading_gradient_interpolation(Cursor* data, TextureLayer* layer) {
    for (int32_t k = 0; k < GRADIENT_KEY_CAPACITY && iff_has(data, 2); k++)
        layer->keys[k].interpolation = iff_u16(data);
    cursor_skip(data, iff_left(data));
}

// The sub-chunks of a procedural block (VALU, FUNC) and a gradient block (PNAM ... IKEY).
static void shading_pattern_attribute(ShadingWalk* walk, IffChunk* sub, TextureLayer* layer) {
    Cursor* data = &sub->data;
    switch (sub->id) {
    case ID_VALU:
        for (int i = 0; i < 3 && iff_has(data, 4); i++) layer->value[i] = iff_f32(data);
        return;
    case ID_FUNC:
        shading_function(data, layer);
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
        shading_gradient_keys(walk, data, layer);
        return;
    case ID_IKEY:
        shading_gradient_interpolation(data, layer);
        return;
    default:
        return;
    }
}

// PROJ numbers planar 0 to UV 5; SurfaceProjection counts from 1.
static int32_t shading_projection(uint16_t value) {
    return value <= PROJECTION_UV - 1 ? static_cast<int32_t>(value) + 1 : PROJECTION_NONE;
}

// The sub-chunks of an image block: PROJ, AXIS, IMAG, WRAP, WRPW, WRPH, VMAP, AAST, PIXB, TAMP.
static void shading_image_attribute(const LwoReader* reader, IffChunk* sub, TextureLayer* layer) {
    Cursor* data = &sub->data;
    switch (sub->id) {
    case ID_PROJ:
        layer->projection = shading_projection(iff_u16(data));
        return;
    case ID_AXIS:
        layer->axis = iff_u16(data);
        return;
    case ID_IMAG: {
        uint32_t clip = lwo_vx(data);
        if (!data->failed) shading_layer_image(reader, clip, layer);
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

static void shading_block_attribute(ShadingWalk* walk, IffChunk* sub, TextureLayer* layer) {
    if (sub->id == ID_IMAP || sub->id == ID_PROC || sub->id == ID_GRAD) {
        shading_header(walk, sub, layer);
    } else if (sub->id == ID_TMAP) {
        shading_texture_map(walk, &sub->data, layer);
    } else if (layer->kind == LAYER_IMAGE) {
        shading_image_attribute(walk->reader, sub, layer);
    } else if (sub->id == ID_AXIS) {
        layer->axis = iff_u16(&sub->data);
    } else {
        shading_pattern_attribute(walk, sub, layer);
    }
}

static int shading_is_layer_header(uint32_t id) {
    return id == ID_IMAP || id == ID_PROC || id == ID_GRAD;
}

// A block whose header is a shader's (SHDR) or of no kind known: not a texture layer. A shader's
// FUNC name goes to the surface's list of shaders.
static void shading_other_block(SurfaceShading* shading, Cursor block, uint32_t header) {
    IffChunk sub;
    while (header == ID_SHDR && shading_next(&block, &sub) > 0) {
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
static uint32_t shading_block_header(Cursor block) {
    IffChunk sub;
    return shading_next(&block, &sub) > 0 ? sub.id : 0;
}

static void shading_block(ShadingWalk* walk, Cursor* block, TextureLayer* layer) {
    shading_layer_defaults(layer);
    layer->channel = CHANNEL_COLOR;
    IffChunk sub;
    int got = 0;
    while ((got = shading_next(block, &sub)) > 0) {
        shading_block_attribute(walk, &sub, layer);
        if (sub.data.failed) shading_damaged(walk, sub.id);
    }
    if (got < 0) shading_damaged(walk, ID_BLOK);
}

// The texture layers among the blocks (shader blocks are not).
static int32_t shading_count_blocks(Cursor subs) {
    IffChunk sub;
    int32_t count = 0;
    while (shading_next(&subs, &sub) > 0)
        count += sub.id == ID_BLOK && shading_is_layer_header(shading_block_header(sub.data));
    return count;
}

// LightWave evaluates the layers sorted by ordinal, as bytes; a stable insertion sort keeps
// blocks of equal ordinals (a damaged or hand-written file) in file order. The count is bounded
// by SHADING_LAYER_LIMIT.
static void shading_sort_layers(TextureLayer* layers, int32_t count) {
    for (int32_t i = 1; i < count; i++) {
        TextureLayer moving = layers[i];
        int32_t j = i;
        for (; j > 0 && strcmp(layers[j - 1].ordinal, moving.ordinal) > 0; j--) layers[j] = layers[j - 1];
        layers[j] = moving;
    }
}

// The layers block of a surface, count layers (a second SURF chunk of the surface replaces the
// layers of the first). 0; STATUS_FAILED without memory.
static int shading_allocate_layers(ShadingWalk* walk, int32_t count) {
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
    ShadingWalk walk = shading_walk(reader, surface);
    int32_t count = shading_count_blocks(subs);
    if (count > 0 && shading_allocate_layers(&walk, count) != 0) return STATUS_FAILED;
    SurfaceShading* shading = &walk.surface->shading;
    int32_t capacity = count < SHADING_LAYER_LIMIT ? count : SHADING_LAYER_LIMIT;
    IffChunk sub;
    while (shading_next(&subs, &sub) > 0) {
        if (sub.id != ID_BLOK) continue;
        uint32_t header = shading_block_header(sub.data);
        if (shading_is_layer_header(header)) {
            if (shading->layer_count < capacity)
                shading_block(&walk, &sub.data, &shading->layers[shading->layer_count++]);
        } else {
            shading_other_block(shading, sub.data, header);
        }
    }
    shading_sort_layers(shading->layers, shading->layer_count);
    return STATUS_OK;
}

// ---- Clips ----------------------------------------------------------------------------------

// The clips' sequence table, made when the first sequence needs it. 0; STATUS_FAILED.
static int shading_sequences(LwoReader* reader) {
    ObjectRecord* object = reader->object;
    if (object->sequences != nullptr) return STATUS_OK;
    int failed = 0;
    object->sequences = static_cast<ShadingSequence*>(object_alloc(
        static_cast<uint32_t>(object->texture_count), sizeof(ShadingSequence), reader->file->path, &failed));
    return failed ? STATUS_FAILED : STATUS_OK;
}

// XREF: the U4 index of the clip cloned, then the clone's name. The clip shows the image of the
// clip it clones, read before it: a clone of itself, of a clip not read yet or of one without an
// image has none (warned), so no chain of clones can loop.
static int shading_clip_clone(LwoReader* reader, Cursor* data, TextureRecord* record, uint32_t index) {
    ObjectRecord* object = reader->object;
    uint32_t source = iff_u32(data);
    char name[TEXT_SIZE];
    iff_text(data, name);
    if (data->failed || record->path[0] != '\0') return STATUS_OK;
    const TextureRecord* cloned = nullptr;
    if (source != index && source > 0 && source <= static_cast<uint32_t>(object->texture_count))
        cloned = &object->textures[source - 1];
    if (cloned == nullptr || cloned->path[0] == '\0') {
        log_message("Warning : %s: clip %u clones clip %u, which has no image before it; the clip has none",
                    reader->file->path, index, source);
        return STATUS_OK;
    }
    text_copy(record->name, sizeof record->name, cloned->name);
    text_copy(record->path, sizeof record->path, cloned->path);
    // The clone's image is the cloned record's: registering the same path makes it an alias.
    if (texture_is_registered(cloned) && texture_register(record) != 0) return STATUS_OK;
    if (object->sequences == nullptr || object->sequences[source - 1].count == 0) return STATUS_OK;
    object->sequences[index - 1] = object->sequences[source - 1];
    object->sequences[index - 1].shared = 1;
    return STATUS_OK;
}

// What registering an image the classic fields do not show gives.
constexpr int SHADING_IMAGE_MISSING = 1; // not found, or not a picture the player reads

// A lack of memory is no fault of the content: it ends the load, whatever image it was for.
static int shading_hold_out_of_memory(const LogHold* hold) {
    for (int32_t i = 0; i < hold->count && i < LOG_HOLD_LINES; i++)
        if (strncmp(hold->lines[i], "Not enough memory", 17) == 0) return 1;
    return 0;
}

// An image name registered into an empty record as a STIL name is (converted, looked for), with
// what the search and the registry say held back: a sequence's frames and LightWave 5 layers the
// classic fields do not draw are reported by their callers, once. 0; SHADING_IMAGE_MISSING (the
// record left unlinked); STATUS_FAILED (no memory: the registry's lines are sent).
static int shading_register_quiet(LwoReader* reader, TextureRecord* record, const char* image) {
    char name[TEXT_SIZE];
    text_copy(name, sizeof name, image);
    text_copy(record->name, sizeof record->name, name);
    LogHold hold;
    log_hold_begin(&hold);
    surface_clip_convert_name(name);
    int found = search_locate(name, reader->file->path, &SEARCH_IMAGES) >= 0;
    text_copy(record->path, sizeof record->path, name);
    int status = found ? texture_register(record) : STATUS_FAILED;
    int memory = status != 0 && shading_hold_out_of_memory(&hold);
    log_hold_end(&hold, memory);
    if (memory) return STATUS_FAILED;
    return status == 0 ? STATUS_OK : SHADING_IMAGE_MISSING;
}

struct ShadingSequenceHeader {
    int digits;
    int loop;
    int32_t offset;
    int32_t start;
    int32_t end;
    char prefix[TEXT_SIZE];
    char suffix[TEXT_SIZE];
};

// ISEQ: num_digits U1, flags U1, offset I2, reserved U2, start I2, end I2, prefix FNAM0, suffix S0.
// Start and end are the frames the sequence covers; the image a frame shows is numbered the frame
// plus the offset, written with num_digits digits between prefix and suffix.
static void shading_sequence_header(Cursor* data, ShadingSequenceHeader* header) {
    header->digits = cursor_u8(data);
    header->loop = (cursor_u8(data) & SHADING_SEQUENCE_LOOP) != 0;
    header->offset = static_cast<int16_t>(iff_u16(data));
    iff_u16(data);
    header->start = static_cast<int16_t>(iff_u16(data));
    header->end = static_cast<int16_t>(iff_u16(data));
    iff_text(data, header->prefix);
    iff_text(data, header->suffix);
    if (header->digits > SHADING_SEQUENCE_DIGITS) header->digits = SHADING_SEQUENCE_DIGITS;
}

// Registers every frame's image; a missing one shows the frame before it (the first present one
// for those before it). Returns the number of frames missing, or STATUS_FAILED without memory.
static int32_t shading_sequence_frames(LwoReader* reader, const ShadingSequenceHeader* header,
                                       ShadingSequence* sequence, char* first_missing) {
    int32_t missing = 0;
    TextureRecord* shown = nullptr;
    for (int32_t k = 0; k < sequence->count; k++) {
        // Prefix and suffix may fill a text each: the name is cut to a text as any name is.
        char name[3 * TEXT_SIZE];
        int32_t number = header->start + k + header->offset;
        snprintf(name, sizeof name, "%s%0*d%s", header->prefix, header->digits, number, header->suffix);
        int status = shading_register_quiet(reader, &sequence->records[k], name);
        if (status == STATUS_FAILED) return STATUS_FAILED;
        if (status == STATUS_OK) {
            shown = &sequence->records[k];
        } else if (missing++ == 0) {
            text_copy(first_missing, TEXT_SIZE, name);
        }
        sequence->frames[k] = shown;
    }
    for (int32_t k = sequence->count - 1; k >= 0; k--)
        if (sequence->frames[k] == nullptr)
            sequence->frames[k] = k + 1 < sequence->count ? sequence->frames[k + 1] : nullptr;
    return missing;
}

static int32_t shading_sequence_count(LwoReader* reader, const ShadingSequenceHeader* header,
                                      uint32_t index) {
    int32_t count = header->end - header->start + 1;
    if (count > SHADING_SEQUENCE_LIMIT) {
        log_message("Warning : %s: clip %u is a sequence of %d images, the first %d are shown",
                    reader->file->path, index, count, SHADING_SEQUENCE_LIMIT);
        count = SHADING_SEQUENCE_LIMIT;
    }
    if (count <= 0)
        log_message("Warning : %s: clip %u is a sequence from frame %d to %d, which holds none",
                    reader->file->path, index, header->start, header->end);
    return count;
}

static int shading_sequence_allocate(LwoReader* reader, ShadingSequence* sequence, int32_t count) {
    int failed = 0;
    const char* path = reader->file->path;
    sequence->count = count;
    sequence->frames = static_cast<TextureRecord**>(
        object_alloc(static_cast<uint32_t>(count), sizeof(TextureRecord*), path, &failed));
    sequence->records = static_cast<TextureRecord*>(
        object_alloc(static_cast<uint32_t>(count), sizeof(TextureRecord), path, &failed));
    if (!failed) return STATUS_OK;
    shading_sequence_release(sequence);
    return STATUS_FAILED;
}

// The clip record shows the sequence's first image (an alias of its record), as a still would.
static void shading_sequence_finish(LwoReader* reader, ShadingSequence* sequence, TextureRecord* record,
                                    uint32_t index, int32_t missing, const char* first_missing) {
    if (sequence->frames[0] == nullptr) {
        // The name last: a long path may cut the line, never what it says.
        log_message(
            "Warning : %s: clip %u: none of the %d images of its sequence can be used, the clip has none; "
            "the first: %s",
            reader->file->path, index, sequence->count, first_missing);
        shading_sequence_release(sequence);
        return;
    }
    if (missing > 0)
        log_message(
            "Warning : %s: clip %u: %d of the %d images of its sequence are missing, each shows the one "
            "before it; the first: %s",
            reader->file->path, index, missing, sequence->count, first_missing);
    text_copy(record->name, sizeof record->name, sequence->frames[0]->name);
    text_copy(record->path, sizeof record->path, sequence->frames[0]->path);
    texture_register(record);
}

static int shading_clip_sequence(LwoReader* reader, Cursor* data, TextureRecord* record, uint32_t index) {
    ShadingSequenceHeader header = {};
    shading_sequence_header(data, &header);
    if (data->failed || record->path[0] != '\0') return STATUS_OK;
    int32_t count = shading_sequence_count(reader, &header, index);
    if (count <= 0) return STATUS_OK;
    if (shading_sequences(reader) != 0) return STATUS_FAILED;
    ShadingSequence* sequence = &reader->object->sequences[index - 1];
    shading_sequence_release(sequence);
    if (shading_sequence_allocate(reader, sequence, count) != 0) return STATUS_FAILED;
    sequence->first = header.start;
    sequence->loop = header.loop;
    char first_missing[TEXT_SIZE] = "";
    int32_t missing = shading_sequence_frames(reader, &header, sequence, first_missing);
    if (missing < 0) return STATUS_FAILED;
    shading_sequence_finish(reader, sequence, record, index, missing, first_missing);
    return STATUS_OK;
}

int shading_read_clip_attribute(LwoReader* reader, const IffChunk* sub, TextureRecord* record,
                                uint32_t index) {
    Cursor data = sub->data;
    if (sub->id == ID_XREF) return shading_clip_clone(reader, &data, record, index);
    if (sub->id == ID_ISEQ) return shading_clip_sequence(reader, &data, record, index);
    return STATUS_OK;
}

// ---- LWOB -----------------------------------------------------------------------------------

// LWOB levels are U2 shares of 256; GLOS is the highlight's power (16 low ... 1024 very high),
// which LWO2's glossiness g gives as 2^(10 g + 2).
constexpr float SHADING_LWOB_LEVEL_ONE = 256.0f;
constexpr uint16_t SHADING_LWOB_LUMINOUS = 1 << 0;
constexpr uint16_t SHADING_LWOB_COLOR_HIGHLIGHTS = 1 << 3;
constexpr uint16_t SHADING_LWOB_COLOR_FILTER = 1 << 4;
constexpr uint16_t SHADING_LWOB_DOUBLE_SIDED = 1 << 8;
// TFLG: the axis bits, world coordinates, negative image, pixel blending, antialiasing.
constexpr uint16_t SHADING_LWOB_WORLD = 1 << 3;
constexpr uint16_t SHADING_LWOB_NEGATIVE = 1 << 4;
constexpr uint16_t SHADING_LWOB_PIXEL_BLENDING = 1 << 5;
constexpr uint16_t SHADING_LWOB_ANTIALIASING = 1 << 6;
// RFLT 2 (spherical map) and 3 (ray tracing, then the map) reflect the RIMG image.
constexpr uint16_t SHADING_LWOB_REFLECT_MAP = 2;
constexpr uint16_t SHADING_LWOB_REFLECT_RAYS_AND_MAP = 3;
// TWRP as LightWave 5 numbers it: black, clamp, repeat, mirror.
constexpr int32_t SHADING_LWOB_WRAPS[4] = {WRAP_RESET, WRAP_EDGE, WRAP_REPEAT, WRAP_MIRROR};

// LightWave 5 smooths only surfaces whose FLAG says so, up to SMAN or, without one, the
// threshold Modeler gives a new surface: 89.5 degrees.
constexpr uint16_t SHADING_LWOB_SMOOTHING = 1 << 2;
constexpr float SHADING_LWOB_SMOOTHING_ANGLE = 89.5f * 3.14159265f / 180.0f;

struct ShadingLwobRead {
    ShadingWalk walk;
    TextureLayer* layer; // the layer open, or null
    int32_t capacity;
    uint16_t flags;
    int smoothing_angle; // 1 once SMAN was read
    uint16_t reflection_mode;
    char reflection_image[TEXT_SIZE];
};

static int32_t shading_lwob_channel(uint32_t id) {
    const uint32_t IDS[] = {ID_CTEX, ID_DTEX, ID_LTEX, ID_STEX, 0, ID_RTEX, ID_TTEX, 0, ID_BTEX};
    for (int32_t channel = 0; channel < CHANNEL_COUNT; channel++)
        if (IDS[channel] != 0 && IDS[channel] == id) return channel;
    return -1;
}

// The image map names of LightWave 5 and their projections; any other name is a procedural.
static int32_t shading_lwob_projection(const char* type) {
    static const char* const NAMES[] = {"Planar Image Map", "Cylindrical Image Map", "Spherical Image Map",
                                        "Cubic Image Map", "Front Projection Image Map"};
    for (int32_t i = 0; i < 5; i++)
        if (strcmp(type, NAMES[i]) == 0) return PROJECTION_PLANAR + i;
    return PROJECTION_NONE;
}

// A name that names a still image: not empty, not "(none)", not an image sequence.
static int shading_lwob_still(const char* name) {
    return name[0] != '\0' && strcmp(name, "(none)") != 0 && strstr(name, "(sequence)") == nullptr;
}

// The record of an image name into *out: the one the classic reader (or an earlier layer)
// registered for it, else a free one of those the pre-scan made for every image name,
// registered quietly; null when it cannot be used. 0, or STATUS_FAILED without memory.
static int shading_lwob_image(LwoReader* reader, const char* image, TextureRecord** out) {
    ObjectRecord* object = reader->object;
    *out = nullptr;
    if (!shading_lwob_still(image)) return STATUS_OK;
    for (int32_t i = 0; i < object->texture_count; i++) {
        TextureRecord* record = &object->textures[i];
        if (record->path[0] == '\0' || strcmp(record->name, image) != 0) continue;
        if (texture_is_registered(record)) *out = record;
        return STATUS_OK;
    }
    for (int32_t i = 0; i < object->texture_count; i++) {
        TextureRecord* record = &object->textures[i];
        if (record->path[0] != '\0') continue;
        int status = shading_register_quiet(reader, record, image);
        if (status == STATUS_OK) *out = record;
        return status == STATUS_FAILED ? STATUS_FAILED : STATUS_OK;
    }
    return STATUS_OK;
}

static void shading_lwob_open(ShadingLwobRead* read, IffChunk* sub) {
    SurfaceShading* shading = &read->walk.surface->shading;
    read->layer = nullptr;
    if (shading->layer_count >= read->capacity) return;
    TextureLayer* layer = &shading->layers[shading->layer_count++];
    shading_layer_defaults(layer);
    layer->channel = shading_lwob_channel(sub->id);
    char type[TEXT_SIZE];
    iff_text(&sub->data, type);
    layer->projection = shading_lwob_projection(type);
    layer->kind = layer->projection != PROJECTION_NONE ? LAYER_IMAGE : LAYER_PROCEDURAL;
    if (layer->kind == LAYER_PROCEDURAL) {
        text_copy(layer->procedural, sizeof layer->procedural, type);
        layer->procedural_kind = shading_procedural_kind(type);
    }
    // TFLG's bit says whether LightWave 5 blends an image's pixels; a layer without one does not.
    layer->pixel_blending = 0;
    read->layer = layer;
}

static void shading_lwob_flags(TextureLayer* layer, uint16_t flags) {
    for (int32_t axis = 0; axis < 3; axis++)
        if (flags & (1u << axis)) {
            layer->axis = axis;
            break;
        }
    layer->world_coordinates = (flags & SHADING_LWOB_WORLD) != 0;
    layer->negative = (flags & SHADING_LWOB_NEGATIVE) != 0;
    layer->pixel_blending = (flags & SHADING_LWOB_PIXEL_BLENDING) != 0;
    layer->antialiasing = (flags & SHADING_LWOB_ANTIALIASING) != 0;
}

// TCLR: the procedural's colour, bytes r, g, b and a pad byte.
static void shading_lwob_texture_color(Cursor* data, TextureLayer* layer) {
    for (float& c : layer->value) c = static_cast<float>(cursor_u8(data)) / 255.0f;
}

// A procedural's parameters, laid out as the LWO2 FUNC data of the same procedural (see
// shading_function): TIP0, its count, first where the procedural has one, then TFP0..TFP3; a
// procedural without a count has TFP0..TFP3 alone.
static void shading_lwob_parameter(IffChunk* sub, TextureLayer* layer) {
    int counted = shading_function_counts_first(layer->procedural_kind);
    int32_t slot = sub->id == ID_TIP0 ? 0 : static_cast<int32_t>(sub->id - ID_TFP0) + counted;
    float value = sub->id == ID_TIP0 ? static_cast<float>(iff_u16(&sub->data)) : iff_f32(&sub->data);
    if (sub->data.failed || (sub->id == ID_TIP0 && !counted)) return;
    layer->params[slot] = value;
    if (layer->param_count < slot + 1) layer->param_count = slot + 1;
}

static int shading_lwob_is_parameter(uint32_t id) {
    return id == ID_TIP0 || (id >= ID_TFP0 && id <= ID_TFP0 + 3);
}

// The sub-chunks that belong to the layer opened last.
static int shading_lwob_is_texture(uint32_t id) {
    const uint32_t IDS[] = {ID_TFLG, ID_TSIZ, ID_TCTR, ID_TFAL, ID_TVEL, ID_TCLR,
                            ID_TVAL, ID_TAMP, ID_TOPC, ID_TAAS, ID_TWRP, ID_TIMG};
    for (uint32_t known : IDS)
        if (known == id) return 1;
    return shading_lwob_is_parameter(id);
}

static void shading_lwob_texture(IffChunk* sub, TextureLayer* layer) {
    Cursor* data = &sub->data;
    if (shading_lwob_is_parameter(sub->id)) return shading_lwob_parameter(sub, layer);
    if (sub->id == ID_TFLG) shading_lwob_flags(layer, iff_u16(data));
    if (sub->id == ID_TSIZ) shading_vector(data, layer->size);
    if (sub->id == ID_TCTR) shading_vector(data, layer->center);
    if (sub->id == ID_TFAL) shading_vector(data, layer->falloff);
    if (sub->id == ID_TCLR) shading_lwob_texture_color(data, layer);
    if (sub->id == ID_TVAL) layer->value[0] = static_cast<float>(iff_u16(data)) / SHADING_LWOB_LEVEL_ONE;
    if (sub->id == ID_TAMP) layer->amplitude = iff_f32(data);
    if (sub->id == ID_TOPC) layer->opacity = iff_f32(data);
    if (sub->id == ID_TAAS) layer->antialias_strength = iff_f32(data);
    if (sub->id == ID_TWRP) {
        uint16_t width = iff_u16(data);
        uint16_t height = iff_u16(data);
        layer->wrap_width = width < 4 ? SHADING_LWOB_WRAPS[width] : WRAP_REPEAT;
        layer->wrap_height = height < 4 ? SHADING_LWOB_WRAPS[height] : WRAP_REPEAT;
    }
}

static float* shading_lwob_level(SurfaceShading* shading, uint32_t id) {
    const uint32_t LEVELS[] = {ID_LUMI, ID_DIFF, ID_SPEC, ID_REFL, ID_TRAN};
    const uint32_t FLOATS[] = {ID_VLUM, ID_VDIF, ID_VSPC, ID_VRFL, ID_VTRN};
    float* const VALUES[] = {&shading->luminosity, &shading->diffuse, &shading->specular,
                             &shading->reflection, &shading->transparency};
    for (int i = 0; i < 5; i++)
        if (LEVELS[i] == id || FLOATS[i] == id) return VALUES[i];
    return nullptr;
}

static int shading_lwob_is_float_level(uint32_t id) {
    return id == ID_VLUM || id == ID_VDIF || id == ID_VSPC || id == ID_VRFL || id == ID_VTRN;
}

static void shading_lwob_flag_bits(SurfaceShading* shading, uint16_t flags) {
    if (flags & SHADING_LWOB_LUMINOUS) shading->luminosity = 1.0f;
    if (flags & SHADING_LWOB_COLOR_HIGHLIGHTS) shading->color_highlights = 1.0f;
    if (flags & SHADING_LWOB_COLOR_FILTER) shading->color_filter = 1.0f;
    shading->double_sided = (flags & SHADING_LWOB_DOUBLE_SIDED) != 0;
}

// GLOS's power as LWO2's glossiness; a power of 4 or less (none written so) is no glossiness.
static float shading_lwob_glossiness(uint16_t power) {
    return power > 4 ? (std::log2(static_cast<float>(power)) - 2.0f) / 10.0f : 0.0f;
}

static void shading_lwob_base(ShadingLwobRead* read, IffChunk* sub) {
    SurfaceShading* shading = &read->walk.surface->shading;
    Cursor* data = &sub->data;
    float* level = shading_lwob_level(shading, sub->id);
    if (level != nullptr) {
        float value = shading_lwob_is_float_level(sub->id)
                          ? iff_f32(data)
                          : static_cast<float>(iff_u16(data)) / SHADING_LWOB_LEVEL_ONE;
        if (!data->failed) *level = value;
        return;
    }
    if (sub->id == ID_COLR)
        for (float& c : shading->color) c = static_cast<float>(cursor_u8(data)) / 255.0f;
    if (sub->id == ID_FLAG) {
        read->flags = iff_u16(data);
        shading_lwob_flag_bits(shading, read->flags);
    }
    if (sub->id == ID_GLOS) shading->glossiness = shading_lwob_glossiness(iff_u16(data));
    if (sub->id == ID_SMAN) {
        shading->smoothing_angle = iff_f32(data);
        read->smoothing_angle = 1;
    }
    if (sub->id == ID_RFLT) read->reflection_mode = iff_u16(data);
    if (sub->id == ID_RIMG) iff_text(data, read->reflection_image);
}

static int32_t shading_lwob_count_layers(Cursor subs) {
    IffChunk sub;
    int32_t count = 0;
    while (shading_next(&subs, &sub) > 0) count += shading_lwob_channel(sub.id) >= 0;
    return count;
}

// One sub-chunk of an LWOB surface: a layer's opening, a value of the layer open, or a value of
// the surface. 0, or STATUS_FAILED without memory.
static int shading_lwob_sub(ShadingLwobRead* read, IffChunk* sub) {
    if (shading_lwob_channel(sub->id) >= 0) {
        shading_lwob_open(read, sub);
        return STATUS_OK;
    }
    if (!shading_lwob_is_texture(sub->id)) {
        shading_lwob_base(read, sub);
        return STATUS_OK;
    }
    TextureLayer* layer = read->layer;
    if (layer == nullptr) return STATUS_OK;
    if (sub->id != ID_TIMG) {
        shading_lwob_texture(sub, layer);
        return STATUS_OK;
    }
    char image[TEXT_SIZE];
    iff_text(&sub->data, image);
    if (sub->data.failed || layer->kind != LAYER_IMAGE) return STATUS_OK;
    return shading_lwob_image(read->walk.reader, image, &layer->texture);
}

int shading_read_lwob_surface(LwoReader* reader, Cursor subs, int32_t surface) {
    ShadingLwobRead read = {};
    read.walk = shading_walk(reader, surface);
    int32_t count = shading_lwob_count_layers(subs);
    if (count > 0 && shading_allocate_layers(&read.walk, count) != 0) return STATUS_FAILED;
    read.capacity = count < SHADING_LAYER_LIMIT ? count : SHADING_LAYER_LIMIT;
    IffChunk sub;
    int got = 0;
    while ((got = shading_next(&subs, &sub)) > 0) {
        if (shading_lwob_sub(&read, &sub) != 0) return STATUS_FAILED;
        if (sub.data.failed) shading_damaged(&read.walk, sub.id);
    }
    if (got < 0) shading_damaged(&read.walk, ID_SURF);
    SurfaceShading* shading = &read.walk.surface->shading;
    if (!(read.flags & SHADING_LWOB_SMOOTHING)) shading->smoothing_angle = 0.0f;
    if ((read.flags & SHADING_LWOB_SMOOTHING) && !read.smoothing_angle)
        shading->smoothing_angle = SHADING_LWOB_SMOOTHING_ANGLE;
    if (read.reflection_mode != SHADING_LWOB_REFLECT_MAP &&
        read.reflection_mode != SHADING_LWOB_REFLECT_RAYS_AND_MAP)
        return STATUS_OK;
    return shading_lwob_image(reader, read.reflection_image, &shading->reflection_texture);
}
