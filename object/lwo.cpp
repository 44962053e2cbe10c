#include "object/lwo.h"

#include "core/block.h"
#include "core/log.h"
#include "object/lwo_ids.h"
#include "object/object_alloc.h"

// The object readers' words for the faults of their chunk headers, as their users know them.
static constexpr IffLevel LWO_CHUNKS = {IFF_SIZE_U4, "the file ends inside a chunk header",
                                        "the %s chunk runs past the end of the file", 0};
static constexpr char LWO_SUB_HEADER_CUT[] = "a sub-chunk header runs past the end of its %s chunk";
static constexpr char LWO_SUB_DATA_CUT[] = "the %s sub-chunk runs past the end of what holds it";
static constexpr IffLevel LWO_SUB_CHUNKS_U2 = {IFF_SIZE_U2, LWO_SUB_HEADER_CUT, LWO_SUB_DATA_CUT, 0};
static constexpr IffLevel LWO_SUB_CHUNKS_U4 = {IFF_SIZE_U4, LWO_SUB_HEADER_CUT, LWO_SUB_DATA_CUT, 0};

int lwo_damaged(const LwoReader* reader, const char* reason, uint32_t id) {
    return iff_damaged(reader->file->path, reason, id);
}

int lwo_chunk_begin(LwoReader* reader) {
    return iff_begin(&reader->walk, &LWO_CHUNKS, reader->file->path, 0, &reader->chunk);
}

void lwo_chunk_end(LwoReader* reader) {
    iff_end(&reader->walk, &reader->chunk);
}

int lwo_sub_begin(LwoReader* reader, Cursor* parent, uint32_t size_bytes, IffChunk* sub) {
    const IffLevel* level = size_bytes == IFF_SIZE_U2 ? &LWO_SUB_CHUNKS_U2 : &LWO_SUB_CHUNKS_U4;
    return iff_begin(parent, level, reader->file->path, reader->chunk.id, sub);
}

int lwo_sub_end(LwoReader* reader, Cursor* parent, const IffChunk* sub) {
    if (sub->data.failed)
        return lwo_damaged(reader, "the %s sub-chunk ends in the middle of a value", sub->id);
    iff_end(parent, sub);
    return STATUS_OK;
}

int lwo_read_points(LwoReader* reader) {
    ObjectRecord* object = reader->object;
    // A second point list would change point_count under the vertex maps sized by the first.
    if (reader->points_read) return lwo_damaged(reader, "a second %s chunk in one layer", ID_PNTS);
    reader->points_read = 1;
    uint32_t count = reader->chunk.size / 12;
    int failed = 0;
    float* points = static_cast<float*>(object_alloc(count, 3 * sizeof(float), reader->file->path, &failed));
    if (failed) return STATUS_FAILED;
    Cursor* data = &reader->chunk.data;
    for (uint32_t i = 0; i < count; i++) {
        points[3 * i] = iff_f32(data);
        points[3 * i + 1] = iff_f32(data);
        points[3 * i + 2] = -iff_f32(data); // LightWave's left-handed z
    }
    object->points = points;
    object->point_count = static_cast<int32_t>(count);
    return STATUS_OK;
}

void lwo_add_triangle(LwoReader* reader, int32_t polygon, uint32_t a, uint32_t b, uint32_t c) {
    ObjectRecord* object = reader->object;
    if (object->triangle_count >= reader->triangle_capacity) return;
    TriangleRecord* triangle = &object->triangles[object->triangle_count++];
    triangle->polygon = polygon;
    triangle->corners[0] = static_cast<int32_t>(a);
    triangle->corners[1] = static_cast<int32_t>(b);
    triangle->corners[2] = static_cast<int32_t>(c);
}

void lwo_add_fan(LwoReader* reader, int32_t polygon, uint32_t corners, uint32_t (*vertex)(Cursor*)) {
    if (corners == 0) return;
    Cursor* data = &reader->chunk.data;
    uint32_t a = vertex(data);
    uint32_t b = corners >= 2 ? vertex(data) : a;
    if (corners <= 2) lwo_add_triangle(reader, polygon, a, a, b);
    for (uint32_t i = 2; i < corners; i++) {
        uint32_t c = vertex(data);
        lwo_add_triangle(reader, polygon, a, b, c);
        b = c;
    }
}

