#include "object/lwo2.h"

#include "core/log.h"
#include "core/text.h"
#include "object/lwo3.h"
#include "object/lwo_ids.h"
#include "object/object_alloc.h"
#include "object/shading_envelope.h"
#include "object/surface.h"
#include "object/vmap.h"

#include <cstring>

// The low 10 bits of a polygon's count word are its vertex count; the upper 6 are flags.
constexpr uint32_t LWO2_VERTEX_COUNT_MASK = 0x03FF;

// The first four bytes of the chunk's data as an ID (a POLS chunk's type, a FORM's type); 0
// when the chunk is shorter.
static uint32_t lwo2_chunk_type(const LwoReader* reader) {
    Cursor peek = reader->chunk.data;
    return iff_has(&peek, 4) ? iff_u32(&peek) : 0;
}

static int lwo2_is_patch_type(uint32_t type) {
    return type == ID_SUBD || type == ID_PTCH;
}

// Counts the polygons of a group's chunk, the triangles a FACE chunk will give and the corners a
// patch chunk holds, without storing anything: every array is then allocated once with its final
// size. Both are bounded by the chunk's size: a polygon takes at least two bytes.
static int lwo2_count_group(LwoReader* reader, LwoPolygonGroup* group) {
    Cursor polygons;
    cursor_init(&polygons, reader->file->data + group->offset, group->size);
    cursor_skip(&polygons, 4); // the type
    uint64_t triangles = 0;
    uint64_t corners_total = 0;
    int64_t count = 0;
    while (iff_left(&polygons) > 0 && !polygons.failed) {
        uint32_t corners = iff_u16(&polygons) & LWO2_VERTEX_COUNT_MASK;
        for (uint32_t i = 0; i < corners; i++) lwo_vx(&polygons);
        count++;
        corners_total += corners;
        triangles += lwo_fan_triangles(corners);
    }
    if (polygons.failed) return lwo_damaged(reader, "the %s chunk ends inside a polygon", ID_POLS);
    group->count = static_cast<int32_t>(count);
    if (group->type == ID_FACE) {
        reader->triangle_capacity = static_cast<int32_t>(triangles);
    } else {
        reader->cage.face_count = static_cast<int32_t>(count);
        reader->cage.index_count = static_cast<int32_t>(corners_total);
    }
    return 0;
}

// LAYR numbers are U2 at the start of the chunk; a chunk too short to hold one counts as 0.
static int32_t lwo2_layer_number(const LwoReader* reader) {
    Cursor peek = reader->chunk.data;
    return iff_has(&peek, 2) ? iff_u16(&peek) : 0;
}

static int lwo2_is_clip(const LwoReader* reader) {
    if (reader->form_type == ID_LWO3)
        return reader->chunk.id == ID_FORM && lwo2_chunk_type(reader) == ID_CLIP;
    return reader->chunk.id == ID_CLIP;
}

// Whether a LAYR chunk with this number is the layer asked for, best being the number of the one
// chosen so far (-1: none): the first whose number is the scene's minus one, or, for the first
// layer, the lowest number (the first of equals).
static int lwo2_layer_wanted(const LwoReader* reader, int32_t number, int32_t best) {
    if (reader->request.layer != OBJECT_FIRST_LAYER) return best < 0 && number == reader->request.layer - 1;
    return best < 0 || number < best;
}

// The layer's extent: from its LAYR chunk (from the first chunk, for the file's first LAYR, whose
// layer takes what comes before it) to the next LAYR chunk or the end of the file.
static void lwo2_layer_extent(LwoReader* reader, uint32_t first_layer) {
    reader->layer_begin = reader->layer_chunk == first_layer ? LWO_FIRST_CHUNK : reader->layer_chunk;
    reader->layer_end = reader->walk.size;
    cursor_seek(&reader->walk, reader->layer_chunk);
    lwo_chunk_begin(reader);
    lwo_chunk_end(reader);
    while (iff_left(&reader->walk) > 0 && reader->layer_end == reader->walk.size) {
        uint32_t header = reader->walk.position;
        lwo_chunk_begin(reader);
        if (reader->chunk.id == ID_LAYR) reader->layer_end = header;
        lwo_chunk_end(reader);
    }
}

