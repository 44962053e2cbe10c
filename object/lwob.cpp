#include "object/lwob.h"

#include "core/log.h"
#include "core/text.h"
#include "object/lwo_ids.h"
#include "object/shading_lwob.h"
#include "object/surface.h"

#include <cstring>

// DIFF, TRAN and the other levels are U2 shares of 256 (100 %).
constexpr float LWOB_LEVEL_ONE = 256.0f;
// FLAG bits of a surface.
constexpr uint16_t LWOB_FLAG_SMOOTHING = 1 << 2;
constexpr uint16_t LWOB_FLAG_DOUBLE_SIDED = 1 << 8;
// TFLG bits: the axis of a planar, cylindrical or spherical map.
constexpr uint16_t LWOB_TEXTURE_AXES[3] = {1 << 0, 1 << 1, 1 << 2};
// RFLT 2 (spherical map) and 3 (ray tracing, then the map) reflect the RIMG image.
constexpr uint16_t LWOB_REFLECT_MAP = 2;
constexpr uint16_t LWOB_REFLECT_RAYS_AND_MAP = 3;
constexpr char LWOB_PLANAR[] = "Planar Image Map";
// LightWave writes this as the name of a texture without image, and marks image sequences with
// this suffix; neither is a still image.
constexpr char LWOB_NO_IMAGE[] = "(none)";
constexpr char LWOB_SEQUENCE[] = "(sequence)";

// One texture layer of a surface, from its CTEX (or other channel) line to the next layer or the
// end of the SURF chunk.
struct LwobLayer {
    uint32_t channel; // CTEX, DTEX, ...; 0 while no layer is open
    char type[TEXT_SIZE];
    uint16_t flags;
    float size[3];
    float center[3];
    char image[TEXT_SIZE];
};

// What one SURF chunk holds beyond the record's own fields until the chunk has been read.
struct LwobSurfaceRead {
    int32_t index;
    LwobLayer texture;
    int colour_image; // 1 once a colour image map is drawn: later colour layers are not
    float diffuse;    // DIFF or VDIF; 1 (the colour as it stands) when the chunk has neither
    uint16_t reflection_mode;
    char reflection_image[TEXT_SIZE];
    char not_drawn[TEXT_SIZE]; // "; "-separated, for the surface's one warning
};

static int lwob_not_lwob(const LwoReader* reader) {
    log_message("Error : %s is not a LWOB file (LightWave 5) !", reader->file->path);
    return STATUS_NOT_LWO2;
}

// Steps over the polygon at the cursor: its vertex count, indices and surface number, and the
// detail count that follows a negative surface number. The detail polygons themselves come next
// in the list with the same layout.
static uint32_t lwob_skip_polygon(Cursor* polygons) {
    uint32_t corners = iff_u16(polygons);
    cursor_skip(polygons, 2 * corners);
    int16_t surface = static_cast<int16_t>(iff_u16(polygons));
    if (surface < 0) iff_u16(polygons);
    return corners;
}

// Counts the polygons of the POLS chunk at offset, and the triangles a fan makes of them, so that
// both arrays are allocated once with their final size.
static int lwob_count_polygons(LwoReader* reader, uint32_t offset, uint32_t size) {
    Cursor polygons;
    cursor_init(&polygons, reader->file->data + offset, size);
    int64_t count = 0;
    uint64_t triangles = 0;
    while (iff_left(&polygons) > 0 && !polygons.failed) {
        uint32_t corners = lwob_skip_polygon(&polygons);
        count++;
        triangles += lwo_fan_triangles(corners);
    }
    if (polygons.failed) return lwo_damaged(reader, "the %s chunk ends inside a polygon", ID_POLS);
    // Both are bounded by the chunk's size: a polygon takes at least four bytes.
    reader->object->polygon_count = static_cast<int32_t>(count);
    reader->triangle_capacity = static_cast<int32_t>(triangles);
    // The one POLS chunk the walk reads, as the LWO2 walk keeps its own.
    reader->group_count = 1;
    reader->groups[0] = LwoPolygonGroup{offset, size, ID_FACE, 0, reader->object->polygon_count};
    return 0;
}

