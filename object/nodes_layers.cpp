#include "object/nodes_layers.h"

#include "image/texture.h"
#include "object/lwo3.h"
#include "object/lwo_ids.h"

#include <cstring>

// The first data sub-chunk of a form (a FORM whose data stands in a sub-chunk named by four
// spaces) into out (data null for none). 0, or STATUS_FAILED (damaged, reported).
static int nodes_layers_form_data(LwoReader* reader, Cursor form, Cursor* out) {
    *out = {};
    while (iff_left(&form) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, &form, &child) != 0) return STATUS_FAILED;
        if (child.sub.id == ID_DATA) {
            *out = child.sub.data;
            return 0;
        }
    }
    return 0;
}

// The three F4 of an Image node's position, scale or rotation form: the data of its VPVL form,
// wherever it nests. *found is set once they are read.
static int nodes_layers_vector_data(LwoReader* reader, Cursor form, int depth, float* out, int* found) {
    while (iff_left(&form) > 0 && !*found) {
        Lwo3Child child;
        if (lwo3_next(reader, &form, &child) != 0) return STATUS_FAILED;
        Cursor data = {};
        if (lwo3_is_form(&child, ID_VPVL)) {
            if (nodes_layers_form_data(reader, child.sub.data, &data) != 0) return STATUS_FAILED;
            *found = iff_has(&data, 12);
            for (int i = 0; *found && i < 3; i++) out[i] = iff_f32(&data);
        } else if (child.sub.id == ID_FORM && depth < NODES_FORM_DEPTH &&
                   nodes_layers_vector_data(reader, child.sub.data, depth + 1, out, found) != 0) {
            return STATUS_FAILED;
        }
    }
    return 0;
}

static void nodes_layers_vector(Cursor* data, float* out) {
    if (!iff_has(data, 12)) return;
    for (int i = 0; i < 3; i++) out[i] = iff_f32(data);
}

// The values in data of a form of a block (OPAC; TMAP's CNTR, SIZE, ROTA, FALL; WRPW, WRPH) or
// of an Image node's image (STIL).
static void nodes_layers_values(uint32_t type, Cursor* data, NodesLayerRead* read) {
    TextureLayer* layer = &read->layer;
    if (type == ID_OPAC) {
        layer->blend = iff_u16(data);
        layer->opacity = iff_f32(data);
    }
    if (type == ID_CNTR) nodes_layers_vector(data, layer->center);
    if (type == ID_SIZE) nodes_layers_vector(data, layer->size);
    if (type == ID_ROTA) nodes_layers_vector(data, layer->rotation);
    if (type == ID_FALL) {
        layer->falloff_type = iff_u16(data);
        nodes_layers_vector(data, layer->falloff);
    }
    if (type == ID_WRPW) layer->wrap_width_count = iff_f32(data);
    if (type == ID_WRPH) layer->wrap_height_count = iff_f32(data);
    if (type == ID_STIL) iff_text(data, read->image);
}

// A form that holds values rather than sub-chunks to search: *known is set for those. 0, or
// STATUS_FAILED (damaged, reported).
static int nodes_layers_value_form(LwoReader* reader, const Lwo3Child* child, NodesLayerRead* read,
                                   int* known) {
    TextureLayer* layer = &read->layer;
    uint32_t type = child->type;
    float* vector = type == ID_IPOS   ? layer->center
                    : type == ID_ISCL ? layer->size
                    : type == ID_IROT ? layer->rotation
                                      : nullptr;
    int found = 0;
    *known = 1;
    if (vector != nullptr) return nodes_layers_vector_data(reader, child->sub.data, 0, vector, &found);
    static const uint32_t TYPES[] = {ID_OPAC, ID_CNTR, ID_SIZE, ID_ROTA, ID_FALL, ID_WRPW, ID_WRPH, ID_STIL};
    *known = 0;
    for (uint32_t t : TYPES) *known |= t == type;
    Cursor data = {};
    if (!*known) return 0;
    if (nodes_layers_form_data(reader, child->sub.data, &data) != 0) return STATUS_FAILED;
    if (data.data != nullptr) nodes_layers_values(type, &data, read);
    return 0;
}

// An Image node's own plain sub-chunks, which hold LWO2's numbers in U4: 1 when it is one.
static int nodes_layers_image_chunk(const Lwo3Child* child, TextureLayer* layer) {
    Cursor data = child->sub.data;
    uint32_t id = child->sub.id;
    if (id == ID_IUVI) iff_text(&data, layer->uv_map_name);
    if (id == ID_IAXS) layer->axis = static_cast<int32_t>(iff_u32(&data));
    if (id == ID_IUTL) layer->wrap_width = static_cast<int32_t>(iff_u32(&data));
    if (id == ID_IVTL) layer->wrap_height = static_cast<int32_t>(iff_u32(&data));
    if (id == ID_IPIX) layer->pixel_blending = static_cast<int32_t>(iff_u32(&data));
    return id == ID_IUVI || id == ID_IAXS || id == ID_IUTL || id == ID_IVTL || id == ID_IPIX;
}