// Steps over every chunk by its size, counting the clips and envelopes and finding the LAYR chunk of the layer
// asked for, then sets the layer's extent. A file without LAYR is one layer, the first.
static int lwo2_find_layer(LwoReader* reader) {
    int32_t best = -1;
    uint32_t first_layer = 0;
    reader->object->texture_count = 0;
    reader->object->envelope_count = 0;
    cursor_seek(&reader->walk, LWO_FIRST_CHUNK);
    while (iff_left(&reader->walk) > 0) {
        uint32_t header = reader->walk.position;
        if (lwo_chunk_begin(reader) != 0) return STATUS_FAILED;
        if (lwo2_is_clip(reader)) reader->object->texture_count++;
        if (reader->chunk.id == ID_ENVL) reader->object->envelope_count++;
        if (reader->chunk.id == ID_LAYR) {
            int32_t number = lwo2_layer_number(reader);
            if (first_layer == 0) first_layer = header;
            if (lwo2_layer_wanted(reader, number, best)) {
                best = number;
                reader->layer_chunk = header;
            }
        }
        lwo_chunk_end(reader);
    }
    int32_t asked = reader->request.layer;
    if (first_layer == 0 && (asked == OBJECT_FIRST_LAYER || asked == 1)) {
        reader->layer_begin = LWO_FIRST_CHUNK;
        reader->layer_end = reader->walk.size;
        return 0;
    }
    if (best < 0) {
        log_message("Error : %s has no layer %d !", reader->file->path, asked);
        return STATUS_NO_SUCH_LAYER;
    }
    lwo2_layer_extent(reader, first_layer);
    return 0;
}

// The layer's last FACE chunk and its last SUBD or PTCH chunk, in file order, each counted, and
// whether the layer has points.
static int lwo2_find_polygons(LwoReader* reader) {
    LwoPolygonGroup face = {};
    LwoPolygonGroup patch = {};
    cursor_seek(&reader->walk, reader->layer_begin);
    while (reader->walk.position < reader->layer_end) {
        lwo_chunk_begin(reader);
        if (reader->chunk.id == ID_PNTS && reader->chunk.size >= 12) reader->points_found = 1;
        uint32_t type = reader->chunk.id == ID_POLS ? lwo2_chunk_type(reader) : 0;
        LwoPolygonGroup* group = type == ID_FACE ? &face : (lwo2_is_patch_type(type) ? &patch : nullptr);
        if (group != nullptr && reader->chunk.size > 4)
            *group = {reader->walk.position, reader->chunk.size, type, 0, 0};
        lwo_chunk_end(reader);
    }
    reader->group_count = 0;
    if (face.size > 0) reader->groups[reader->group_count++] = face;
    if (patch.size > 0) reader->groups[reader->group_count++] = patch;
    if (reader->group_count == 2 && reader->groups[1].offset < reader->groups[0].offset) {
        LwoPolygonGroup later = reader->groups[0];
        reader->groups[0] = reader->groups[1];
        reader->groups[1] = later;
    }
    int32_t total = 0;
    for (int32_t g = 0; g < reader->group_count; g++) {
        if (lwo2_count_group(reader, &reader->groups[g]) != 0) return STATUS_FAILED;
        reader->groups[g].first = total;
        total += reader->groups[g].count;
    }
    reader->object->polygon_count = total;
    return 0;
}

static int lwo2_prescan(LwoReader* reader) {
    reader->object->polygon_count = 0;
    reader->points_found = 0;
    int status = lwo2_find_layer(reader);
    if (status == 0) status = lwo2_find_polygons(reader);
    cursor_seek(&reader->walk, LWO_FIRST_CHUNK);
    return status;
}

// Tags are NUL-terminated; a NUL right after a tag's NUL is its pad byte. Returns the number of
// tags, or STATUS_FAILED when the last one has no NUL.
static int32_t lwo2_next_tag(const uint8_t* data, uint32_t size, uint32_t* position) {
    const void* end = memchr(data + *position, 0, size - *position);
    if (end == nullptr) return STATUS_FAILED;
    uint32_t next = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - data) + 1;
    if (next < size && data[next] == 0) next++;
    *position = next;
    return 0;
}

static int lwo2_read_tags(LwoReader* reader) {
    ObjectRecord* object = reader->object;
    const uint8_t* data = reader->chunk.data.data;
    uint32_t size = reader->chunk.size;
    int32_t count = 0;
    for (uint32_t position = 0; position < size; count++) {
        if (lwo2_next_tag(data, size, &position) != 0) {
            return lwo_damaged(reader, "a tag of the %s chunk has no end", ID_TAGS);
        }
    }
    if (lwo_new_surfaces(reader, count) != 0) return STATUS_FAILED;
    uint32_t position = 0;
    for (int32_t i = 0; i < count; i++) {
        uint32_t start = position;
        lwo2_next_tag(data, size, &position);
        SurfaceRecord* surface = &object->surfaces[i];
        text_copy(surface->name, sizeof surface->name, reinterpret_cast<const char*>(data + start));
    }
    cursor_skip(&reader->chunk.data, size);
    return 0;
}

