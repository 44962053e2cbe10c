#include "object/lwo2.h"

#include "object/lwob.h"
#include "object/prepare.h"
#include "object/surface.h"
#include "object/vmap.h"
#include "core/log.h"
#include "core/block.h"
#include "core/text.h"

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

// Counts the polygons of the last POLS chunk, and the triangles they will give, without storing
// anything: every array is then allocated once with its final size.
static int lwo2_count_polygons(Lwo2Reader* reader, uint32_t offset, uint32_t size) {
    ObjectRecord* object = reader->object;
    Cursor polygons;
    cursor_init(&polygons, reader->file->data + offset, size);
    if (size <= 4 || lwo2_u32(&polygons) != ID_FACE) return 0;
    uint64_t triangles = 0;
    int64_t count = 0;
    while (lwo2_left(&polygons) > 0 && !polygons.failed) {
        uint32_t corners = lwo2_u16(&polygons) & LWO2_VERTEX_COUNT_MASK;
        for (uint32_t i = 0; i < corners; i++) lwo2_vx(&polygons);
        count++;
        triangles += corners >= 3 ? corners - 2 : (corners > 0 ? 1 : 0);
    }
    if (polygons.failed) return lwo2_damaged(reader, "the %s chunk ends inside a polygon", ID_POLS);
    // Both are bounded by the chunk's size: a polygon takes at least two bytes per triangle.
    object->polygon_count = static_cast<int32_t>(count);
    reader->triangle_capacity = static_cast<int32_t>(triangles);
    reader->polygon_chunk = offset;
    return 0;
}

// Steps over every chunk by its size, counting the clips and finding the last POLS chunk.
static int lwo2_prescan(Lwo2Reader* reader) {
    ObjectRecord* object = reader->object;
    uint32_t polygon_offset = 0;
    uint32_t polygon_size = 0;
    int found = 0;
    object->clip_count = 0;
    object->polygon_count = 0;
    cursor_seek(&reader->walk, LWO2_FIRST_CHUNK);
    while (lwo2_left(&reader->walk) > 0) {
        if (lwo2_chunk_begin(reader) != 0) return -1;
        if (reader->chunk_id == ID_CLIP) object->clip_count++;
        if (reader->chunk_id == ID_POLS) {
            polygon_offset = reader->walk.position;
            polygon_size = reader->chunk_size;
            found = 1;
        }
        lwo2_chunk_end(reader);
    }
    cursor_seek(&reader->walk, LWO2_FIRST_CHUNK);
    return found ? lwo2_count_polygons(reader, polygon_offset, polygon_size) : 0;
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
    // A second TAGS chunk replaces the first rather than leaving its array behind.
    block_free(object->surfaces);
    object->surfaces = nullptr;
    object->surface_count = 0;
    int failed = 0;
    SurfaceRecord* surfaces =
        static_cast<SurfaceRecord*>(lwo2_alloc(static_cast<uint32_t>(count), sizeof(SurfaceRecord), &failed));
    if (failed) return -1;
    uint32_t position = 0;
    for (int32_t i = 0; i < count; i++) {
        uint32_t start = position;
        lwo2_next_tag(data, size, &position);
        text_copy(surfaces[i].name, sizeof surfaces[i].name, reinterpret_cast<const char*>(data + start));
    }
    object->surfaces = surfaces;
    object->surface_count = count;
    cursor_skip(&reader->chunk, size);
    return 0;
}

