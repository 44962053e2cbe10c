#include "object/vmap.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "object/lwo_ids.h"
#include "object/object_alloc.h"

#include <cstring>

static void vmap_skip_rest(Cursor* chunk) {
    cursor_skip(chunk, iff_left(chunk));
}

static int vmap_is_color(uint32_t type) {
    return type == ID_RGB || type == ID_RGBA;
}

// Type (ID4) and dimension (U2, consulted by colour and weight maps alone: the others have one
// dimension each); 0 when the map is to be skipped whole.
static uint32_t vmap_begin(LwoReader* reader, uint32_t* dimension) {
    Cursor* chunk = &reader->chunk.data;
    uint32_t type = iff_u32(chunk);
    *dimension = iff_u16(chunk);
    if (type != ID_MORF && type != ID_SPOT && type != ID_TXUV && type != ID_WGHT && !vmap_is_color(type))
        return 0;
    if (reader->points_read) return type;
    log_message("Warning : %s has a vertex map before its points, which is ignored", reader->file->path);
    return 0;
}

// 0 (and a warning) when every slot of the kind is taken: the map is ignored.
static int vmap_has_room(const LwoReader* reader, int32_t used, int32_t capacity, const char* kind,
                         const char* name) {
    if (used < capacity) return 1;
    log_message("Warning : %s has more than %d %s maps, %s is ignored", reader->file->path, capacity, kind,
                name);
    return 0;
}

// The entries up to the end of the chunk, dimension values per point (the third, z, negated),
// less the point's own position when origin is given (a SPOT map's positions become offsets);
// entries naming a point the object does not have are skipped, unlisted points stay 0.
static float* vmap_read_values(LwoReader* reader, int dimension, const float* origin, int* failed) {
    Cursor* chunk = &reader->chunk.data;
    uint32_t point_count = static_cast<uint32_t>(reader->object->point_count);
    float* values = static_cast<float*>(
        object_alloc(point_count, static_cast<uint32_t>(dimension) * 4, reader->file->path, failed));
    if (*failed) return nullptr;
    while (iff_left(chunk) > 0 && !chunk->failed) {
        uint32_t point = lwo_vx(chunk);
        float entry[3];
        for (int i = 0; i < dimension; i++) entry[i] = iff_f32(chunk);
        if (chunk->failed || point >= point_count) continue;
        for (int i = 0; i < dimension; i++) {
            float value = i == 2 ? -entry[i] : entry[i];
            values[dimension * point + i] = origin != nullptr ? value - origin[3 * point + i] : value;
        }
    }
    return values;
}

// MORF maps hold offsets; SPOT maps hold the morphed positions themselves, kept as offsets too.
static int vmap_read_morph(LwoReader* reader, const char* name, uint32_t type) {
    ObjectRecord* object = reader->object;
    if (!vmap_has_room(reader, object->morph_count, OBJECT_MORPH_CAPACITY, "morph", name)) return 0;
    int failed = 0;
    float* deltas = vmap_read_values(reader, 3, type == ID_SPOT ? object->points : nullptr, &failed);
    if (failed) return STATUS_FAILED;
    MorphSlot* slot = &object->morphs[object->morph_count++];
    text_copy(slot->name, sizeof slot->name, name);
    slot->deltas = deltas;
    return 0;
}

static int vmap_read_uv(LwoReader* reader, const char* name) {
    ObjectRecord* object = reader->object;
    if (!vmap_has_room(reader, object->uv_map_count, OBJECT_UV_MAP_CAPACITY, "UV", name)) return 0;
    int failed = 0;
    float* uvs = vmap_read_values(reader, 2, nullptr, &failed);
    if (failed) return STATUS_FAILED;
    UvMapSlot* slot = &object->uv_maps[object->uv_map_count++];
    text_copy(slot->name, sizeof slot->name, name);
    slot->point_uvs = uvs;
    return 0;
}

static ColorMapSlot* vmap_find_color(ObjectRecord* object, const char* name) {
    for (int32_t i = 0; i < object->color_map_count; i++) {
        if (strcmp(object->color_maps[i].name, name) == 0) return &object->color_maps[i];
    }
    return nullptr;
}

