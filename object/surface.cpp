#include "object/surface.h"

#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "object/lwo_ids.h"
#include "object/shading_clip.h"
#include "object/shading_read.h"
#include "storage/file.h"
#include "storage/missing.h"
#include "storage/path.h"
#include "storage/search.h"

#include <cstdio>
#include <cstring>

// SIDE 3: front and back.
constexpr uint16_t SIDE_BOTH = 3;

int32_t surface_find(const ObjectRecord* object, const char* name) {
    for (int32_t i = 0; i < object->surface_count; i++) {
        if (strcmp(object->surfaces[i].name, name) == 0) return i;
    }
    return -1;
}

// An empty source name (the usual case) is NUL bytes, all stepped over; one that is not empty
// is read and ignored, so its characters are not taken for the first sub-chunk.
static void surface_skip_source(Cursor* chunk) {
    const uint8_t* here = cursor_here(chunk);
    if (here != nullptr && *here != 0) {
        char source[TEXT_SIZE];
        iff_text(chunk, source);
        return;
    }
    while ((here = cursor_here(chunk)) != nullptr && *here == 0) cursor_skip(chunk, 1);
}

uint8_t surface_color_byte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value > 1.0f) return 255;
    return static_cast<uint8_t>(value * 255.0f);
}

int surface_attribute_read(LwoReader* reader, IffChunk* sub, int32_t index) {
    ObjectRecord* object = reader->object;
    SurfaceRecord* surface = &object->surfaces[index];
    Cursor* data = &sub->data;
    shading_read_attribute(reader, sub, index);
    switch (sub->id) {
    case ID_COLR:
        for (int i = 0; i < 3; i++) surface->color[i] = surface_color_byte(iff_f32(data));
        return 0;
    case ID_SIDE:
        surface->double_sided = iff_u16(data) == SIDE_BOTH ? 1 : 0;
        return 0;
    case ID_SMAN:
        // Any angle but +0.0 smooths, so the bits are tested rather than the value.
        if (iff_u32(data) != 0) {
            surface->smooth = 1;
            object->needs_normals = 1;
        }
        return 0;
    case ID_TRAN:
        if (iff_f32(data) > 0.0f) surface->transparent = 1;
        return 0;
    case ID_BLOK:
        return surface_block_read(reader, data, index);
    default:
        return 0;
    }
}

int surface_read(LwoReader* reader) {
    Cursor* chunk = &reader->chunk.data;
    char name[TEXT_SIZE];
    iff_text(chunk, name);
    surface_skip_source(chunk);
    int32_t index = surface_find(reader->object, name);
    if (index < 0 || chunk->failed) {
        cursor_skip(chunk, iff_left(chunk));
        return 0;
    }
    Cursor subs = *chunk;
    while (iff_left(chunk) > 0) {
        IffChunk sub;
        if (lwo_sub_begin(reader, chunk, IFF_SIZE_U2, &sub) != 0) return STATUS_FAILED;
        int status = surface_attribute_read(reader, &sub, index);
        if (status != 0) return status;
        if (lwo_sub_end(reader, chunk, &sub) != 0) return STATUS_FAILED;
    }
    return shading_read_blocks(reader, subs, index);
}

