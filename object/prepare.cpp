#include "object/prepare.h"

#include "core/block.h"
#include "object/object_alloc.h"
#include "object/vmap.h"

#include <cmath>
#include <cstring>

// Each surface's triangles, in object order, as one index list ready for a triangle list.
static int prepare_indices(ObjectRecord* object) {
    // Counts in locals: the stores into int32_t arrays below would make the compiler reload them.
    const int32_t triangle_count = object->triangle_count;
    int failed = 0;
    // Per triangle its surface (-1: none), then per surface the next free place in its list.
    int32_t* surface_of = static_cast<int32_t*>(
        object_alloc(static_cast<uint32_t>(object->triangle_count), sizeof(int32_t), object->path, &failed));
    int32_t* filled = static_cast<int32_t*>(
        object_alloc(static_cast<uint32_t>(object->surface_count), sizeof(int32_t), object->path, &failed));
    if (failed) {
        block_free(surface_of);
        block_free(filled);
        return STATUS_FAILED;
    }
    for (int32_t t = 0; t < triangle_count; t++) {
        int32_t s = object->polygons[object->triangles[t].polygon].surface;
        surface_of[t] = (s >= 0 && s < object->surface_count) ? s : -1;
        if (surface_of[t] >= 0) filled[surface_of[t]]++;
    }
    for (int32_t s = 0; s < object->surface_count && !failed; s++) {
        SurfaceRecord* surface = &object->surfaces[s];
        surface->triangle_count = filled[s];
        surface->indices = static_cast<int32_t*>(
            object_alloc(static_cast<uint32_t>(filled[s]), 3 * sizeof(int32_t), object->path, &failed));
        filled[s] = 0;
    }
    for (int32_t t = 0; t < triangle_count && !failed; t++) {
        int32_t s = surface_of[t];
        if (s < 0) continue;
        int32_t* triple = &object->surfaces[s].indices[3 * filled[s]++];
        const int32_t* corners = object->triangles[t].corners;
        triple[0] = corners[0];
        triple[1] = corners[1];
        triple[2] = corners[2];
    }
    block_free(surface_of);
    block_free(filled);
    return failed ? STATUS_FAILED : STATUS_OK;
}

// A texture size of 0 would put every point at infinity: that axis then maps every point to the
// texture's middle instead.
static float prepare_planar_term(float offset, float size) {
    return size != 0.0f ? offset / size : 0.0f;
}

// Planar coordinates for every point, z taken back to the file's axis (held z is negated).
static void prepare_planar(const ObjectRecord* object, SurfaceRecord* surface) {
    const int32_t point_count = object->point_count;
    if (surface->axis < 0 || surface->axis > 2) return;
    const float* size = surface->texture_size;
    const float* center = surface->texture_center;
    for (int32_t i = 0; i < point_count; i++) {
        const float* p = &object->points[3 * i];
        float a = prepare_planar_term(p[0] - center[0], size[0]) + 0.5f;
        float b = prepare_planar_term(p[1] - center[1], size[1]) + 0.5f;
        float c = 0.5f - prepare_planar_term(center[2] + p[2], size[2]);
        float* uv = &surface->tex_coords[2 * i];
        uv[0] = surface->axis == 0 ? c : a;
        uv[1] = surface->axis == 1 ? c : b;
    }
}

// Drawing reads a surface's own coordinates, one pair per point, only where it draws the surface
// with its image from the object's points (a projection that computes none reads zeros), and
// only at the corners of its triangles. A planar-mapped surface keeps its array whether its image
// loaded or not, so that code reading a planar surface's coordinates never meets a null array.
// An object may name tens of thousands of surfaces that no polygon uses, untextured or not: an
// array per surface of every point would take memory by the product of the two counts.
static int prepare_needs_coordinates(const SurfaceRecord* surface) {
    return surface->texture != nullptr || surface->projection == PROJECTION_PLANAR;
}