// The slot of the colour map of that name: the one a VMAP or VMAD of the name took, or a new
// one; null (warned) when every slot is taken.
static ColorMapSlot* vmap_color_slot(LwoReader* reader, const char* name, uint32_t type) {
    ObjectRecord* object = reader->object;
    ColorMapSlot* slot = vmap_find_color(object, name);
    if (slot != nullptr) return slot;
    if (!vmap_has_room(reader, object->color_map_count, OBJECT_COLOR_MAP_CAPACITY, "colour", name))
        return nullptr;
    slot = &object->color_maps[object->color_map_count++];
    text_copy(slot->name, sizeof slot->name, name);
    slot->dimension = type == ID_RGBA ? 4 : 3;
    return slot;
}

// The dimension a colour map's type implies; a map that says another one has entries of a size
// the reader cannot trust, and is ignored.
static int vmap_color_dimension_fits(const LwoReader* reader, uint32_t type, uint32_t dimension,
                                     const char* name) {
    if (dimension == (type == ID_RGBA ? 4u : 3u)) return 1;
    log_message("Warning : %s: the colour map %s has %u values per entry, which is ignored",
                reader->file->path, name, dimension);
    return 0;
}

// Read a colour entry's values into rgba (alpha 1 for RGB maps): colours as 0..1, no axis flip.
// The alpha is how much of the colour LightWave lays over the surface colour, not an opacity.
static void vmap_color_values(Cursor* chunk, uint32_t dimension, float* rgba) {
    rgba[3] = 1.0f;
    for (uint32_t i = 0; i < dimension; i++) rgba[i] = iff_f32(chunk);
}

// Per-point colours; a point no entry names has no value in the map, which LightWave draws in the
// surface colour: white with alpha 0, weighing nothing. A second VMAP of the same name replaces
// the first's colours.
static int vmap_read_color(LwoReader* reader, const char* name, uint32_t type, uint32_t dimension) {
    if (!vmap_color_dimension_fits(reader, type, dimension, name)) return 0;
    ColorMapSlot* slot = vmap_color_slot(reader, name, type);
    if (slot == nullptr) return 0;
    uint32_t point_count = static_cast<uint32_t>(reader->object->point_count);
    int failed = 0;
    float* colors =
        static_cast<float*>(object_alloc(point_count, 4 * sizeof(float), reader->file->path, &failed));
    if (failed) return STATUS_FAILED;
    for (uint32_t i = 0; i < 4 * point_count; i++) colors[i] = i % 4 == 3 ? 0.0f : 1.0f;
    Cursor* chunk = &reader->chunk.data;
    while (iff_left(chunk) > 0 && !chunk->failed) {
        uint32_t point = lwo_vx(chunk);
        float rgba[4];
        vmap_color_values(chunk, dimension, rgba);
        if (!chunk->failed && point < point_count) memcpy(&colors[4 * point], rgba, sizeof rgba);
    }
    block_free(slot->point_colors);
    slot->point_colors = colors;
    slot->point_count = static_cast<int32_t>(point_count);
    return 0;
}

static WeightMapSlot* vmap_find_weight(ObjectRecord* object, const char* name) {
    for (int32_t i = 0; i < object->weight_map_count; i++) {
        if (strcmp(object->weight_maps[i].name, name) == 0) return &object->weight_maps[i];
    }
    return nullptr;
}

// The slot of the weight map of that name (a VMAP or VMAD of the name took it, or a new one);
// null when the dimension is not 1 (entries of a size the reader cannot trust) or every slot is
// taken, both warned.
static WeightMapSlot* vmap_weight_slot(LwoReader* reader, const char* name, uint32_t dimension) {
    if (dimension != 1) {
        log_message("Warning : %s: the weight map %s has %u values per entry, which is ignored",
                    reader->file->path, name, dimension);
        return nullptr;
    }
    ObjectRecord* object = reader->object;
    WeightMapSlot* slot = vmap_find_weight(object, name);
    if (slot != nullptr) return slot;
    if (!vmap_has_room(reader, object->weight_map_count, OBJECT_WEIGHT_MAP_CAPACITY, "weight", name))
        return nullptr;
    slot = &object->weight_maps[object->weight_map_count++];
    text_copy(slot->name, sizeof slot->name, name);
    return slot;
}