// The layer's own LAYR chunk: number, flags (not used), pivot, name (not used) and, when the
// chunk goes on after the name, the parent layer's number (-1, that is 0xFFFF, for none).
static int lwo2_read_layer(LwoReader* reader) {
    if (reader->walk.position - LWO_CHUNK_HEADER != reader->layer_chunk) return 0;
    ObjectRecord* object = reader->object;
    Cursor* chunk = &reader->chunk.data;
    object->layer_number = iff_u16(chunk);
    cursor_skip(chunk, 2);
    for (float& value : object->layer_pivot) value = iff_f32(chunk);
    char name[TEXT_SIZE];
    iff_text(chunk, name);
    if (iff_left(chunk) >= 2) {
        int16_t parent = static_cast<int16_t>(iff_u16(chunk));
        object->layer_parent = parent >= 0 ? parent : -1;
    }
    // A name without its NUL, or nothing after the flags, is a layer of no name and no parent.
    chunk->failed = 0;
    cursor_skip(chunk, iff_left(chunk));
    return 0;
}

static int lwo2_read_bbox(LwoReader* reader) {
    for (int i = 0; i < 6; i++) reader->object->bounding_box[i] = iff_f32(&reader->chunk.data);
    return 0;
}

// A polygon of no vertices gives no triangle but keeps its place, so that the polygon indices of
// PTAG and VMAD still match.
static void lwo2_read_polygon(LwoReader* reader, int32_t index) {
    PolygonRecord* polygon = &reader->object->polygons[index];
    polygon->first_triangle = reader->object->triangle_count;
    lwo_add_fan(reader, index, iff_u16(&reader->chunk.data) & LWO2_VERTEX_COUNT_MASK, lwo_vx);
    polygon->triangle_count = reader->object->triangle_count - polygon->first_triangle;
}

// A patch polygon goes to the cage with its points; its record gets no triangles until the
// cage is refined.
static void lwo2_read_patch(LwoReader* reader, int32_t index, int32_t* stored) {
    Cursor* chunk = &reader->chunk.data;
    SubpatchCage* cage = &reader->cage;
    PolygonRecord* polygon = &reader->object->polygons[index];
    polygon->first_triangle = reader->object->triangle_count;
    uint32_t corners = iff_u16(chunk) & LWO2_VERTEX_COUNT_MASK;
    cage->vertex_counts[index - cage->first_polygon] = static_cast<int32_t>(corners);
    for (uint32_t i = 0; i < corners && *stored < cage->index_count; i++) {
        cage->vertices[(*stored)++] = static_cast<int32_t>(lwo_vx(chunk));
    }
}

// Only the POLS chunks that the pre-scan counted are read: the polygon table was sized by them,
// and PTAG and VMAD indices refer to them. Any other POLS chunk is skipped.
static int lwo2_read_polygons(LwoReader* reader) {
    const LwoPolygonGroup* group = nullptr;
    for (int32_t g = 0; g < reader->group_count; g++) {
        if (reader->groups[g].offset == reader->walk.position) group = &reader->groups[g];
    }
    if (group == nullptr) return 0;
    cursor_skip(&reader->chunk.data, 4); // the type, as the pre-scan found it
    int32_t stored = 0;
    for (int32_t j = group->first; j < group->first + group->count; j++) {
        if (group->type == ID_FACE) {
            lwo2_read_polygon(reader, j);
        } else {
            lwo2_read_patch(reader, j, &stored);
        }
    }
    return 0;
}

static int lwo2_read_polygon_tags(LwoReader* reader) {
    ObjectRecord* object = reader->object;
    Cursor* chunk = &reader->chunk.data;
    const LwoPolygonGroup* group = lwo_polygon_group(reader);
    if (iff_u32(chunk) != ID_SURF || group == nullptr) {
        cursor_skip(chunk, iff_left(chunk));
        return 0;
    }
    while (iff_left(chunk) > 0 && !chunk->failed) {
        uint32_t polygon = lwo_vx(chunk);
        uint16_t tag = iff_u16(chunk);
        if (!chunk->failed && polygon < static_cast<uint32_t>(group->count)) {
            object->polygons[group->first + static_cast<int32_t>(polygon)].surface = tag;
        }
    }
    return 0;
}