// The image names of a SURF chunk (TIMG and RIMG), each of which may need a clip record. A damaged
// chunk stops the count; the walk reports it when it reads the chunk.
static int32_t lwob_count_images(const LwoReader* reader) {
    Cursor chunk = reader->chunk.data;
    char name[TEXT_SIZE];
    iff_text(&chunk, name);
    int32_t images = 0;
    while (cursor_has(&chunk, 6)) {
        uint32_t id = iff_u32(&chunk);
        uint16_t size = iff_u16(&chunk);
        if (id == ID_TIMG || id == ID_RIMG) images++;
        cursor_skip(&chunk, size + size % 2u);
    }
    return images;
}

// Steps over every chunk by its size, counting the image names of the surfaces, finding the
// last POLS chunk and whether there are points.
static int lwob_prescan(LwoReader* reader) {
    ObjectRecord* object = reader->object;
    uint32_t polygon_offset = 0;
    uint32_t polygon_size = 0;
    int found = 0;
    object->texture_count = 0;
    object->polygon_count = 0;
    reader->points_found = 0;
    cursor_seek(&reader->walk, LWO_FIRST_CHUNK);
    while (iff_left(&reader->walk) > 0) {
        if (lwo_chunk_begin(reader) != 0) return STATUS_FAILED;
        if (reader->chunk.id == ID_SURF) object->texture_count += lwob_count_images(reader);
        if (reader->chunk.id == ID_PNTS && reader->chunk.size >= 12) reader->points_found = 1;
        if (reader->chunk.id == ID_POLS) {
            polygon_offset = reader->walk.position;
            polygon_size = reader->chunk.size;
            found = 1;
        }
        lwo_chunk_end(reader);
    }
    cursor_seek(&reader->walk, LWO_FIRST_CHUNK);
    return found ? lwob_count_polygons(reader, polygon_offset, polygon_size) : 0;
}

static int lwob_read_surface_names(LwoReader* reader) {
    ObjectRecord* object = reader->object;
    Cursor names = reader->chunk.data;
    int32_t count = 0;
    char name[TEXT_SIZE];
    for (; iff_left(&names) > 0 && !names.failed; count++) iff_text(&names, name);
    if (names.failed) return lwo_damaged(reader, "a name of the %s chunk has no end", ID_SRFS);
    if (lwo_new_surfaces(reader, count) != 0) return STATUS_FAILED;
    for (int32_t i = 0; i < count; i++) iff_text(&reader->chunk.data, object->surfaces[i].name);
    return 0;
}

// LWOB vertex indices are U2.
static uint32_t lwob_vertex(Cursor* chunk) {
    return iff_u16(chunk);
}

// A fan as for LWO2. Surfaces count from 1 in the file; a surface number of 0 names none, and such
// a polygon is never drawn.
static void lwob_read_polygon(LwoReader* reader, int32_t index) {
    Cursor* chunk = &reader->chunk.data;
    PolygonRecord* polygon = &reader->object->polygons[index];
    polygon->first_triangle = reader->object->triangle_count;
    lwo_add_fan(reader, index, iff_u16(chunk), lwob_vertex);
    int16_t surface = static_cast<int16_t>(iff_u16(chunk));
    if (surface < 0) iff_u16(chunk); // the detail count: the details follow as polygons
    polygon->surface = (surface < 0 ? -static_cast<int32_t>(surface) : surface) - 1;
    polygon->triangle_count = reader->object->triangle_count - polygon->first_triangle;
}

// Only the POLS chunk that the pre-scan counted is read: the polygon table was sized by it.
static int lwob_read_polygons(LwoReader* reader) {
    if (reader->group_count != 1 || reader->walk.position != reader->groups[0].offset) return 0;
    ObjectRecord* object = reader->object;
    object->triangle_count = 0;
    int32_t unnamed = 0;
    for (int32_t j = 0; j < object->polygon_count; j++) {
        lwob_read_polygon(reader, j);
        unnamed += object->polygons[j].surface < 0;
    }
    if (unnamed > 0 && !reader->chunk.data.failed) {
        log_message("Warning : %s names surface 0 (none) for %d of its polygons, which are not drawn",
                    reader->file->path, unnamed);
    }
    return 0;
}

static int32_t lwob_find_surface(const ObjectRecord* object, const char* name) {
    for (int32_t i = 0; i < object->surface_count; i++) {
        if (strcmp(object->surfaces[i].name, name) == 0) return i;
    }
    return -1;
}