// One per-point weight; 0 when it names a point the object does not have.
static int vmap_weight_entry(Cursor* entries, uint32_t point_count, PointWeight* out) {
    uint32_t point = lwo_vx(entries);
    out->weight = iff_f32(entries);
    out->point = static_cast<int32_t>(point);
    return !entries->failed && point < point_count;
}

// Only the listed points get an entry, so the block grows with the map, not with the object;
// counted first so it is allocated once. A second VMAP of the same name replaces the first's.
static int vmap_read_weight(LwoReader* reader, const char* name, uint32_t dimension) {
    WeightMapSlot* slot = vmap_weight_slot(reader, name, dimension);
    if (slot == nullptr) return 0;
    uint32_t point_count = static_cast<uint32_t>(reader->object->point_count);
    Cursor counting = reader->chunk.data;
    uint32_t count = 0;
    PointWeight entry;
    while (iff_left(&counting) > 0 && !counting.failed) count += vmap_weight_entry(&counting, point_count, &entry);
    if (counting.failed) {
        reader->chunk.data = counting; // the walk reports the chunk as damaged
        return 0;
    }
    block_free(slot->point_weights);
    slot->point_weights = nullptr;
    slot->point_weight_count = 0;
    int failed = 0;
    PointWeight* entries =
        static_cast<PointWeight*>(object_alloc(count, sizeof(PointWeight), reader->file->path, &failed));
    if (failed) return STATUS_FAILED;
    uint32_t stored = 0;
    while (iff_left(&reader->chunk.data) > 0 && stored < count) {
        if (vmap_weight_entry(&reader->chunk.data, point_count, &entry)) entries[stored++] = entry;
    }
    slot->point_weights = entries;
    slot->point_weight_count = static_cast<int32_t>(count);
    return 0;
}

int vmap_read(LwoReader* reader) {
    uint32_t dimension = 0;
    uint32_t type = vmap_begin(reader, &dimension);
    if (type == 0) {
        vmap_skip_rest(&reader->chunk.data);
        return 0;
    }
    char name[TEXT_SIZE];
    iff_text(&reader->chunk.data, name);
    int status = 0;
    if (type == ID_TXUV)
        status = vmap_read_uv(reader, name);
    else if (type == ID_WGHT)
        status = vmap_read_weight(reader, name, dimension);
    else if (vmap_is_color(type))
        status = vmap_read_color(reader, name, type, dimension);
    else
        status = vmap_read_morph(reader, name, type);
    vmap_skip_rest(&reader->chunk.data);
    return status;
}

static UvMapSlot* vmap_find_uv(ObjectRecord* object, const char* name) {
    for (int32_t i = 0; i < object->uv_map_count; i++) {
        if (strcmp(object->uv_maps[i].name, name) == 0) return &object->uv_maps[i];
    }
    return nullptr;
}

// One per-polygon entry, its polygon counted in the polygon chunk the VMAD refers to; 0 when it
// names a point or polygon that does not exist.
static int vmad_entry(Cursor* entries, const ObjectRecord* object, const LwoPolygonGroup* group,
                      PolygonUv* out) {
    uint32_t point = lwo_vx(entries);
    uint32_t polygon = lwo_vx(entries);
    out->u = iff_f32(entries);
    out->v = iff_f32(entries);
    out->point = static_cast<int32_t>(point);
    out->polygon = group->first + static_cast<int32_t>(polygon);
    return !entries->failed && point < static_cast<uint32_t>(object->point_count) &&
           polygon < static_cast<uint32_t>(group->count);
}

