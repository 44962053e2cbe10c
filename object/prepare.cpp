#include "object/prepare.h"

#include "object/lwo2.h"
#include "object/vmap.h"
#include "storage/block.h"

#include <cmath>
#include <cstring>

// The surface of triangle t, or -1 when its polygon's tag names no surface.
static int32_t prepare_surface_of(const ObjectRecord* object, int32_t t) {
    int32_t surface = object->polygons[object->triangles[t].polygon].surface;
    return (surface >= 0 && surface < object->surface_count) ? surface : -1;
}

// Each surface's triangles, in object order, as one index list ready for a triangle list.
static int prepare_indices(ObjectRecord* object) {
    for (int32_t t = 0; t < object->triangle_count; t++) {
        int32_t s = prepare_surface_of(object, t);
        if (s >= 0) object->surfaces[s].triangle_count++;
    }
    int failed = 0;
    for (int32_t s = 0; s < object->surface_count; s++) {
        SurfaceRecord* surface = &object->surfaces[s];
        surface->indices = static_cast<int32_t*>(
            lwo2_alloc(static_cast<uint32_t>(surface->triangle_count), 3 * sizeof(int32_t), &failed));
        surface->triangle_count = 0; // counts up again while the list is filled
    }
    if (failed) return -1;
    for (int32_t t = 0; t < object->triangle_count; t++) {
        int32_t s = prepare_surface_of(object, t);
        if (s < 0) continue;
        SurfaceRecord* surface = &object->surfaces[s];
        memcpy(&surface->indices[3 * surface->triangle_count++], object->triangles[t].corners,
               3 * sizeof(int32_t));
    }
    return 0;
}

// A texture size of 0 would put every point at infinity: that axis then maps every point to the
// texture's middle instead.
static float prepare_planar_term(float offset, float size) {
    return size != 0.0f ? offset / size : 0.0f;
}

// Planar coordinates for every point, z taken back to the file's axis (held z is negated).
static void prepare_planar(const ObjectRecord* object, SurfaceRecord* surface) {
    if (surface->axis < 0 || surface->axis > 2) return;
    const float* size = surface->texture_size;
    const float* center = surface->texture_center;
    for (int32_t i = 0; i < object->point_count; i++) {
        const float* p = &object->points[3 * i];
        float a = prepare_planar_term(p[0] - center[0], size[0]) + 0.5f;
        float b = prepare_planar_term(p[1] - center[1], size[1]) + 0.5f;
        float c = 0.5f - prepare_planar_term(center[2] + p[2], size[2]);
        float* uv = &surface->tex_coords[2 * i];
        uv[0] = surface->axis == 0 ? c : a;
        uv[1] = surface->axis == 1 ? c : b;
    }
}

static int prepare_surface(ObjectRecord* object, int32_t s) {
    SurfaceRecord* surface = &object->surfaces[s];
    int failed = 0;
    surface->tex_coord_count = object->point_count;
    surface->tex_coords = static_cast<float*>(
        lwo2_alloc(static_cast<uint32_t>(object->point_count), 2 * sizeof(float), &failed));
    if (failed) return -1;
    if (surface->image == nullptr) return 0;
    if (surface->projection == PROJECTION_PLANAR) prepare_planar(object, surface);
    if (surface->projection == PROJECTION_UV) return uv_map_expand(object, s);
    return 0;
}