// Adds what is not drawn to the surface's list.
static void lwob_not_drawn(LwobSurfaceRead* state, const char* what, const char* detail) {
    if (state->not_drawn[0] != '\0') text_append(state->not_drawn, TEXT_SIZE, "; ");
    text_append(state->not_drawn, TEXT_SIZE, what);
    text_append(state->not_drawn, TEXT_SIZE, detail);
}

static const char* lwob_channel_name(uint32_t channel) {
    switch (channel) {
    case ID_CTEX:
        return " (colour texture)";
    case ID_DTEX:
        return " (diffuse texture)";
    case ID_STEX:
        return " (specular texture)";
    case ID_RTEX:
        return " (reflection texture)";
    case ID_TTEX:
        return " (transparency texture)";
    case ID_LTEX:
        return " (luminosity texture)";
    default:
        return " (bump texture)";
    }
}

// A name that names a still image: not empty, not "(none)", not an image sequence.
static int lwob_still_image(const char* name) {
    return name[0] != '\0' && strcmp(name, LWOB_NO_IMAGE) != 0 && strstr(name, LWOB_SEQUENCE) == nullptr;
}

// The next clip record without an image; the pre-scan made one for every image name.
static TextureRecord* lwob_free_clip(const ObjectRecord* object) {
    for (int32_t i = 0; i < object->texture_count; i++) {
        if (object->textures[i].path[0] == '\0') return &object->textures[i];
    }
    return nullptr;
}

// Hands the image name to the clip path; null when it cannot be used (-18 in *status).
static TextureRecord* lwob_register(LwoReader* reader, const char* image, int* status) {
    TextureRecord* clip = lwob_free_clip(reader->object);
    *status = 0;
    if (clip == nullptr) return nullptr;
    char name[TEXT_SIZE];
    text_copy(name, sizeof name, image);
    *status = surface_clip_register_name(reader, clip, name);
    return *status == 0 ? clip : nullptr;
}

// The axis of the TFLG flags (the first one set), or -1 when none is.
static int32_t lwob_axis(uint16_t flags) {
    for (int32_t axis = 0; axis < 3; axis++) {
        if (flags & LWOB_TEXTURE_AXES[axis]) return axis;
    }
    return -1;
}

// The drawn texture: a planar colour image map, as an LWO2 surface's planar image block.
static int lwob_draw_planar(LwoReader* reader, LwobSurfaceRead* state, const LwobLayer* texture) {
    SurfaceRecord* surface = &reader->object->surfaces[state->index];
    int status = 0;
    TextureRecord* clip = lwob_register(reader, texture->image, &status);
    if (clip == nullptr) return status;
    surface->texture = clip;
    surface->projection = PROJECTION_PLANAR;
    surface->axis = lwob_axis(texture->flags);
    memcpy(surface->texture_size, texture->size, sizeof surface->texture_size);
    memcpy(surface->texture_center, texture->center, sizeof surface->texture_center);
    surface->textured = 1;
    state->colour_image = 1;
    return 0;
}

// What a texture layer is, for the warning: the type name, and for a planar colour map that
// cannot be drawn, why.
static const char* lwob_layer_name(const LwobLayer* texture) {
    if (texture->channel != ID_CTEX || strcmp(texture->type, LWOB_PLANAR) != 0)
        return texture->type[0] != '\0' ? texture->type : "a texture";
    if (strstr(texture->image, LWOB_SEQUENCE) != nullptr) return "Planar Image Map of an image sequence";
    if (!lwob_still_image(texture->image)) return "Planar Image Map without an image";
    if (lwob_axis(texture->flags) < 0) return "Planar Image Map without an axis";
    return "a second Planar Image Map";
}

// Closes the open texture layer: drawn when it is the first planar colour image map of a still
// image with an axis, listed as not drawn otherwise.
static int lwob_finish_texture(LwoReader* reader, LwobSurfaceRead* state) {
    LwobLayer* texture = &state->texture;
    if (texture->channel == 0) return 0;
    int drawable = texture->channel == ID_CTEX && strcmp(texture->type, LWOB_PLANAR) == 0 &&
                   lwob_still_image(texture->image) && lwob_axis(texture->flags) >= 0;
    int status = 0;
    if (drawable && !state->colour_image) {
        status = lwob_draw_planar(reader, state, texture);
    } else {
        lwob_not_drawn(state, lwob_layer_name(texture), lwob_channel_name(texture->channel));
    }
    *texture = LwobLayer{};
    return status;
}