// Counts the usable entries first, so the array is allocated once with its final size; a second
// VMAD of the same name replaces the entries of the first.
static int vmad_read_uv(LwoReader* reader, UvMapSlot* slot, const LwoPolygonGroup* group) {
    ObjectRecord* object = reader->object;
    Cursor counting = reader->chunk.data;
    uint32_t count = 0;
    PolygonUv entry;
    while (iff_left(&counting) > 0 && !counting.failed) count += vmad_entry(&counting, object, group, &entry);
    if (counting.failed) {
        reader->chunk.data = counting; // the walk reports the chunk as damaged
        return 0;
    }
    block_free(slot->polygon_uvs);
    slot->polygon_uvs = nullptr;
    slot->polygon_uv_count = 0;
    int failed = 0;
    PolygonUv* entries =
        static_cast<PolygonUv*>(object_alloc(count, sizeof(PolygonUv), reader->file->path, &failed));
    if (failed) return STATUS_FAILED;
    uint32_t stored = 0;
    while (iff_left(&reader->chunk.data) > 0 && stored < count) {
        if (vmad_entry(&reader->chunk.data, object, group, &entry)) entries[stored++] = entry;
    }
    slot->polygon_uvs = entries;
    slot->polygon_uv_count = static_cast<int32_t>(count);
    return 0;
}

// One per-polygon colour, its polygon counted as vmad_entry counts it; 0 when it names a point or
// polygon that does not exist.
static int vmad_color_entry(Cursor* entries, const ObjectRecord* object, const LwoPolygonGroup* group,
                            uint32_t dimension, PolygonColor* out) {
    uint32_t point = lwo_vx(entries);
    uint32_t polygon = lwo_vx(entries);
    vmap_color_values(entries, dimension, out->rgba);
    out->point = static_cast<int32_t>(point);
    out->polygon = group->first + static_cast<int32_t>(polygon);
    return !entries->failed && point < static_cast<uint32_t>(object->point_count) &&
           polygon < static_cast<uint32_t>(group->count);
}

// Counted first like the UV entries; a second VMAD of the same name replaces the first's entries.
static int vmad_read_color(LwoReader* reader, ColorMapSlot* slot, const LwoPolygonGroup* group,
                           uint32_t dimension) {
    Cursor counting = reader->chunk.data;
    uint32_t count = 0;
    PolygonColor entry;
    while (iff_left(&counting) > 0 && !counting.failed)
        count += vmad_color_entry(&counting, reader->object, group, dimension, &entry);
    if (counting.failed) {
        reader->chunk.data = counting; // the walk reports the chunk as damaged
        return 0;
    }
    block_free(slot->polygon_colors);
    slot->polygon_colors = nullptr;
    slot->polygon_color_count = 0;
    int failed = 0;
    PolygonColor* entries =
        static_cast<PolygonColor*>(object_alloc(count, sizeof(PolygonColor), reader->file->path, &failed));
    if (failed) return STATUS_FAILED;
    uint32_t stored = 0;
    while (iff_left(&reader->chunk.data) > 0 && stored < count) {
        if (vmad_color_entry(&reader->chunk.data, reader->object, group, dimension, &entry))
            entries[stored++] = entry;
    }
    slot->polygon_colors = entries;
    slot->polygon_color_count = static_cast<int32_t>(count);
    return 0;
}

// A colour VMAD needs no VMAP of its name: a map painted per polygon alone is a map too.
static int vmap_read_polygon_colors(LwoReader* reader, uint32_t type, uint32_t dimension) {
    char name[TEXT_SIZE];
    iff_text(&reader->chunk.data, name);
    const LwoPolygonGroup* group = lwo_polygon_group(reader);
    if (group == nullptr || !vmap_color_dimension_fits(reader, type, dimension, name)) return 0;
    ColorMapSlot* slot = vmap_color_slot(reader, name, type);
    return slot != nullptr ? vmad_read_color(reader, slot, group, dimension) : 0;
}

// One per-polygon weight, counted as vmad_entry counts it; 0 when it names a point or polygon
// that does not exist.
static int vmad_weight_entry(Cursor* entries, const ObjectRecord* object, const LwoPolygonGroup* group,
                             PolygonWeight* out) {
    uint32_t point = lwo_vx(entries);
    uint32_t polygon = lwo_vx(entries);
    out->weight = iff_f32(entries);
    out->point = static_cast<int32_t>(point);
    out->polygon = group->first + static_cast<int32_t>(polygon);
    return !entries->failed && point < static_cast<uint32_t>(object->point_count) &&
           polygon < static_cast<uint32_t>(group->count);
}