// A plain sub-chunk of a block (its header's, its placement's and its image's), as LWO2 numbers
// its values; an Image node's data holds the image's ones too.
static void nodes_layers_chunk(const Lwo3Child* child, NodesLayerRead* read) {
    TextureLayer* layer = &read->layer;
    if (nodes_layers_image_chunk(child, layer)) return;
    Cursor data = child->sub.data;
    uint32_t id = child->sub.id;
    if (id == ID_CHAN) read->header_channel = shading_channel_of_id(iff_u32(&data));
    if (id == ID_ENAB) layer->enabled = iff_u16(&data);
    if (id == ID_NEGA) layer->negative = iff_u16(&data);
    if (id == ID_OREF) iff_text(&data, layer->reference_object);
    if (id == ID_CSYS) layer->world_coordinates = iff_u16(&data);
    if (id == ID_PROJ) {
        layer->projection = iff_u16(&data) + 1;
        read->has_projection = 1;
    }
    if (id == ID_AXIS) layer->axis = iff_u16(&data);
    if (id == ID_IMAG) read->clip = lwo_vx(&data);
    if (id == ID_WRAP) {
        layer->wrap_width = iff_u16(&data);
        layer->wrap_height = iff_u16(&data);
    }
    if (id == ID_VMAP) iff_text(&data, layer->uv_map_name);
    if (id == ID_AAST) {
        layer->antialiasing = iff_u16(&data);
        layer->antialias_strength = iff_f32(&data);
    }
    if (id == ID_PIXB) layer->pixel_blending = iff_u16(&data);
}

int nodes_layers_form(LwoReader* reader, Cursor form, int depth, NodesLayerRead* read) {
    while (iff_left(&form) > 0) {
        Lwo3Child child;
        if (lwo3_next(reader, &form, &child) != 0) return STATUS_FAILED;
        if (child.sub.id != ID_FORM) {
            nodes_layers_chunk(&child, read);
            continue;
        }
        if (child.type == ID_IMAP) read->image_block = 1;
        int known = 0;
        if (nodes_layers_value_form(reader, &child, read, &known) != 0) return STATUS_FAILED;
        if (known || depth >= NODES_FORM_DEPTH) continue;
        if (nodes_layers_form(reader, child.sub.data, depth + 1, read) != 0) return STATUS_FAILED;
    }
    return 0;
}

// The clip an index or an image name (as the object's CLIP names it) selects, when its image can
// be used; null otherwise (the layer is drawn without an image).
static TextureRecord* nodes_layers_clip(const ObjectRecord* object, uint32_t index, const char* name) {
    TextureRecord* clip = nullptr;
    if (index > 0 && index <= static_cast<uint32_t>(object->texture_count))
        clip = &object->textures[index - 1];
    for (int32_t i = 0; clip == nullptr && name[0] != '\0' && i < object->texture_count; i++)
        if (strcmp(object->textures[i].name, name) == 0) clip = &object->textures[i];
    if (clip == nullptr || clip->path[0] == '\0' || !texture_is_registered(clip)) return nullptr;
    return clip;
}

void nodes_layers_begin(NodesLayerRead* read, int32_t channel) {
    *read = {};
    shading_layer_defaults(&read->layer);
    read->layer.kind = LAYER_IMAGE;
    read->layer.channel = channel;
    read->header_channel = -1;
}

void nodes_layers_finish(const ObjectRecord* object, NodesLayerRead* read) {
    TextureLayer* layer = &read->layer;
    if (!read->has_projection)
        layer->projection = layer->uv_map_name[0] != '\0' ? PROJECTION_UV : PROJECTION_PLANAR;
    layer->texture = nodes_layers_clip(object, read->clip, read->image);
}

int nodes_layers_block(LwoReader* reader, Cursor* block, int32_t channel, NodesLayerRead* read, int* usable) {
    nodes_layers_begin(read, channel);
    if (nodes_layers_form(reader, *block, 0, read) != 0) return STATUS_FAILED;
    if (channel < 0) read->layer.channel = read->header_channel;
    nodes_layers_finish(reader->object, read);
    *usable = read->image_block && read->layer.channel >= 0 && read->layer.channel < CHANNEL_COUNT;
    return 0;
}

int nodes_layers_block_read(LwoReader* reader, Cursor* block, int32_t channel, int32_t surface) {
    NodesLayerRead read;
    int usable = 0;
    if (nodes_layers_block(reader, block, channel, &read, &usable) != 0) return STATUS_FAILED;
    return usable ? shading_layer_append(&reader->object->surfaces[surface].shading, &read.layer) : 0;
}