// A surface no polygon uses is not drawn: it gets no coordinates, and its UV map is not expanded
// for it.
static int prepare_surface(ObjectRecord* object, int32_t s) {
    SurfaceRecord* surface = &object->surfaces[s];
    if (surface->triangle_count == 0 || !prepare_needs_coordinates(surface)) return 0;
    int failed = 0;
    surface->tex_coord_count = object->point_count;
    surface->tex_coords = static_cast<float*>(
        object_alloc(static_cast<uint32_t>(object->point_count), 2 * sizeof(float), object->path, &failed));
    if (failed) return STATUS_FAILED;
    if (surface->texture == nullptr) return 0;
    if (surface->projection == PROJECTION_PLANAR) prepare_planar(object, surface);
    if (surface->projection == PROJECTION_UV) return vmap_uv_expand(object, s);
    return 0;
}

// The normals of one shape (positions) are built in passes over the triangles, so that the face
// normals, which do not depend on each other, are not held up by the sums.
struct NormalWork {
    float* faces;       // triangle_count triples: the face normals of the shape
    float* reciprocals; // point_count: 1 / the number of triangle corners at the point, or 0
};

// Face normals of length unit_scale (the zero vector for a degenerate triangle).
static void prepare_face_normals(const ObjectRecord* object, const float* positions, const NormalWork* work) {
    const int32_t triangle_count = object->triangle_count;
    const TriangleRecord* triangles = object->triangles;
    float* faces = work->faces;
    const float unit_scale = object->unit_scale;
    for (int32_t t = 0; t < triangle_count; t++) {
        const int32_t* corners = triangles[t].corners;
        const float* pa = &positions[3 * corners[0]];
        const float* pb = &positions[3 * corners[1]];
        const float* pc = &positions[3 * corners[2]];
        float e1[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        float e2[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
        float length = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        float scale = unit_scale / (length != 0.0f ? length : 1.0f);
        faces[3 * t] = n[0] * scale;
        faces[3 * t + 1] = n[1] * scale;
        faces[3 * t + 2] = n[2] * scale;
    }
}

// Each point's normal is the plain average of the face normals at its corners (a corner that
// occurs twice in a degenerate triangle counts twice), not normalised again: of length
// unit_scale only where the faces agree. A point no triangle uses keeps the zero vector.
static void prepare_vertex_normals(const ObjectRecord* object, const NormalWork* work, float* normals) {
    const int32_t triangle_count = object->triangle_count;
    const int32_t point_count = object->point_count;
    const TriangleRecord* triangles = object->triangles;
    const float* faces = work->faces;
    for (int32_t t = 0; t < triangle_count; t++) {
        const float face[3] = {faces[3 * t], faces[3 * t + 1], faces[3 * t + 2]};
        for (int k = 0; k < 3; k++) {
            float* sum = &normals[3 * triangles[t].corners[k]];
            sum[0] += face[0];
            sum[1] += face[1];
            sum[2] += face[2];
        }
    }
    const float* reciprocals = work->reciprocals;
    for (int32_t p = 0; p < point_count; p++) {
        for (int i = 0; i < 3; i++) normals[3 * p + i] *= reciprocals[p];
    }
}

// 1 / the number of triangle corners at each point (0 for a point no triangle uses), counted as
// integers first: float sums into the same points would wait on each other.
static int prepare_reciprocals(const ObjectRecord* object, float* reciprocals) {
    const int32_t triangle_count = object->triangle_count;
    const int32_t point_count = object->point_count;
    int failed = 0;
    int32_t* counts = static_cast<int32_t*>(
        object_alloc(static_cast<uint32_t>(object->point_count), sizeof(int32_t), object->path, &failed));
    if (failed) return STATUS_FAILED;
    for (int32_t t = 0; t < triangle_count; t++) {
        for (int k = 0; k < 3; k++) counts[object->triangles[t].corners[k]]++;
    }
    for (int32_t p = 0; p < point_count; p++) {
        reciprocals[p] = counts[p] > 0 ? 1.0f / static_cast<float>(counts[p]) : 0.0f;
    }
    block_free(counts);
    return 0;
}

// The vertex normals of the fully morphed shape (points + deltas) of every morph slot; the
// triangles keep the rest shape's face normals.
static int prepare_morph_normals(ObjectRecord* object, const NormalWork* work) {
    uint32_t points = static_cast<uint32_t>(object->point_count);
    int failed = 0;
    float* shape = static_cast<float*>(object_alloc(points, 3 * sizeof(float), object->path, &failed));
    for (int32_t m = 0; m < object->morph_count && !failed; m++) {
        MorphSlot* morph = &object->morphs[m];
        morph->normals = static_cast<float*>(object_alloc(points, 3 * sizeof(float), object->path, &failed));
        if (failed) break;
        for (uint32_t i = 0; i < 3 * points; i++) shape[i] = object->points[i] + morph->deltas[i];
        prepare_face_normals(object, shape, work);
        prepare_vertex_normals(object, work, morph->normals);
    }
    block_free(shape);
    return failed ? STATUS_FAILED : STATUS_OK;
}

static int prepare_all_normals(ObjectRecord* object) {
    const int32_t triangle_count = object->triangle_count;
    if (object->point_count == 0 || object->triangle_count == 0) return 0;
    int failed = 0;
    NormalWork work;
    work.reciprocals = static_cast<float*>(
        object_alloc(static_cast<uint32_t>(object->point_count), sizeof(float), object->path, &failed));
    work.faces = static_cast<float*>(object_alloc(static_cast<uint32_t>(object->triangle_count),
                                                  3 * sizeof(float), object->path, &failed));
    if (!failed) failed = prepare_reciprocals(object, work.reciprocals) != 0;
    if (!failed) {
        prepare_face_normals(object, object->points, &work);
        for (int32_t t = 0; t < triangle_count; t++) {
            memcpy(object->triangles[t].normal, &work.faces[3 * t], 3 * sizeof(float));
        }
        prepare_vertex_normals(object, &work, object->normals);
        failed = prepare_morph_normals(object, &work) != 0;
    }
    block_free(work.reciprocals);
    block_free(work.faces);
    return failed ? STATUS_FAILED : STATUS_OK;
}

// The normals of the expanded UV maps' vertices, from the points they copy. Like the vertices
// themselves they keep the rest shape: a surface drawn from a map does not follow morphs.
static int prepare_uv_normals(ObjectRecord* object) {
    int failed = 0;
    for (int32_t m = 0; m < object->uv_map_count && !failed; m++) {
        UvMapSlot* map = &object->uv_maps[m];
        if (map->vertex_points == nullptr) continue;
        map->vertex_normals = static_cast<float*>(
            object_alloc(static_cast<uint32_t>(map->vertex_count), 3 * sizeof(float), object->path, &failed));
        for (int32_t v = 0; v < map->vertex_count && !failed; v++) {
            memcpy(&map->vertex_normals[3 * v], &object->normals[3 * map->vertex_points[v]],
                   3 * sizeof(float));
        }
    }
    return failed ? STATUS_FAILED : STATUS_OK;
}

int object_prepare(ObjectRecord* object) {
    if (object == nullptr) return STATUS_MISSING_ARGUMENT;
    object->cull_back_faces = 1;
    int failed = 0;
    object->normal_count = object->point_count;
    object->normals = static_cast<float*>(
        object_alloc(static_cast<uint32_t>(object->point_count), 3 * sizeof(float), object->path, &failed));
    if (failed || prepare_indices(object) != 0) return STATUS_FAILED;
    object->needs_normals = 0; // decided again from the surfaces, whatever the readers set
    for (int32_t s = 0; s < object->surface_count; s++) {
        const SurfaceRecord* surface = &object->surfaces[s];
        if (surface->double_sided || surface->transparent) object->cull_back_faces = 0;
        if (surface->smooth || surface->reflective) object->needs_normals = 1;
        if (prepare_surface(object, s) != 0) return STATUS_FAILED;
    }
    if (object->needs_normals && (prepare_all_normals(object) != 0 || prepare_uv_normals(object) != 0))
        return STATUS_FAILED;
    if (object->morph_count > 0) object->cull_back_faces = 0;
    return failed ? STATUS_FAILED : STATUS_OK;
}