// Face normals of length unit_scale into the triangles (when store_faces), their per-point
// averages into normals. counters has point_count entries.
static void prepare_normals(ObjectRecord* object, const float* positions, float* normals, int32_t* counters,
                            int store_faces) {
    memset(counters, 0, static_cast<size_t>(object->point_count) * sizeof(int32_t));
    for (int32_t t = 0; t < object->triangle_count; t++) {
        TriangleRecord* triangle = &object->triangles[t];
        const float* pa = &positions[3 * triangle->corners[0]];
        const float* pb = &positions[3 * triangle->corners[1]];
        const float* pc = &positions[3 * triangle->corners[2]];
        float e1[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        float e2[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
        float length = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length == 0.0f) length = 1.0f; // a degenerate triangle keeps the zero vector
        float divisor = length / object->unit_scale;
        for (int i = 0; i < 3; i++) n[i] /= divisor;
        if (store_faces) memcpy(triangle->normal, n, sizeof n);
        for (int k = 0; k < 3; k++) {
            int32_t point = triangle->corners[k];
            for (int i = 0; i < 3; i++) normals[3 * point + i] += n[i];
            counters[point]++;
        }
    }
    // The plain average, not normalised again: of length unit_scale only where the faces agree.
    for (int32_t p = 0; p < object->point_count; p++) {
        if (counters[p] == 0) continue;
        for (int i = 0; i < 3; i++) normals[3 * p + i] /= static_cast<float>(counters[p]);
    }
}

// The vertex normals of the fully morphed shape (points + deltas) of every morph slot.
static int prepare_morph_normals(ObjectRecord* object, int32_t* counters) {
    uint32_t points = static_cast<uint32_t>(object->point_count);
    int failed = 0;
    float* shape = static_cast<float*>(lwo2_alloc(points, 3 * sizeof(float), &failed));
    for (int32_t m = 0; m < object->morph_count && !failed; m++) {
        MorphSlot* morph = &object->morphs[m];
        morph->normals = static_cast<float*>(lwo2_alloc(points, 3 * sizeof(float), &failed));
        if (failed) break;
        for (uint32_t i = 0; i < 3 * points; i++) shape[i] = object->points[i] + morph->deltas[i];
        prepare_normals(object, shape, morph->normals, counters, 0);
    }
    block_free(shape);
    return failed ? -1 : 0;
}

static int prepare_all_normals(ObjectRecord* object) {
    int failed = 0;
    int32_t* counters = static_cast<int32_t*>(
        lwo2_alloc(static_cast<uint32_t>(object->point_count), sizeof(int32_t), &failed));
    if (failed) return -1;
    if (object->point_count > 0) {
        prepare_normals(object, object->points, object->normals, counters, 1);
        failed = prepare_morph_normals(object, counters) != 0;
    }
    block_free(counters);
    return failed ? -1 : 0;
}

static float* prepare_copy(const float* source, int32_t point_count, int* failed) {
    float* copy =
        static_cast<float*>(lwo2_alloc(static_cast<uint32_t>(point_count), 3 * sizeof(float), failed));
    if (copy != nullptr) memcpy(copy, source, static_cast<size_t>(point_count) * 3 * sizeof(float));
    return copy;
}

int object_prepare(ObjectRecord* object) {
    if (object == nullptr) return -2;
    object->cull_back_faces = 1;
    for (float& scale : object->transform.scale) scale = 1.0f;
    int failed = 0;
    object->normal_count = object->point_count;
    object->normals = static_cast<float*>(
        lwo2_alloc(static_cast<uint32_t>(object->point_count), 3 * sizeof(float), &failed));
    if (failed || prepare_indices(object) != 0) return -1;
    object->needs_normals = 0; // decided again from the surfaces, whatever the readers set
    for (int32_t s = 0; s < object->surface_count; s++) {
        const SurfaceRecord* surface = &object->surfaces[s];
        if (surface->double_sided || surface->transparent) object->cull_back_faces = 0;
        if (surface->smooth || surface->reflective) object->needs_normals = 1;
        if (prepare_surface(object, s) != 0) return -1;
    }
    if (object->needs_normals && prepare_all_normals(object) != 0) return -1;
    object->base_points = prepare_copy(object->points, object->point_count, &failed);
    if (object->needs_normals)
        object->base_normals = prepare_copy(object->normals, object->point_count, &failed);
    if (object->morph_count > 0) object->cull_back_faces = 0;
    return failed ? -1 : 0;
}