// A spherical reflection map (RFLT 2 or 3 with an RIMG image) makes the surface reflective, as
// an LWO2 reflection block does: beside a colour image it is the reflection layer, alone it is
// the surface's image, drawn as a sphere map. Taken after the whole chunk, so that the colour
// image (whose layers follow RIMG in the file) is known.
static int lwob_finish_reflection(LwoReader* reader, LwobSurfaceRead* state) {
    if (state->reflection_mode != LWOB_REFLECT_MAP && state->reflection_mode != LWOB_REFLECT_RAYS_AND_MAP)
        return 0;
    if (state->reflection_image[0] == '\0' || strcmp(state->reflection_image, LWOB_NO_IMAGE) == 0) return 0;
    if (!lwob_still_image(state->reflection_image)) {
        lwob_not_drawn(state, "a reflection map of an image sequence", "");
        return 0;
    }
    ObjectRecord* object = reader->object;
    SurfaceRecord* surface = &object->surfaces[state->index];
    int status = 0;
    TextureRecord* clip = lwob_register(reader, state->reflection_image, &status);
    if (clip == nullptr) return status;
    surface->reflective = 1;
    object->needs_normals = 1;
    if (surface->texture != nullptr) {
        surface->reflection_texture = clip;
    } else {
        surface->texture = clip;
        surface->projection = PROJECTION_SPHERICAL;
    }
    surface->textured = 1;
    return 0;
}

static void lwob_read_vector(Cursor* sub, float out[3]) {
    for (int i = 0; i < 3; i++) out[i] = iff_f32(sub);
}

// The sub-chunks of a texture layer: they belong to the layer opened last.
static void lwob_texture_attribute(IffChunk* sub, LwobLayer* texture) {
    Cursor* data = &sub->data;
    switch (sub->id) {
    case ID_TFLG:
        texture->flags = iff_u16(data);
        break;
    case ID_TSIZ:
        lwob_read_vector(data, texture->size);
        break;
    case ID_TCTR:
        lwob_read_vector(data, texture->center);
        break;
    case ID_TIMG:
        iff_text(data, texture->image);
        break;
    default:
        break;
    }
}

static int lwob_is_layer(uint32_t id) {
    return id == ID_CTEX || id == ID_DTEX || id == ID_STEX || id == ID_RTEX || id == ID_TTEX ||
           id == ID_LTEX || id == ID_BTEX;
}

static void lwob_smooth(ObjectRecord* object, SurfaceRecord* surface) {
    surface->smooth = 1;
    object->needs_normals = 1;
}

// A texture layer's first sub-chunk (CTEX, DTEX, ...) names its type; it closes the layer before.
static int lwob_open_layer(LwoReader* reader, IffChunk* sub, LwobSurfaceRead* state) {
    int status = lwob_finish_texture(reader, state);
    state->texture.channel = sub->id;
    iff_text(&sub->data, state->texture.type);
    return status;
}

static void lwob_flags(ObjectRecord* object, SurfaceRecord* surface, uint16_t flags) {
    if (flags & LWOB_FLAG_SMOOTHING) lwob_smooth(object, surface);
    surface->double_sided = (flags & LWOB_FLAG_DOUBLE_SIDED) ? 1 : 0;
}