// The chunks of one layer: read only inside the layer's extent.
static int lwo2_dispatch_layer(LwoReader* reader) {
    switch (reader->chunk.id) {
    case ID_PNTS:
        return lwo_read_points(reader);
    case ID_BBOX:
        return lwo2_read_bbox(reader);
    case ID_POLS:
        return lwo2_read_polygons(reader);
    case ID_PTAG:
        return lwo2_read_polygon_tags(reader);
    case ID_VMAP:
        return vmap_read(reader);
    case ID_VMAD:
        return vmap_read_polygon_map(reader);
    default:
        return 0;
    }
}

static int lwo2_dispatch(LwoReader* reader) {
    switch (reader->chunk.id) {
    case ID_TAGS:
        return lwo2_read_tags(reader);
    case ID_LAYR:
        return lwo2_read_layer(reader);
    case ID_CLIP:
        return surface_clip_read(reader);
    case ID_SURF:
        return surface_read(reader);
    case ID_ENVL:
        return shading_envelope_read(reader);
    case ID_FORM:
        return reader->form_type == ID_LWO3 ? lwo3_form_read(reader) : 0;
    default:
        break;
    }
    uint32_t header = reader->walk.position - LWO_CHUNK_HEADER;
    if (header < reader->layer_begin || header >= reader->layer_end) return 0;
    return lwo2_dispatch_layer(reader);
}

// The geometry tables, the envelope slots, then the SubPatch cage's arrays.
static int lwo2_allocate_tables(LwoReader* reader) {
    SubpatchCage* cage = &reader->cage;
    const char* path = reader->file->path;
    int failed = lwo_allocate_geometry(reader) != 0;
    reader->object->envelopes = static_cast<ObjectEnvelope*>(object_alloc(
        static_cast<uint32_t>(reader->object->envelope_count), sizeof(ObjectEnvelope), path, &failed));
    for (int32_t g = 0; g < reader->group_count; g++) {
        if (reader->groups[g].type != ID_FACE) cage->first_polygon = reader->groups[g].first;
    }
    cage->vertex_counts = static_cast<int32_t*>(
        object_alloc(static_cast<uint32_t>(cage->face_count), sizeof(int32_t), path, &failed));
    cage->vertices = static_cast<int32_t*>(
        object_alloc(static_cast<uint32_t>(cage->index_count), sizeof(int32_t), path, &failed));
    return failed ? STATUS_FAILED : STATUS_OK;
}

// LWO2 and LWO3 are read; Modo's LXOB, which shares the .lwo name, is not a LightWave object.
static int lwo2_check_form(LwoReader* reader) {
    const FileBuffer* file = reader->file;
    reader->form_type = 0;
    if (file->size >= LWO_FIRST_CHUNK) {
        Cursor header;
        cursor_init(&header, file->data + LWO_CHUNK_HEADER, 4);
        reader->form_type = iff_u32(&header);
    }
    if (reader->form_type == ID_LWO2 || reader->form_type == ID_LWO3) return 0;
    if (reader->form_type == ID_LXOB) {
        log_message("Error : %s is a Modo file (LXOB), not a LightWave object !", file->path);
    } else {
        log_message("Error : %s is not a LWO2 file (LW 6.X+) !", file->path);
    }
    return STATUS_NOT_LWO2;
}

static int lwo2_walk_layer(LwoReader* reader) {
    cursor_init(&reader->walk, reader->file->data, reader->file->size);
    int status = lwo2_check_form(reader);
    if (status == 0) status = lwo2_prescan(reader);
    if (status == 0) status = lwo_walk_chunks(reader, lwo2_allocate_tables, lwo2_dispatch);
    if (status != 0 || reader->cage.face_count == 0) return status;
    return subpatch_refine(reader->object, &reader->cage, reader->request.subpatch_level, reader->file->path);
}

int lwo2_walk(LwoReader* reader) {
    if (reader == nullptr || reader->object == nullptr || reader->file == nullptr)
        return STATUS_MISSING_ARGUMENT;
    if (reader->file->data == nullptr && reader->file->size > 0) return STATUS_MISSING_ARGUMENT;
    reader->object->layer_parent = -1;
    int status = lwo2_walk_layer(reader);
    subpatch_cage_free(&reader->cage);
    return status;
}
