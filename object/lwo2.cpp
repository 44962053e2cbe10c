#include "object/lwo2.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "object/lwo3.h"
#include "object/lwob.h"
#include "object/prepare.h"
#include "object/surface.h"
#include "object/vmap.h"
#include "storage/search.h"

#include <cstdio>
#include <cstring>

constexpr uint32_t ID_TAGS = lwo2_id("TAGS");
constexpr uint32_t ID_LAYR = lwo2_id("LAYR");
constexpr uint32_t ID_PNTS = lwo2_id("PNTS");
constexpr uint32_t ID_BBOX = lwo2_id("BBOX");
constexpr uint32_t ID_POLS = lwo2_id("POLS");
constexpr uint32_t ID_PTAG = lwo2_id("PTAG");
constexpr uint32_t ID_CLIP = lwo2_id("CLIP");
constexpr uint32_t ID_SURF = lwo2_id("SURF");
constexpr uint32_t ID_VMAP = lwo2_id("VMAP");
constexpr uint32_t ID_VMAD = lwo2_id("VMAD");
constexpr uint32_t ID_FACE = lwo2_id("FACE");
constexpr uint32_t ID_SUBD = lwo2_id("SUBD");
constexpr uint32_t ID_PTCH = lwo2_id("PTCH");
constexpr uint32_t ID_FORM = lwo2_id("FORM");
constexpr uint32_t ID_LWO2 = lwo2_id("LWO2");
constexpr uint32_t ID_LWO3 = lwo2_id("LWO3");
constexpr uint32_t ID_LXOB = lwo2_id("LXOB");

// The form header: "FORM", its size, then the form type; chunks start after it.
constexpr uint32_t LWO2_FIRST_CHUNK = 12;
// The low 10 bits of a polygon's count word are its vertex count; the upper 6 are flags.
constexpr uint32_t LWO2_VERTEX_COUNT_MASK = 0x03FF;

void lwo2_text(Cursor* cursor, char* out) {
    out[0] = '\0';
    const uint8_t* here = cursor_here(cursor);
    uint32_t left = lwo2_left(cursor);
    const void* end = here != nullptr ? memchr(here, 0, left) : nullptr;
    if (end == nullptr) {
        cursor_skip(cursor, left + 1); // no NUL before the end: fail the cursor
        return;
    }
    uint32_t length = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - here);
    text_copy_n(out, TEXT_SIZE, reinterpret_cast<const char*>(here), length);
    cursor_skip(cursor, length + 1);
    // The pad byte that makes the text even; a writer that left it out at the very end of its
    // chunk loses nothing.
    if ((length + 1) % 2 != 0 && lwo2_left(cursor) > 0) cursor_skip(cursor, 1);
}