// Position of the last occurrence of the four bytes of id at which `after` more bytes still
// fit, searching back from the end as the format's own readers do; -1 when there is none.
static int64_t block_find(const Cursor* data, uint32_t id, uint32_t after) {
    if (data->size < 4 + after) return -1;
    const uint8_t name[4] = {static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(id >> 16),
                             static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
    for (int64_t at = static_cast<int64_t>(data->size) - 4 - after; at >= 0; at--) {
        if (memcmp(data->data + at, name, 4) == 0) return at;
    }
    return -1;
}

// The three F4 after an ID4 and its U2 size inside a TMAP; unchanged when there is none.
static void block_vector(const Cursor* texture_map, uint32_t id, float* out) {
    int64_t at = block_find(texture_map, id, 2 + 12);
    if (at < 0) return;
    Cursor values;
    cursor_init(&values, texture_map->data + at + 6, 12);
    for (int i = 0; i < 3; i++) out[i] = iff_f32(&values);
}

// The header names the block's channel: a REFL anywhere in it makes the surface reflective.
static void block_header(ObjectRecord* object, SurfaceRecord* surface, const Cursor* header) {
    if (block_find(header, ID_REFL, 0) < 0) return;
    surface->reflective = 1;
    object->needs_normals = 1;
}

static int block_image(LwoReader* reader, Cursor* sub, SurfaceRecord* surface, int32_t projection) {
    ObjectRecord* object = reader->object;
    uint32_t index = lwo_vx(sub);
    if (sub->failed || index == 0 || index > static_cast<uint32_t>(object->texture_count)) return 0;
    TextureRecord* clip = &object->textures[index - 1];
    if (reader->request.forgiving && (clip->path[0] == '\0' || !texture_is_registered(clip))) {
        // An image that could not be used has been reported with its clip; one that never had a
        // name is reported here. Either way the surface is drawn without it.
        if (clip->path[0] == '\0')
            log_message("Warning : %s: a surface names clip %u, which has no image; it is drawn without one",
                        reader->file->path, index);
        else if (surface->left_out_count < SURFACE_LEFT_OUT_CAPACITY)
            surface->left_out[surface->left_out_count++] = clip;
        return 0;
    }
    if (clip->path[0] == '\0') {
        log_message("Error : %s has a problem with 1 texture !", reader->file->path);
        return STATUS_BAD_TEXTURE;
    }
    if (surface->reflective && surface->texture != nullptr) {
        surface->reflection_texture = clip;
    } else {
        surface->texture = clip;
        surface->projection = projection;
    }
    if (surface->reflection_texture != nullptr) object->needs_normals = 1;
    surface->textured = 1;
    return 0;
}

int surface_block_attribute(LwoReader* reader, IffChunk* sub, int32_t index, int32_t* projection) {
    ObjectRecord* object = reader->object;
    SurfaceRecord* surface = &object->surfaces[index];
    Cursor* data = &sub->data;
    switch (sub->id) {
    case ID_IMAP:
        block_header(object, surface, data);
        return 0;
    case ID_PROJ:
        *projection = iff_u16(data) + 1;
        return 0;
    case ID_AXIS:
        surface->axis = iff_u16(data);
        return 0;
    case ID_IMAG:
        return block_image(reader, data, surface, *projection);
    case ID_TMAP:
        block_vector(data, ID_SIZE, surface->texture_size);
        block_vector(data, ID_CNTR, surface->texture_center);
        return 0;
    case ID_VMAP:
        iff_text(data, surface->uv_map_name);
        return 0;
    default:
        return 0;
    }
}

int surface_block_read(LwoReader* reader, Cursor* block, int32_t surface) {
    int32_t projection = PROJECTION_NONE;
    while (iff_left(block) > 0) {
        IffChunk sub;
        if (lwo_sub_begin(reader, block, IFF_SIZE_U2, &sub) != 0) return STATUS_FAILED;
        int status = surface_block_attribute(reader, &sub, surface, &projection);
        if (status != 0) return status;
        if (lwo_sub_end(reader, block, &sub) != 0) return STATUS_FAILED;
    }
    return 0;
}

void surface_clip_convert_name(char* name) {
    path_from_lightwave(name);
}

// The image is left out, with one warning that says why, when it cannot be used: its surfaces
// are drawn without it (block_image sees the clip unregistered).
static int clip_register_forgiving(LwoReader* reader, TextureRecord* record, const char* name) {
    LogHold hold;
    log_hold_begin(&hold);
    int status = texture_register(record);
    log_hold_end(&hold, status == 0);
    if (status == 0) return 0;
    // A picture found nowhere joins the scene load's list of missing files.
    char probe[TEXT_SIZE];
    text_copy(probe, sizeof probe, name);
    if (file_find(probe) != 0 && missing_add(MISSING_IMAGE, name, reader->file->path)) return 0;
    // Every layer of the object that is loaded reads its clips again: one warning for them all.
    char what[2 * TEXT_SIZE];
    snprintf(what, sizeof what, "%s|%s", reader->file->path, name);
    if (!search_once(what)) return 0;
    const char* reason = log_hold_reason(&hold);
    log_message("Warning : %s: the image %s is left out (drawn without it): %s", reader->file->path, name,
                reason[0] != '\0' ? reason : "it is not a picture the player reads");
    return 0;
}

int surface_clip_register_name(LwoReader* reader, TextureRecord* record, char* name) {
    text_copy(record->name, sizeof record->name, name);
    surface_clip_convert_name(name);
    // Images are often named by paths of the machine that made the object.
    search_locate(name, reader->file->path, &SEARCH_IMAGES);
    text_copy(record->path, sizeof record->path, name);
    if (reader->request.forgiving) return clip_register_forgiving(reader, record, name);
    if (texture_register(record) != 0) {
        // The registry refuses a file of no kind it reads without a word; say so, since the file
        // was found.
        if (record->image_kind == IMAGE_UNKNOWN) {
            log_message("Error : %s is not a TGA, JPEG, PNG, BMP, GIF, PSD, IFF ILBM or PBM image !", name);
        }
        log_message("Error : %s cannot use the image %s !", reader->file->path, name);
        return STATUS_BAD_TEXTURE;
    }
    return 0;
}

int surface_clip_still_read(LwoReader* reader, Cursor* sub, TextureRecord* record, uint32_t index) {
    char name[TEXT_SIZE];
    iff_text(sub, name);
    if (sub->failed) return 0; // reported as damaged by the caller
    // A clip keeps its first image: the record is linked into the registry already.
    if (record->path[0] != '\0') {
        log_message("Warning : %s gives clip %u a second image (%s), which is ignored", reader->file->path,
                    index, name);
        return 0;
    }
    return surface_clip_register_name(reader, record, name);
}

int surface_clip_read(LwoReader* reader) {
    Cursor* chunk = &reader->chunk.data;
    ObjectRecord* object = reader->object;
    uint32_t index = iff_u32(chunk);
    if (index == 0 || index > static_cast<uint32_t>(object->texture_count)) {
        cursor_skip(chunk, iff_left(chunk));
        return 0;
    }
    TextureRecord* record = &object->textures[index - 1];
    while (iff_left(chunk) > 0) {
        IffChunk sub;
        if (lwo_sub_begin(reader, chunk, IFF_SIZE_U2, &sub) != 0) return STATUS_FAILED;
        int status = sub.id == ID_STIL ? surface_clip_still_read(reader, &sub.data, record, index)
                                       : shading_clip_attribute(reader, &sub, record, index);
        if (status != 0) return status;
        if (lwo_sub_end(reader, chunk, &sub) != 0) return STATUS_FAILED;
    }
    return 0;
}