static int lwo2_read_layer(Lwo2Reader* reader) {
    reader->layer_count++;
    if (reader->layer_count > 1) {
        log_message("Error : %s has more than 1 layer !", reader->file->path);
        return -17;
    }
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

// A fan around the first vertex, corners in the order first, previous, next. One and two-point
// polygons give one degenerate triangle; a polygon of no vertices gives none but keeps its
// place, so that the polygon indices of PTAG and VMAD still match.
static void lwo2_read_polygon(Lwo2Reader* reader, int32_t index) {
    Cursor* chunk = &reader->chunk;
    PolygonRecord* polygon = &reader->object->polygons[index];
    polygon->first_triangle = reader->object->triangle_count;
    uint32_t corners = lwo2_u16(chunk) & LWO2_VERTEX_COUNT_MASK;
    if (corners > 0) {
        uint32_t a = lwo2_vx(chunk);
        uint32_t b = corners >= 2 ? lwo2_vx(chunk) : a;
        if (corners <= 2) lwo2_add_triangle(reader, index, a, a, b);
        for (uint32_t i = 2; i < corners; i++) {
            uint32_t c = lwo2_vx(chunk);
            lwo2_add_triangle(reader, index, a, b, c);
            b = c;
        }
    }
    polygon->triangle_count = reader->object->triangle_count - polygon->first_triangle;
}

// Only the POLS chunk that the pre-scan counted is read: the polygon table was sized by it, and
// PTAG and VMAD indices refer to it. Any other POLS chunk is skipped.
static int lwo2_read_polygons(Lwo2Reader* reader) {
    if (reader->walk.position != reader->polygon_chunk) return 0;
    ObjectRecord* object = reader->object;
    cursor_skip(&reader->chunk, 4); // FACE, as the pre-scan found
    object->triangle_count = 0;
    for (int32_t j = 0; j < object->polygon_count; j++) lwo2_read_polygon(reader, j);
    return 0;
}

static int lwo2_read_polygon_tags(Lwo2Reader* reader) {
    ObjectRecord* object = reader->object;
    Cursor* chunk = &reader->chunk;
    if (lwo2_u32(chunk) != lwo2_id("SURF")) {
        cursor_skip(chunk, lwo2_left(chunk));
        return 0;
    }
    while (lwo2_left(chunk) > 0 && !chunk->failed) {
        uint32_t polygon = lwo2_vx(chunk);
        uint16_t tag = lwo2_u16(chunk);
        if (!chunk->failed && polygon < static_cast<uint32_t>(object->polygon_count)) {
            object->polygons[polygon].surface = tag;
        }
    }
    return 0;
}

static int lwo2_dispatch(Lwo2Reader* reader) {
    switch (reader->chunk_id) {
    case ID_TAGS:
        return lwo2_read_tags(reader);
    case ID_LAYR:
        return lwo2_read_layer(reader);
    case ID_PNTS:
        return lwo2_read_points(reader);
    case ID_BBOX:
        return lwo2_read_bbox(reader);
    case ID_POLS:
        return lwo2_read_polygons(reader);
    case ID_PTAG:
        return lwo2_read_polygon_tags(reader);
    case ID_CLIP:
        return clip_read(reader);
    case ID_SURF:
        return surface_read(reader);
    case ID_VMAP:
        return vertex_map_read(reader);
    case ID_VMAD:
        return polygon_map_read(reader);
    default:
        return 0;
    }
}

int lwo2_check_corners(const Lwo2Reader* reader) {
    const ObjectRecord* object = reader->object;
    for (int32_t t = 0; t < object->triangle_count; t++) {
        const TriangleRecord* triangle = &object->triangles[t];
        for (int k = 0; k < 3; k++) {
            if (triangle->corners[k] < object->point_count) continue;
            log_message("Error : %s is damaged (polygon %d names point %d of %d) !", reader->file->path,
                        triangle->polygon, triangle->corners[k], object->point_count);
            return -1;
        }
    }
    return 0;
}

static int lwo2_allocate_tables(Lwo2Reader* reader) {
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

static int lwo2_check_form(const Lwo2Reader* reader) {
    const FileBuffer* file = reader->file;
    if (file->size >= LWO2_FIRST_CHUNK && memcmp(file->data + 8, "LWO2", 4) == 0) return 0;
    log_message("Error : %s is not a LWO2 file (LW 6.X+) !", file->path);
    return -19;
}

int lwo2_walk(Lwo2Reader* reader) {
    if (reader == nullptr || reader->object == nullptr || reader->file == nullptr) return -2;
    if (reader->file->data == nullptr && reader->file->size > 0) return -2;
    cursor_init(&reader->walk, reader->file->data, reader->file->size);
    int status = lwo2_check_form(reader);
    if (status == 0) status = lwo2_prescan(reader);
    if (status != 0) return status;
    if (reader->object->polygon_count <= 0) {
        log_message("Error : %s has a bad polyCount definitions ! (Nurbs & Bones are not supported..)",
                    reader->file->path);
        return -20;
    }
    if (lwo2_allocate_tables(reader) != 0) return -1;
    while (lwo2_left(&reader->walk) > 0) {
        if (lwo2_chunk_begin(reader) != 0) return -1;
        status = lwo2_dispatch(reader);
        if (status != 0) return status;
        if (reader->chunk.failed) {
            return lwo2_damaged(reader, "the %s chunk ends in the middle of a value", reader->chunk_id);
        }
        lwo2_chunk_end(reader);
    }
    return lwo2_check_corners(reader);
}

// The state object_load starts from, whatever the record held.
static void object_reset(ObjectRecord* object, const char* path, float unit_scale) {
    text_copy(object->path, sizeof object->path, path);
    object->unit_scale = unit_scale;
    object->scroll_offset = 0.0f;
    object->needs_normals = 0;
    object->opacity = 100.0f;
    object->morph_count = 0;
    memset(object->morphs, 0, sizeof object->morphs);
    object->uv_map_count = 0;
    memset(object->uv_maps, 0, sizeof object->uv_maps);
}

// LightWave 5 objects (FORM LWOB) have a walk of their own; every other form goes to the LWO2
// walk, which refuses what it does not read.
static int object_walk(Lwo2Reader* reader) {
    const FileBuffer* file = reader->file;
    if (file->data != nullptr && file->size >= LWO2_FIRST_CHUNK && memcmp(file->data + 8, "LWOB", 4) == 0)
        return lwob_walk(reader);
    return lwo2_walk(reader);
}

static int object_read(ObjectRecord* object, const FileBuffer* file) {
    Lwo2Reader reader = {};
    reader.object = object;
    reader.file = file;
    if (object_walk(&reader) != 0) return -1;
    return object_prepare(object) != 0 ? -1 : 0;
}

int object_load(ObjectRecord* object, const char* path, float unit_scale) {
    if (object == nullptr || path == nullptr) return -2;
    object_reset(object, path, unit_scale);
    char file_path[TEXT_SIZE];
    text_copy(file_path, sizeof file_path, path);
    FileBuffer* file = static_cast<FileBuffer*>(block_alloc(sizeof(FileBuffer)));
    if (file == nullptr || file_load(file, file_path) != 0) {
        block_free(file);
        log_message("Error while loading %s !", file_path);
        return -16;
    }
    int status = object_read(object, file);
    file_release(file);
    block_free(file);
    return status;
}

int object_load_bytes(ObjectRecord* object, const char* path, const void* data, uint32_t size,
                      float unit_scale) {
    if (object == nullptr || path == nullptr || (data == nullptr && size > 0)) return -2;
    object_reset(object, path, unit_scale);
    FileBuffer file = {};
    text_copy(file.path, sizeof file.path, path);
    file.size = size;
    // The reader only reads through the buffer; the bytes stay the caller's.
    file.data = const_cast<uint8_t*>(static_cast<const uint8_t*>(data));
    return object_read(object, &file);
}

template <typename T>
static void object_free(T** reference) {
    if (*reference != nullptr) block_free(*reference);
    *reference = nullptr;
}

int object_release(ObjectRecord* object) {
    if (object == nullptr) return -2;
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
    object_free(&object->base_points);
    object_free(&object->normals);
    object_free(&object->base_normals);
    object_free(&object->polygons);
    object_free(&object->triangles);
    return 0;
}