int lwo2_damaged(const Lwo2Reader* reader, const char* reason, uint32_t id) {
    char name[5];
    for (int i = 0; i < 4; i++) {
        char c = static_cast<char>(id >> (24 - 8 * i));
        name[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    name[4] = '\0';
    char detail[TEXT_SIZE];
    snprintf(detail, sizeof detail, reason, name);
    log_message("Error : %s is damaged (%s) !", reader->file->path, detail);
    return -1;
}

void* lwo2_alloc(uint32_t count, uint32_t element_size, int* failed) {
    if (count == 0) return nullptr;
    uint64_t bytes = static_cast<uint64_t>(count) * element_size;
    void* block = bytes <= UINT32_MAX ? block_alloc(static_cast<uint32_t>(bytes)) : nullptr;
    if (block == nullptr) {
        log_message("Not enough memory");
        *failed = 1;
    }
    return block;
}

// An odd-sized IFF chunk is followed by a NUL pad byte. A chunk ID never starts with NUL, so a
// writer that left the pad out (the next chunk follows at once) is read correctly as well.
static void lwo2_skip_pad(Cursor* cursor, uint32_t size) {
    const uint8_t* here = cursor_here(cursor);
    if (size % 2 != 0 && here != nullptr && *here == 0) cursor_skip(cursor, 1);
}

int lwo2_sub_begin(Lwo2Reader* reader, Cursor* parent, Cursor* sub) {
    cursor_init(sub, nullptr, 0);
    if (!cursor_has(parent, 6)) {
        return lwo2_damaged(reader, "a sub-chunk header runs past the end of its %s chunk", reader->chunk_id);
    }
    reader->sub_id = lwo2_u32(parent);
    reader->sub_size = lwo2_u16(parent);
    if (!cursor_has(parent, reader->sub_size)) {
        return lwo2_damaged(reader, "the %s sub-chunk runs past the end of what holds it", reader->sub_id);
    }
    cursor_init(sub, cursor_here(parent), reader->sub_size);
    return 0;
}

int lwo2_sub_end(Lwo2Reader* reader, Cursor* parent, const Cursor* sub, uint32_t id) {
    if (sub->failed) return lwo2_damaged(reader, "the %s sub-chunk ends in the middle of a value", id);
    cursor_skip(parent, sub->size);
    lwo2_skip_pad(parent, sub->size);
    return 0;
}

// Reads the header of the chunk at the walk position and bounds reader->chunk to its data.
int lwo2_chunk_begin(Lwo2Reader* reader) {
    cursor_init(&reader->chunk, nullptr, 0);
    if (!cursor_has(&reader->walk, 8)) {
        return lwo2_damaged(reader, "the file ends inside a chunk header", 0);
    }
    reader->chunk_id = lwo2_u32(&reader->walk);
    reader->chunk_size = lwo2_u32(&reader->walk);
    if (!cursor_has(&reader->walk, reader->chunk_size)) {
        return lwo2_damaged(reader, "the %s chunk runs past the end of the file", reader->chunk_id);
    }
    cursor_init(&reader->chunk, cursor_here(&reader->walk), reader->chunk_size);
    return 0;
}

void lwo2_chunk_end(Lwo2Reader* reader) {
    cursor_skip(&reader->walk, reader->chunk_size);
    lwo2_skip_pad(&reader->walk, reader->chunk_size);
}

// The first four bytes of the chunk's data as an ID (a POLS chunk's type, a FORM's type); 0
// when the chunk is shorter.
static uint32_t lwo2_chunk_type(const Lwo2Reader* reader) {
    Cursor peek = reader->chunk;
    return lwo2_has(&peek, 4) ? lwo2_u32(&peek) : 0;
}

static int lwo2_is_patch_type(uint32_t type) {
    return type == ID_SUBD || type == ID_PTCH;
}

// Counts the polygons of a group's chunk, the triangles a FACE chunk will give and the corners a
// patch chunk holds, without storing anything: every array is then allocated once with its final
// size. Both are bounded by the chunk's size: a polygon takes at least two bytes.
static int lwo2_count_group(Lwo2Reader* reader, Lwo2PolygonGroup* group) {
    Cursor polygons;
    cursor_init(&polygons, reader->file->data + group->offset, group->size);
    cursor_skip(&polygons, 4); // the type
    uint64_t triangles = 0;
    uint64_t corners_total = 0;
    int64_t count = 0;
    while (lwo2_left(&polygons) > 0 && !polygons.failed) {
        uint32_t corners = lwo2_u16(&polygons) & LWO2_VERTEX_COUNT_MASK;
        for (uint32_t i = 0; i < corners; i++) lwo2_vx(&polygons);
        count++;
        corners_total += corners;
        triangles += lwo2_fan_triangles(corners);
    }
    if (polygons.failed) return lwo2_damaged(reader, "the %s chunk ends inside a polygon", ID_POLS);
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
static int32_t lwo2_layer_number(const Lwo2Reader* reader) {
    Cursor peek = reader->chunk;
    return lwo2_has(&peek, 2) ? lwo2_u16(&peek) : 0;
}

static int lwo2_is_clip(const Lwo2Reader* reader) {
    if (reader->form_type == ID_LWO3)
        return reader->chunk_id == ID_FORM && lwo2_chunk_type(reader) == ID_CLIP;
    return reader->chunk_id == ID_CLIP;
}

// Whether a LAYR chunk with this number is the layer asked for, best being the number of the one
// chosen so far (-1: none): the first whose number is the scene's minus one, or, for the first
// layer, the lowest number (the first of equals).
static int lwo2_layer_wanted(const Lwo2Reader* reader, int32_t number, int32_t best) {
    if (reader->request.layer != OBJECT_FIRST_LAYER) return best < 0 && number == reader->request.layer - 1;
    return best < 0 || number < best;
}

// The layer's extent: from its LAYR chunk (from the first chunk, for the file's first LAYR, whose
// layer takes what comes before it) to the next LAYR chunk or the end of the file.
static void lwo2_layer_extent(Lwo2Reader* reader, uint32_t first_layer) {
    reader->layer_begin = reader->layer_chunk == first_layer ? LWO2_FIRST_CHUNK : reader->layer_chunk;
    reader->layer_end = reader->walk.size;
    cursor_seek(&reader->walk, reader->layer_chunk);
    lwo2_chunk_begin(reader);
    lwo2_chunk_end(reader);
    while (lwo2_left(&reader->walk) > 0 && reader->layer_end == reader->walk.size) {
        uint32_t header = reader->walk.position;
        lwo2_chunk_begin(reader);
        if (reader->chunk_id == ID_LAYR) reader->layer_end = header;
        lwo2_chunk_end(reader);
    }
}

// Steps over every chunk by its size, counting the clips and finding the LAYR chunk of the layer
// asked for, then sets the layer's extent. A file without LAYR is one layer, the first.
static int lwo2_find_layer(Lwo2Reader* reader) {
    int32_t best = -1;
    uint32_t first_layer = 0;
    reader->object->clip_count = 0;
    cursor_seek(&reader->walk, LWO2_FIRST_CHUNK);
    while (lwo2_left(&reader->walk) > 0) {
        uint32_t header = reader->walk.position;
        if (lwo2_chunk_begin(reader) != 0) return -1;
        if (lwo2_is_clip(reader)) reader->object->clip_count++;
        if (reader->chunk_id == ID_LAYR) {
            int32_t number = lwo2_layer_number(reader);
            if (first_layer == 0) first_layer = header;
            if (lwo2_layer_wanted(reader, number, best)) {
                best = number;
                reader->layer_chunk = header;
            }
        }
        lwo2_chunk_end(reader);
    }
    int32_t asked = reader->request.layer;
    if (first_layer == 0 && (asked == OBJECT_FIRST_LAYER || asked == 1)) {
        reader->layer_begin = LWO2_FIRST_CHUNK;
        reader->layer_end = reader->walk.size;
        return 0;
    }
    if (best < 0) {
        log_message("Error : %s has no layer %d !", reader->file->path, asked);
        return -17;
    }
    lwo2_layer_extent(reader, first_layer);
    return 0;
}

// The layer's last FACE chunk and its last SUBD or PTCH chunk, in file order, each counted.
static int lwo2_find_polygons(Lwo2Reader* reader) {
    Lwo2PolygonGroup face = {};
    Lwo2PolygonGroup patch = {};
    cursor_seek(&reader->walk, reader->layer_begin);
    while (reader->walk.position < reader->layer_end) {
        lwo2_chunk_begin(reader);
        uint32_t type = reader->chunk_id == ID_POLS ? lwo2_chunk_type(reader) : 0;
        Lwo2PolygonGroup* group = type == ID_FACE ? &face : (lwo2_is_patch_type(type) ? &patch : nullptr);
        if (group != nullptr && reader->chunk_size > 4)
            *group = {reader->walk.position, reader->chunk_size, type, 0, 0};
        lwo2_chunk_end(reader);
    }
    reader->group_count = 0;
    if (face.size > 0) reader->groups[reader->group_count++] = face;
    if (patch.size > 0) reader->groups[reader->group_count++] = patch;
    if (reader->group_count == 2 && reader->groups[1].offset < reader->groups[0].offset) {
        Lwo2PolygonGroup later = reader->groups[0];
        reader->groups[0] = reader->groups[1];
        reader->groups[1] = later;
    }
    int32_t total = 0;
    for (int32_t g = 0; g < reader->group_count; g++) {
        if (lwo2_count_group(reader, &reader->groups[g]) != 0) return -1;
        reader->groups[g].first = total;
        total += reader->groups[g].count;
    }
    reader->object->polygon_count = total;
    return 0;
}

static int lwo2_prescan(Lwo2Reader* reader) {
    reader->object->polygon_count = 0;
    int status = lwo2_find_layer(reader);
    if (status == 0) status = lwo2_find_polygons(reader);
    cursor_seek(&reader->walk, LWO2_FIRST_CHUNK);
    return status;
}

const Lwo2PolygonGroup* lwo2_polygon_group(const Lwo2Reader* reader) {
    if (reader->group_count == 0) return nullptr;
    uint32_t here = reader->walk.position;
    const Lwo2PolygonGroup* group = &reader->groups[0];
    for (int32_t g = 0; g < reader->group_count; g++) {
        if (reader->groups[g].offset < here) group = &reader->groups[g];
    }
    return group;
}

// Tags are NUL-terminated; a NUL right after a tag's NUL is its pad byte. Returns the number of
// tags, or -1 when the last one has no NUL.
static int32_t lwo2_next_tag(const uint8_t* data, uint32_t size, uint32_t* position) {
    const void* end = memchr(data + *position, 0, size - *position);
    if (end == nullptr) return -1;
    uint32_t next = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - data) + 1;
    if (next < size && data[next] == 0) next++;
    *position = next;
    return 0;
}

static int lwo2_read_tags(Lwo2Reader* reader) {
    ObjectRecord* object = reader->object;
    const uint8_t* data = reader->chunk.data;
    uint32_t size = reader->chunk.size;
    int32_t count = 0;
    for (uint32_t position = 0; position < size; count++) {
        if (lwo2_next_tag(data, size, &position) != 0) {
            return lwo2_damaged(reader, "a tag of the %s chunk has no end", ID_TAGS);
        }
    }
    if (lwo2_new_surfaces(object, count) != 0) return -1;
    uint32_t position = 0;
    for (int32_t i = 0; i < count; i++) {
        uint32_t start = position;
        lwo2_next_tag(data, size, &position);
        SurfaceRecord* surface = &object->surfaces[i];
        text_copy(surface->name, sizeof surface->name, reinterpret_cast<const char*>(data + start));
    }
    cursor_skip(&reader->chunk, size);
    return 0;
}

int lwo2_new_surfaces(ObjectRecord* object, int32_t count) {
    block_free(object->surfaces);
    object->surfaces = nullptr;
    object->surface_count = 0;
    int failed = 0;
    SurfaceRecord* surfaces =
        static_cast<SurfaceRecord*>(lwo2_alloc(static_cast<uint32_t>(count), sizeof(SurfaceRecord), &failed));
    if (failed) return -1;
    object->surfaces = surfaces;
    object->surface_count = count;
    return 0;
}

// The layer's own LAYR chunk: number, flags (not used), pivot, name (not used) and, when the
// chunk goes on after the name, the parent layer's number (-1, that is 0xFFFF, for none).
static int lwo2_read_layer(Lwo2Reader* reader) {
    if (reader->walk.position - 8 != reader->layer_chunk) return 0;
    ObjectRecord* object = reader->object;
    Cursor* chunk = &reader->chunk;
    object->layer_number = lwo2_u16(chunk);
    cursor_skip(chunk, 2);
    for (float& value : object->layer_pivot) value = lwo2_f32(chunk);
    char name[TEXT_SIZE];
    lwo2_text(chunk, name);
    if (lwo2_left(chunk) >= 2) {
        int16_t parent = static_cast<int16_t>(lwo2_u16(chunk));
        object->layer_parent = parent >= 0 ? parent : -1;
    }
    // A name without its NUL, or nothing after the flags, is a layer of no name and no parent.
    chunk->failed = 0;
    cursor_skip(chunk, lwo2_left(chunk));
    return 0;
}

int lwo2_read_points(Lwo2Reader* reader) {
    ObjectRecord* object = reader->object;
    // A second point list would change point_count under the vertex maps sized by the first.
    if (reader->points_read) return lwo2_damaged(reader, "a second %s chunk in one layer", ID_PNTS);
    reader->points_read = 1;
    uint32_t count = reader->chunk_size / 12;
    int failed = 0;
    float* points = static_cast<float*>(lwo2_alloc(count, 3 * sizeof(float), &failed));
    if (failed) return -1;
    for (uint32_t i = 0; i < count; i++) {
        points[3 * i] = lwo2_f32(&reader->chunk);
        points[3 * i + 1] = lwo2_f32(&reader->chunk);
        points[3 * i + 2] = -lwo2_f32(&reader->chunk); // LightWave's left-handed z
    }
    object->points = points;
    object->point_count = static_cast<int32_t>(count);
    return 0;
}

static int lwo2_read_bbox(Lwo2Reader* reader) {
    for (int i = 0; i < 6; i++) reader->object->bounding_box[i] = lwo2_f32(&reader->chunk);
    return 0;
}

void lwo2_add_triangle(Lwo2Reader* reader, int32_t polygon, uint32_t a, uint32_t b, uint32_t c) {
    ObjectRecord* object = reader->object;
    if (object->triangle_count >= reader->triangle_capacity) return;
    TriangleRecord* triangle = &object->triangles[object->triangle_count++];
    triangle->polygon = polygon;
    triangle->corners[0] = static_cast<int32_t>(a);
    triangle->corners[1] = static_cast<int32_t>(b);
    triangle->corners[2] = static_cast<int32_t>(c);
}

void lwo2_add_fan(Lwo2Reader* reader, int32_t polygon, uint32_t corners, uint32_t (*vertex)(Cursor*)) {
    if (corners == 0) return;
    Cursor* chunk = &reader->chunk;
    uint32_t a = vertex(chunk);
    uint32_t b = corners >= 2 ? vertex(chunk) : a;
    if (corners <= 2) lwo2_add_triangle(reader, polygon, a, a, b);
    for (uint32_t i = 2; i < corners; i++) {
        uint32_t c = vertex(chunk);
        lwo2_add_triangle(reader, polygon, a, b, c);
        b = c;
    }
}

// A polygon of no vertices gives no triangle but keeps its place, so that the polygon indices of
// PTAG and VMAD still match.
static void lwo2_read_polygon(Lwo2Reader* reader, int32_t index) {
    PolygonRecord* polygon = &reader->object->polygons[index];
    polygon->first_triangle = reader->object->triangle_count;
    lwo2_add_fan(reader, index, lwo2_u16(&reader->chunk) & LWO2_VERTEX_COUNT_MASK, lwo2_vx);
    polygon->triangle_count = reader->object->triangle_count - polygon->first_triangle;
}

// A patch polygon goes to the cage with its points; its record gets no triangles until the
// cage is refined.
static void lwo2_read_patch(Lwo2Reader* reader, int32_t index, int32_t* stored) {
    Cursor* chunk = &reader->chunk;
    SubpatchCage* cage = &reader->cage;
    PolygonRecord* polygon = &reader->object->polygons[index];
    polygon->first_triangle = reader->object->triangle_count;
    uint32_t corners = lwo2_u16(chunk) & LWO2_VERTEX_COUNT_MASK;
    cage->vertex_counts[index - cage->first_polygon] = static_cast<int32_t>(corners);
    for (uint32_t i = 0; i < corners && *stored < cage->index_count; i++) {
        cage->vertices[(*stored)++] = static_cast<int32_t>(lwo2_vx(chunk));
    }
}

// Only the POLS chunks that the pre-scan counted are read: the polygon table was sized by them,
// and PTAG and VMAD indices refer to them. Any other POLS chunk is skipped.
static int lwo2_read_polygons(Lwo2Reader* reader) {
    const Lwo2PolygonGroup* group = nullptr;
    for (int32_t g = 0; g < reader->group_count; g++) {
        if (reader->groups[g].offset == reader->walk.position) group = &reader->groups[g];
    }
    if (group == nullptr) return 0;
    cursor_skip(&reader->chunk, 4); // the type, as the pre-scan found it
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

static int lwo2_read_polygon_tags(Lwo2Reader* reader) {
    ObjectRecord* object = reader->object;
    Cursor* chunk = &reader->chunk;
    const Lwo2PolygonGroup* group = lwo2_polygon_group(reader);
    if (lwo2_u32(chunk) != lwo2_id("SURF") || group == nullptr) {
        cursor_skip(chunk, lwo2_left(chunk));
        return 0;
    }
    while (lwo2_left(chunk) > 0 && !chunk->failed) {
        uint32_t polygon = lwo2_vx(chunk);
        uint16_t tag = lwo2_u16(chunk);
        if (!chunk->failed && polygon < static_cast<uint32_t>(group->count)) {
            object->polygons[group->first + static_cast<int32_t>(polygon)].surface = tag;
        }
    }
    return 0;
}

// The chunks of one layer: read only inside the layer's extent.
static int lwo2_dispatch_layer(Lwo2Reader* reader) {
    switch (reader->chunk_id) {
    case ID_PNTS:
        return lwo2_read_points(reader);
    case ID_BBOX:
        return lwo2_read_bbox(reader);
    case ID_POLS:
        return lwo2_read_polygons(reader);
    case ID_PTAG:
        return lwo2_read_polygon_tags(reader);
    case ID_VMAP:
        return vertex_map_read(reader);
    case ID_VMAD:
        return polygon_map_read(reader);
    default:
        return 0;
    }
}

static int lwo2_dispatch(Lwo2Reader* reader) {
    switch (reader->chunk_id) {
    case ID_TAGS:
        return lwo2_read_tags(reader);
    case ID_LAYR:
        return lwo2_read_layer(reader);
    case ID_CLIP:
        return clip_read(reader);
    case ID_SURF:
        return surface_read(reader);
    case ID_FORM:
        return reader->form_type == ID_LWO3 ? lwo3_form_read(reader) : 0;
    default:
        break;
    }
    uint32_t header = reader->walk.position - 8;
    if (header < reader->layer_begin || header >= reader->layer_end) return 0;
    return lwo2_dispatch_layer(reader);
}

static int lwo2_corner_damaged(const Lwo2Reader* reader, int32_t polygon, int32_t point) {
    log_message("Error : %s is damaged (polygon %d names point %d of %d) !", reader->file->path, polygon,
                point, reader->object->point_count);
    return -1;
}

// Every corner must name a point of the object: drawing, normals and refinement index the points
// with them.
int lwo2_check_corners(const Lwo2Reader* reader) {
    const ObjectRecord* object = reader->object;
    for (int32_t t = 0; t < object->triangle_count; t++) {
        const TriangleRecord* triangle = &object->triangles[t];
        for (int k = 0; k < 3; k++) {
            if (triangle->corners[k] >= object->point_count)
                return lwo2_corner_damaged(reader, triangle->polygon, triangle->corners[k]);
        }
    }
    const SubpatchCage* cage = &reader->cage;
    int32_t corner = 0;
    for (int32_t f = 0; f < cage->face_count; f++) {
        for (int32_t k = 0; k < cage->vertex_counts[f]; k++, corner++) {
            if (cage->vertices[corner] >= object->point_count)
                return lwo2_corner_damaged(reader, cage->first_polygon + f, cage->vertices[corner]);
        }
    }
    return 0;
}

int lwo2_allocate_geometry(Lwo2Reader* reader) {
    ObjectRecord* object = reader->object;
    int failed = 0;
    object->polygons = static_cast<PolygonRecord*>(
        lwo2_alloc(static_cast<uint32_t>(object->polygon_count), sizeof(PolygonRecord), &failed));
    object->triangles = static_cast<TriangleRecord*>(
        lwo2_alloc(static_cast<uint32_t>(reader->triangle_capacity), sizeof(TriangleRecord), &failed));
    object->clips = static_cast<TextureRecord*>(
        lwo2_alloc(static_cast<uint32_t>(object->clip_count), sizeof(TextureRecord), &failed));
    return failed ? -1 : 0;
}

// The geometry tables, then the SubPatch cage's arrays.
static int lwo2_allocate_tables(Lwo2Reader* reader) {
    SubpatchCage* cage = &reader->cage;
    int failed = lwo2_allocate_geometry(reader) != 0;
    for (int32_t g = 0; g < reader->group_count; g++) {
        if (reader->groups[g].type != ID_FACE) cage->first_polygon = reader->groups[g].first;
    }
    cage->vertex_counts =
        static_cast<int32_t*>(lwo2_alloc(static_cast<uint32_t>(cage->face_count), sizeof(int32_t), &failed));
    cage->vertices =
        static_cast<int32_t*>(lwo2_alloc(static_cast<uint32_t>(cage->index_count), sizeof(int32_t), &failed));
    return failed ? -1 : 0;
}

// LWO2 and LWO3 are read; Modo's LXOB, which shares the .lwo name, is not a LightWave object.
static int lwo2_check_form(Lwo2Reader* reader) {
    const FileBuffer* file = reader->file;
    reader->form_type = 0;
    if (file->size >= LWO2_FIRST_CHUNK) {
        Cursor header;
        cursor_init(&header, file->data + 8, 4);
        reader->form_type = lwo2_u32(&header);
    }
    if (reader->form_type == ID_LWO2 || reader->form_type == ID_LWO3) return 0;
    if (reader->form_type == ID_LXOB) {
        log_message("Error : %s is a Modo file (LXOB), not a LightWave object !", file->path);
    } else {
        log_message("Error : %s is not a LWO2 file (LW 6.X+) !", file->path);
    }
    return -19;
}

int lwo2_walk_chunks(Lwo2Reader* reader, Lwo2Step allocate, Lwo2Step dispatch) {
    if (reader->object->polygon_count <= 0) {
        log_message("Error : %s has a bad polyCount definitions ! (Nurbs & Bones are not supported..)",
                    reader->file->path);
        return -20;
    }
    if (allocate(reader) != 0) return -1;
    while (lwo2_left(&reader->walk) > 0) {
        if (lwo2_chunk_begin(reader) != 0) return -1;
        int status = dispatch(reader);
        if (status != 0) return status;
        if (reader->chunk.failed) {
            return lwo2_damaged(reader, "the %s chunk ends in the middle of a value", reader->chunk_id);
        }
        lwo2_chunk_end(reader);
    }
    return lwo2_check_corners(reader);
}

static int lwo2_walk_layer(Lwo2Reader* reader) {
    cursor_init(&reader->walk, reader->file->data, reader->file->size);
    int status = lwo2_check_form(reader);
    if (status == 0) status = lwo2_prescan(reader);
    if (status == 0) status = lwo2_walk_chunks(reader, lwo2_allocate_tables, lwo2_dispatch);
    if (status != 0 || reader->cage.face_count == 0) return status;
    return subpatch_refine(reader->object, &reader->cage, reader->request.subpatch_level, reader->file->path);
}

int lwo2_walk(Lwo2Reader* reader) {
    if (reader == nullptr || reader->object == nullptr || reader->file == nullptr) return -2;
    if (reader->file->data == nullptr && reader->file->size > 0) return -2;
    reader->object->layer_parent = -1;
    int status = lwo2_walk_layer(reader);
    subpatch_cage_free(&reader->cage);
    return status;
}

static struct {
    int forgiving;
} lwo2_state;

void object_set_forgiving(int on) {
    lwo2_state.forgiving = on ? 1 : 0;
}

int object_forgiving(void) {
    return lwo2_state.forgiving;
}

// The state object_load starts from, whatever the record held.
static void object_reset(ObjectRecord* object, const char* path, float unit_scale) {
    text_copy(object->path, sizeof object->path, path);
    object->unit_scale = unit_scale;
    object->needs_normals = 0;
    object->morph_count = 0;
    memset(object->morphs, 0, sizeof object->morphs);
    object->uv_map_count = 0;
    memset(object->uv_maps, 0, sizeof object->uv_maps);
    object->layer_number = 0;
    object->layer_parent = -1;
    memset(object->layer_pivot, 0, sizeof object->layer_pivot);
    object->subpatch_level = 0;
    object->file[0] = '\0';
}

// LightWave 5 objects (FORM LWOB) have a walk of their own, and one layer; every other form goes
// to the LWO2 walk, which refuses what it does not read.
static int object_walk(Lwo2Reader* reader) {
    const FileBuffer* file = reader->file;
    if (file->data != nullptr && file->size >= 12 && memcmp(file->data + 8, "LWOB", 4) == 0)
        return lwob_walk(reader);
    return lwo2_walk(reader);
}

static int object_read(ObjectRecord* object, const FileBuffer* file, const ObjectRequest* request) {
    Lwo2Reader reader = {};
    reader.object = object;
    reader.file = file;
    reader.request = *request;
    text_copy(object->file, sizeof object->file, file->path);
    // One load (nested in a scene's): its images' searches share folder listings and results.
    search_begin();
    int status = object_walk(&reader);
    search_end();
    if (status != 0) return -1;
    return object_prepare(object) != 0 ? -1 : 0;
}

static const ObjectRequest OBJECT_DEFAULT_REQUEST = {OBJECT_FIRST_LAYER, SUBPATCH_DEFAULT_LEVEL};

int object_load(ObjectRecord* object, const char* path, float unit_scale) {
    if (object == nullptr || path == nullptr) return -2;
    object_reset(object, path, unit_scale);
    char file_path[TEXT_SIZE];
    text_copy(file_path, sizeof file_path, path);
    int32_t said = log_count();
    FileBuffer* file = static_cast<FileBuffer*>(block_alloc(sizeof(FileBuffer)));
    if (file == nullptr) log_message("Not enough memory for the file buffer of %s", file_path);
    if (file == nullptr || file_load(file, file_path) != 0) {
        block_free(file);
        // The loader (or the line above) said why already.
        if (log_count() == said) log_message("Error while loading %s !", file_path);
        return -16;
    }
    int status = object_read(object, file, &OBJECT_DEFAULT_REQUEST);
    file_release(file);
    block_free(file);
    return status;
}

int object_load_bytes(ObjectRecord* object, const char* path, const void* data, uint32_t size,
                      float unit_scale) {
    if (object == nullptr || path == nullptr || (data == nullptr && size > 0)) return -2;
    FileBuffer file = {};
    text_copy(file.path, sizeof file.path, path);
    file.size = size;
    // The reader only reads through the buffer; the bytes stay the caller's.
    file.data = const_cast<uint8_t*>(static_cast<const uint8_t*>(data));
    return object_load_layer(object, path, &file, &OBJECT_DEFAULT_REQUEST, unit_scale);
}

int object_load_layer(ObjectRecord* object, const char* path, const FileBuffer* file,
                      const ObjectRequest* request, float unit_scale) {
    if (object == nullptr || path == nullptr || file == nullptr || request == nullptr) return -2;
    if (file->data == nullptr && file->size > 0) return -2;
    object_reset(object, path, unit_scale);
    return object_read(object, file, request);
}

template <typename T>
static void object_free(T** reference) {
    if (*reference != nullptr) block_free(*reference);
    *reference = nullptr;
}

int object_release(ObjectRecord* object) {
    if (object == nullptr) return -2;
    // The clips' pictures go to the records of other objects that show them, or go; then the
    // clip records themselves can go.
    for (int32_t c = 0; object->clips != nullptr && c < object->clip_count; c++) texture_release(&object->clips[c]);
    object_free(&object->clips);
    for (MorphSlot& morph : object->morphs) {
        object_free(&morph.deltas);
        object_free(&morph.normals);
    }
    for (UvMapSlot& map : object->uv_maps) {
        object_free(&map.tex_coords);
        object_free(&map.point_uvs);
        object_free(&map.polygon_uvs);
        object_free(&map.vertices);
        object_free(&map.vertex_points);
        object_free(&map.vertex_normals);
    }
    for (int32_t i = 0; object->surfaces != nullptr && i < object->surface_count; i++) {
        object_free(&object->surfaces[i].indices);
        object_free(&object->surfaces[i].tex_coords);
    }
    object_free(&object->surfaces);
    object_free(&object->points);
    object_free(&object->normals);
    object_free(&object->polygons);
    object_free(&object->triangles);
    return 0;
}