// A weight VMAD needs no VMAP of its name; a second one of the same name replaces the first's.
static int vmap_read_polygon_weights(LwoReader* reader, uint32_t dimension) {
    char name[TEXT_SIZE];
    iff_text(&reader->chunk.data, name);
    const LwoPolygonGroup* group = lwo_polygon_group(reader);
    if (group == nullptr) return 0;
    WeightMapSlot* slot = vmap_weight_slot(reader, name, dimension);
    if (slot == nullptr) return 0;
    Cursor counting = reader->chunk.data;
    uint32_t count = 0;
    PolygonWeight entry;
    while (iff_left(&counting) > 0 && !counting.failed)
        count += vmad_weight_entry(&counting, reader->object, group, &entry);
    if (counting.failed) {
        reader->chunk.data = counting; // the walk reports the chunk as damaged
        return 0;
    }
    block_free(slot->polygon_weights);
    slot->polygon_weights = nullptr;
    slot->polygon_weight_count = 0;
    int failed = 0;
    PolygonWeight* entries =
        static_cast<PolygonWeight*>(object_alloc(count, sizeof(PolygonWeight), reader->file->path, &failed));
    if (failed) return STATUS_FAILED;
    uint32_t stored = 0;
    while (iff_left(&reader->chunk.data) > 0 && stored < count) {
        if (vmad_weight_entry(&reader->chunk.data, reader->object, group, &entry)) entries[stored++] = entry;
    }
    slot->polygon_weights = entries;
    slot->polygon_weight_count = static_cast<int32_t>(count);
    return 0;
}

int vmap_read_polygon_map(LwoReader* reader) {
    Cursor* chunk = &reader->chunk.data;
    uint32_t type = iff_u32(chunk);
    uint32_t dimension = iff_u16(chunk);
    if (type == ID_MORF) {
        log_message("Warning : UVMAP mapping AND EndoMorph used simultaneously are not supported !");
    }
    if (type == ID_WGHT && reader->points_read) {
        int status = vmap_read_polygon_weights(reader, dimension);
        vmap_skip_rest(chunk);
        return status;
    }
    if (vmap_is_color(type) && reader->points_read) {
        int status = vmap_read_polygon_colors(reader, type, dimension);
        vmap_skip_rest(chunk);
        return status;
    }
    if (type != ID_TXUV || !reader->points_read) {
        if (type == ID_TXUV || type == ID_WGHT || vmap_is_color(type))
            log_message("Warning : %s has a vertex map before its points, which is ignored",
                        reader->file->path);
        vmap_skip_rest(chunk);
        return 0;
    }
    char name[TEXT_SIZE];
    iff_text(chunk, name);
    UvMapSlot* slot = vmap_find_uv(reader->object, name);
    const LwoPolygonGroup* group = lwo_polygon_group(reader);
    int status = slot != nullptr && group != nullptr ? vmad_read_uv(reader, slot, group) : 0;
    vmap_skip_rest(chunk);
    return status;
}

// The extra vertices: one per triangle corner of an entry's polygon that is the entry's point.
static uint64_t uv_count_extra(const ObjectRecord* object, const UvMapSlot* slot) {
    uint64_t extra = 0;
    for (int32_t e = 0; e < slot->polygon_uv_count; e++) {
        const PolygonUv* entry = &slot->polygon_uvs[e];
        const PolygonRecord* polygon = &object->polygons[entry->polygon];
        for (int32_t t = 0; t < polygon->triangle_count; t++) {
            const int32_t* corners = object->triangles[polygon->first_triangle + t].corners;
            for (int k = 0; k < 3; k++) extra += corners[k] == entry->point ? 1 : 0;
        }
    }
    return extra;
}