static int lwob_surface_attribute(LwoReader* reader, IffChunk* sub, LwobSurfaceRead* state) {
    ObjectRecord* object = reader->object;
    SurfaceRecord* surface = &object->surfaces[state->index];
    Cursor* data = &sub->data;
    if (lwob_is_layer(sub->id)) return lwob_open_layer(reader, sub, state);
    switch (sub->id) {
    case ID_COLR: // red, green, blue bytes and a pad byte
        for (int i = 0; i < 3; i++) surface->color[i] = cursor_u8(data);
        break;
    case ID_FLAG:
        lwob_flags(object, surface, iff_u16(data));
        break;
    case ID_DIFF:
        state->diffuse = static_cast<float>(iff_u16(data)) / LWOB_LEVEL_ONE;
        break;
    case ID_VDIF: // the same as a float, written after DIFF: it decides
        state->diffuse = iff_f32(data);
        break;
    case ID_TRAN:
        surface->transparent = iff_u16(data) > 0 ? 1 : 0;
        break;
    case ID_VTRN: // the same as a float, written after TRAN: it decides
        surface->transparent = iff_f32(data) > 0.0f ? 1 : 0;
        break;
    case ID_SMAN:
        // LightWave writes the angle only for smoothed surfaces; as in LWO2, any angle but +0.0
        // smooths.
        if (iff_u32(data) != 0) lwob_smooth(object, surface);
        break;
    case ID_RFLT:
        state->reflection_mode = iff_u16(data);
        break;
    case ID_RIMG:
        iff_text(data, state->reflection_image);
        break;
    default:
        if (state->texture.channel != 0) lwob_texture_attribute(sub, &state->texture);
        break;
    }
    return 0;
}

// The end of a SURF chunk: the last texture layer, the reflection map, and one warning for
// everything the surface shows in LightWave that the player does not draw.
// LightWave shades a surface with its colour times its diffuse level; the player's surfaces
// have a colour only, so the level goes into it (a NaN level counts as 0).
static void lwob_apply_diffuse(SurfaceRecord* surface, float diffuse) {
    for (uint8_t& component : surface->color) {
        float value = static_cast<float>(component) * diffuse;
        component = value >= 255.0f ? 255 : (value > 0.0f ? static_cast<uint8_t>(value) : 0);
    }
}

static int lwob_finish_surface(LwoReader* reader, LwobSurfaceRead* state) {
    lwob_apply_diffuse(&reader->object->surfaces[state->index], state->diffuse);
    int status = lwob_finish_texture(reader, state);
    if (status == 0) status = lwob_finish_reflection(reader, state);
    if (status == 0 && state->not_drawn[0] != '\0') {
        log_message("Warning : %s: surface %s: %s not drawn", reader->file->path,
                    reader->object->surfaces[state->index].name, state->not_drawn);
    }
    return status;
}

static int lwob_read_surface(LwoReader* reader) {
    Cursor* chunk = &reader->chunk.data;
    char name[TEXT_SIZE];
    iff_text(chunk, name);
    LwobSurfaceRead state = {};
    state.index = lwob_find_surface(reader->object, name);
    state.diffuse = 1.0f;
    if (state.index < 0 || chunk->failed) {
        cursor_skip(chunk, iff_left(chunk));
        return 0;
    }
    Cursor subs = *chunk;
    while (iff_left(chunk) > 0) {
        IffChunk sub;
        if (lwo_sub_begin(reader, chunk, IFF_SIZE_U2, &sub) != 0) return STATUS_FAILED;
        int status = lwob_surface_attribute(reader, &sub, &state);
        if (status != 0) return status;
        if (lwo_sub_end(reader, chunk, &sub) != 0) return STATUS_FAILED;
    }
    int status = lwob_finish_surface(reader, &state);
    return status == 0 ? shading_lwob_surface(reader, subs, state.index) : status;
}

static int lwob_dispatch(LwoReader* reader) {
    switch (reader->chunk.id) {
    case ID_SRFS:
        return lwob_read_surface_names(reader);
    case ID_PNTS:
        return lwo_read_points(reader);
    case ID_POLS:
        return lwob_read_polygons(reader);
    case ID_SURF:
        return lwob_read_surface(reader);
    default:
        return 0;
    }
}

int lwob_walk(LwoReader* reader) {
    if (reader == nullptr || reader->object == nullptr || reader->file == nullptr)
        return STATUS_MISSING_ARGUMENT;
    const FileBuffer* file = reader->file;
    if (file->data == nullptr && file->size > 0) return STATUS_MISSING_ARGUMENT;
    if (file->size < LWO_FIRST_CHUNK || memcmp(file->data + LWO_CHUNK_HEADER, "LWOB", 4) != 0)
        return lwob_not_lwob(reader);
    reader->form_type = ID_LWOB;
    cursor_init(&reader->walk, file->data, file->size);
    if (lwob_prescan(reader) != 0) return STATUS_FAILED;
    return lwo_walk_chunks(reader, lwo_allocate_geometry, lwob_dispatch);
}
