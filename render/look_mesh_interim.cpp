// Interim look mesh, until object/look_mesh.cpp lands: the object's own triangles with a vertex
// per corner (no ear clipping, no colour or UV maps), the rest-shape normals on smooth surfaces
// and the face normal on faceted ones. Weak symbols, so that the object module's definitions
// replace these wherever both are linked. This file goes once object/look_mesh.cpp is merged.
#include "object/look_mesh.h"

#include "core/block.h"
#include "core/log.h"

#include <cmath>
#include <cstring>

static void interim_face_normal(const float* points, const int32_t* corners, float out[3]) {
    const float* a = points + 3 * corners[0];
    const float* b = points + 3 * corners[1];
    const float* c = points + 3 * corners[2];
    float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    // The object's corners run clockwise from the front in drawing axes: u x v points behind.
    float n[3] = {v[1] * u[2] - v[2] * u[1], v[2] * u[0] - v[0] * u[2], v[0] * u[1] - v[1] * u[0]};
    float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; k++) out[k] = length > 0.0f ? n[k] / length : 0.0f;
}

static int32_t interim_surface(const ObjectRecord* object, int32_t triangle) {
    int32_t polygon = object->triangles[triangle].polygon;
    int32_t surface = polygon >= 0 && polygon < object->polygon_count ? object->polygons[polygon].surface : 0;
    return surface >= 0 && surface < object->surface_count ? surface : 0;
}

// Per-point normals of a shape: the face normals around each point, summed and made length 1.
static void interim_point_normals(const ObjectRecord* object, const float* points, float* out) {
    memset(out, 0, sizeof(float) * 3 * static_cast<size_t>(object->point_count));
    for (int32_t t = 0; t < object->triangle_count; t++) {
        float n[3];
        interim_face_normal(points, object->triangles[t].corners, n);
        for (int c = 0; c < 3; c++)
            for (int k = 0; k < 3; k++) out[3 * object->triangles[t].corners[c] + k] += n[k];
    }
    for (int32_t p = 0; p < object->point_count; p++) {
        float* n = out + 3 * p;
        float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int k = 0; k < 3; k++) n[k] = length > 0.0f ? n[k] / length : 0.0f;
    }
}

__attribute__((weak)) void look_mesh_shape(const LookMesh* mesh, const ObjectRecord* object, const float* points,
                                           float* positions, float* normals) {
    float* smooth = static_cast<float*>(block_alloc(sizeof(float) * 3 * static_cast<uint32_t>(object->point_count)));
    if (smooth != nullptr) interim_point_normals(object, points, smooth);
    for (int32_t v = 0; v < mesh->vertex_count; v++) {
        int32_t t = v / 3;
        int32_t point = mesh->vertex_points[v];
        for (int k = 0; k < 3; k++) positions[3 * v + k] = points[3 * point + k];
        const SurfaceRecord* surface = &object->surfaces[interim_surface(object, t)];
        if (surface->shading.smoothing_angle > 0.0f && smooth != nullptr)
            memcpy(normals + 3 * v, smooth + 3 * point, sizeof(float) * 3);
        else
            interim_face_normal(points, object->triangles[t].corners, normals + 3 * v);
    }
    block_free(smooth);
}

static int interim_arrays(LookMesh* mesh, int32_t count, int32_t surfaces) {
    uint32_t n = static_cast<uint32_t>(count);
    mesh->positions = static_cast<float*>(block_alloc(n * 12 + 4));
    mesh->normals = static_cast<float*>(block_alloc(n * 12 + 4));
    mesh->vertex_points = static_cast<int32_t*>(block_alloc(n * 4 + 4));
    mesh->indices = static_cast<uint32_t*>(block_alloc(n * 4 + 4));
    mesh->triangle_polygons = static_cast<int32_t*>(block_alloc(n / 3 * 4 + 4));
    mesh->ranges = static_cast<LookSurfaceRange*>(block_alloc(static_cast<uint32_t>(surfaces) * 8 + 8));
    return mesh->positions && mesh->normals && mesh->vertex_points && mesh->indices && mesh->triangle_polygons &&
           mesh->ranges;
}

__attribute__((weak)) int look_mesh_build(const ObjectRecord* object, LookMesh* mesh) {
    if (object == nullptr || mesh == nullptr) return STATUS_MISSING_ARGUMENT;
    *mesh = LookMesh{};
    int32_t count = 3 * object->triangle_count;
    if (!interim_arrays(mesh, count, object->surface_count)) {
        look_mesh_release(mesh);
        log_message("Not enough memory for the look mesh of %s", object->path);
        return STATUS_FAILED;
    }
    mesh->vertex_count = count;
    mesh->index_count = count;
    mesh->surface_count = object->surface_count;
    // Triangles in surface order, so that each surface is one range of indices.
    int32_t v = 0;
    for (int32_t s = 0; s < object->surface_count; s++) {
        mesh->ranges[s].first_index = v;
        for (int32_t t = 0; t < object->triangle_count; t++) {
            if (interim_surface(object, t) != s) continue;
            mesh->triangle_polygons[v / 3] = object->triangles[t].polygon;
            for (int c = 0; c < 3; c++, v++) {
                mesh->vertex_points[v] = object->triangles[t].corners[c];
                mesh->indices[v] = static_cast<uint32_t>(v);
            }
        }
        mesh->ranges[s].index_count = v - mesh->ranges[s].first_index;
    }
    look_mesh_shape(mesh, object, object->points, mesh->positions, mesh->normals);
    return STATUS_OK;
}

__attribute__((weak)) void look_mesh_release(LookMesh* mesh) {
    if (mesh == nullptr) return;
    block_free(mesh->positions);
    block_free(mesh->normals);
    block_free(mesh->vertex_points);
    block_free(mesh->colors);
    for (int i = 0; i < LOOK_UV_CAPACITY; i++) block_free(mesh->uvs[i]);
    block_free(mesh->indices);
    block_free(mesh->ranges);
    block_free(mesh->triangle_polygons);
    *mesh = LookMesh{};
}
