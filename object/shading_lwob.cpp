#include "object/shading_lwob.h"

#include "core/text.h"
#include "image/texture.h"
#include "object/lwo_ids.h"
#include "object/shading_clip.h"
#include "object/shading_read.h"

#include <cmath>
#include <cstring>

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
        int status = shading_clip_register_quiet(reader, record, image);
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
// shading_read_function): TIP0, its count, first where the procedural has one, then TFP0..TFP3; a
// procedural without a count has TFP0..TFP3 alone.
static void shading_lwob_parameter(IffChunk* sub, TextureLayer* layer) {
    int counted = shading_read_function_counts_first(layer->procedural_kind);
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
    if (sub->id == ID_TSIZ) shading_read_vector(data, layer->size);
    if (sub->id == ID_TCTR) shading_read_vector(data, layer->center);
    if (sub->id == ID_TFAL) shading_read_vector(data, layer->falloff);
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
    while (shading_read_next(&subs, &sub) > 0) count += shading_lwob_channel(sub.id) >= 0;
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

int shading_lwob_surface(LwoReader* reader, Cursor subs, int32_t surface) {
    ShadingLwobRead read = {};
    read.walk = shading_read_walk(reader, surface);
    int32_t count = shading_lwob_count_layers(subs);
    if (count > 0 && shading_read_allocate_layers(&read.walk, count) != 0) return STATUS_FAILED;
    read.capacity = count < SHADING_LAYER_LIMIT ? count : SHADING_LAYER_LIMIT;
    IffChunk sub;
    int got = 0;
    while ((got = shading_read_next(&subs, &sub)) > 0) {
        if (shading_lwob_sub(&read, &sub) != 0) return STATUS_FAILED;
        if (sub.data.failed) shading_read_damaged(&read.walk, sub.id);
    }
    if (got < 0) shading_read_damaged(&read.walk, ID_SURF);
    SurfaceShading* shading = &read.walk.surface->shading;
    if (!(read.flags & SHADING_LWOB_SMOOTHING)) shading->smoothing_angle = 0.0f;
    if ((read.flags & SHADING_LWOB_SMOOTHING) && !read.smoothing_angle)
        shading->smoothing_angle = SHADING_LWOB_SMOOTHING_ANGLE;
    if (read.reflection_mode != SHADING_LWOB_REFLECT_MAP &&
        read.reflection_mode != SHADING_LWOB_REFLECT_RAYS_AND_MAP)
        return STATUS_OK;
    return shading_lwob_image(reader, read.reflection_image, &shading->reflection_texture);
}