int lwo_new_surfaces(LwoReader* reader, int32_t count) {
    ObjectRecord* object = reader->object;
    for (int32_t i = 0; object->surfaces != nullptr && i < object->surface_count; i++)
        shading_release(&object->surfaces[i].shading);
    block_free(object->surfaces);
    object->surfaces = nullptr;
    object->surface_count = 0;
    int failed = 0;
    SurfaceRecord* surfaces = static_cast<SurfaceRecord*>(
        object_alloc(static_cast<uint32_t>(count), sizeof(SurfaceRecord), reader->file->path, &failed));
    if (failed) return STATUS_FAILED;
    for (int32_t i = 0; i < count; i++) shading_defaults(&surfaces[i].shading);
    object->surfaces = surfaces;
    object->surface_count = count;
    return STATUS_OK;
}

int lwo_allocate_geometry(LwoReader* reader) {
    ObjectRecord* object = reader->object;
    const char* path = reader->file->path;
    int failed = 0;
    object->polygons = static_cast<PolygonRecord*>(
        object_alloc(static_cast<uint32_t>(object->polygon_count), sizeof(PolygonRecord), path, &failed));
    object->triangles = static_cast<TriangleRecord*>(object_alloc(
        static_cast<uint32_t>(reader->triangle_capacity), sizeof(TriangleRecord), path, &failed));
    object->textures = static_cast<TextureRecord*>(
        object_alloc(static_cast<uint32_t>(object->texture_count), sizeof(TextureRecord), path, &failed));
    return failed ? STATUS_FAILED : STATUS_OK;
}

static int lwo_corner_damaged(const LwoReader* reader, int32_t polygon, int32_t point) {
    log_message("Error : %s is damaged (polygon %d names point %d of %d) !", reader->file->path, polygon,
                point, reader->object->point_count);
    return STATUS_FAILED;
}

// Every corner must name a point of the object: drawing, normals and refinement index the points
// with them.
int lwo_check_corners(const LwoReader* reader) {
    const ObjectRecord* object = reader->object;
    for (int32_t t = 0; t < object->triangle_count; t++) {
        const TriangleRecord* triangle = &object->triangles[t];
        for (int k = 0; k < 3; k++) {
            if (triangle->corners[k] >= object->point_count)
                return lwo_corner_damaged(reader, triangle->polygon, triangle->corners[k]);
        }
    }
    const SubpatchCage* cage = &reader->cage;
    int32_t corner = 0;
    for (int32_t f = 0; f < cage->face_count; f++) {
        for (int32_t k = 0; k < cage->vertex_counts[f]; k++, corner++) {
            if (cage->vertices[corner] >= object->point_count)
                return lwo_corner_damaged(reader, cage->first_polygon + f, cage->vertices[corner]);
        }
    }
    return STATUS_OK;
}

int lwo_walk_chunks(LwoReader* reader, LwoStep allocate, LwoStep dispatch) {
    if (reader->object->polygon_count <= 0 && !reader->points_found) {
        log_message("Error : %s has a bad polyCount definitions ! (Nurbs & Bones are not supported..)",
                    reader->file->path);
        return STATUS_BAD_POLYGONS;
    }
    if (allocate(reader) != 0) return STATUS_FAILED;
    while (iff_left(&reader->walk) > 0) {
        if (lwo_chunk_begin(reader) != 0) return STATUS_FAILED;
        int status = dispatch(reader);
        if (status != 0) return status;
        if (reader->chunk.data.failed) {
            return lwo_damaged(reader, "the %s chunk ends in the middle of a value", reader->chunk.id);
        }
        lwo_chunk_end(reader);
    }
    return lwo_check_corners(reader);
}

const LwoPolygonGroup* lwo_polygon_group(const LwoReader* reader) {
    if (reader->group_count == 0) return nullptr;
    uint32_t here = reader->walk.position;
    const LwoPolygonGroup* group = &reader->groups[0];
    for (int32_t g = 0; g < reader->group_count; g++) {
        if (reader->groups[g].offset < here) group = &reader->groups[g];
    }
    return group;
}