// Built once per map: every surface that uses it sees the same arrays, whose numbering does not
// depend on the surface.
static int uv_build_vertices(const ObjectRecord* object, UvMapSlot* slot) {
    uint64_t total = static_cast<uint64_t>(object->point_count) + uv_count_extra(object, slot);
    uint32_t count = total <= INT32_MAX ? static_cast<uint32_t>(total) : UINT32_MAX;
    int failed = 0;
    float* vertices = static_cast<float*>(object_alloc(count, 3 * sizeof(float), object->path, &failed));
    float* tex_coords = static_cast<float*>(object_alloc(count, 2 * sizeof(float), object->path, &failed));
    int32_t* vertex_points =
        static_cast<int32_t*>(object_alloc(count, sizeof(int32_t), object->path, &failed));
    if (failed) {
        block_free(vertices);
        block_free(tex_coords);
        block_free(vertex_points);
        return STATUS_FAILED;
    }
    int32_t points = object->point_count;
    if (points > 0) {
        memcpy(vertices, object->points, static_cast<size_t>(points) * 3 * sizeof(float));
        memcpy(tex_coords, slot->point_uvs, static_cast<size_t>(points) * 2 * sizeof(float));
    }
    for (int32_t i = 0; i < points; i++) vertex_points[i] = i;
    int32_t next = points;
    for (int32_t e = 0; e < slot->polygon_uv_count; e++) {
        const PolygonUv* entry = &slot->polygon_uvs[e];
        const PolygonRecord* polygon = &object->polygons[entry->polygon];
        for (int32_t t = 0; t < polygon->triangle_count; t++) {
            const int32_t* corners = object->triangles[polygon->first_triangle + t].corners;
            for (int k = 0; k < 3; k++) {
                if (corners[k] != entry->point) continue;
                memcpy(&vertices[3 * next], &object->points[3 * entry->point], 3 * sizeof(float));
                tex_coords[2 * next] = entry->u;
                tex_coords[2 * next + 1] = entry->v;
                vertex_points[next++] = entry->point;
            }
        }
    }
    slot->point_count = points;
    slot->vertex_count = static_cast<int32_t>(count);
    slot->tex_coord_count = static_cast<int32_t>(count);
    slot->vertices = vertices;
    slot->tex_coords = tex_coords;
    slot->vertex_points = vertex_points;
    return 0;
}

// Points the corners of the surface's own triangles at the extra vertices, numbered as
// uv_build_vertices numbered them.
static int uv_rewrite_indices(const ObjectRecord* object, int32_t index, const UvMapSlot* slot) {
    SurfaceRecord* surface = &object->surfaces[index];
    int failed = 0;
    // place[t]: where triangle t stands in the surface's indices, or -1 for other surfaces.
    int32_t* place = static_cast<int32_t*>(
        object_alloc(static_cast<uint32_t>(object->triangle_count), sizeof(int32_t), object->path, &failed));
    if (failed) return STATUS_FAILED;
    int32_t k_of_surface = 0;
    for (int32_t t = 0; t < object->triangle_count; t++) {
        int32_t polygon_surface = object->polygons[object->triangles[t].polygon].surface;
        place[t] = polygon_surface == index ? k_of_surface++ : -1;
    }
    int32_t next = slot->point_count;
    for (int32_t e = 0; e < slot->polygon_uv_count; e++) {
        const PolygonUv* entry = &slot->polygon_uvs[e];
        const PolygonRecord* polygon = &object->polygons[entry->polygon];
        for (int32_t t = polygon->first_triangle; t < polygon->first_triangle + polygon->triangle_count;
             t++) {
            for (int k = 0; k < 3; k++) {
                if (object->triangles[t].corners[k] != entry->point) continue;
                if (place[t] >= 0) surface->indices[3 * place[t] + k] = next;
                next++;
            }
        }
    }
    block_free(place);
    return 0;
}

int vmap_uv_expand(ObjectRecord* object, int32_t index) {
    SurfaceRecord* surface = &object->surfaces[index];
    UvMapSlot* slot = vmap_find_uv(object, surface->uv_map_name);
    if (slot == nullptr) {
        log_message("Warning : %s: surface %s names the UV map \"%s\", which the object does not have",
                    object->path, surface->name, surface->uv_map_name);
        return 0;
    }
    surface->uv_map = slot;
    if (slot->vertices == nullptr && slot->vertex_count == 0 && uv_build_vertices(object, slot) != 0)
        return STATUS_FAILED;
    return uv_rewrite_indices(object, index, slot);
}
