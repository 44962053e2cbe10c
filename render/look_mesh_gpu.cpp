#include "render/look_mesh_gpu.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "render/look_gl.h"
#include "render/look_layers.h"
#include "render/look_glsl.h"
#include "scene/scene.h"

#include <algorithm>
#include <cstring>

// Objects the look keeps meshes of at once: the scene's object table holds at most
// SCENE_OBJECT_CAPACITY, and a scene shown over another (or one reloaded while the old one still
// plays) doubles that.
constexpr int LOOK_MESH_CAPACITY = 2 * SCENE_OBJECT_CAPACITY;

static struct {
    LookGpuMesh meshes[LOOK_MESH_CAPACITY];
    int32_t count;
} look_meshes;

static const float LOOK_WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};

static uint32_t look_mesh_bytes(int32_t count, int32_t size) {
    return static_cast<uint32_t>(count) * static_cast<uint32_t>(size);
}

static void look_mesh_buffer(GLuint buffer, GLenum target, uint32_t bytes, const void* data, GLenum usage) {
    glBindBuffer(target, buffer);
    glBufferData(target, bytes, data, usage);
}

static void look_mesh_attribute(GLuint buffer, int location, int size) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE, 0, nullptr);
}

// Polygon edges: the edges of a polygon's triangles that no other triangle of the same polygon
// shares (the cuts of the triangulation are shared, the outline is not), by object points.
struct LookEdge {
    int32_t surface;
    int32_t polygon;
    int32_t low;
    int32_t high;
    uint32_t a;
    uint32_t b;
};

static bool look_edge_less(const LookEdge& x, const LookEdge& y) {
    if (x.surface != y.surface) return x.surface < y.surface;
    if (x.polygon != y.polygon) return x.polygon < y.polygon;
    if (x.low != y.low) return x.low < y.low;
    return x.high < y.high;
}

static bool look_edge_same(const LookEdge& x, const LookEdge& y) {
    return x.polygon == y.polygon && x.low == y.low && x.high == y.high;
}

static int32_t look_mesh_surface_of(const LookMesh* mesh, int32_t index) {
    for (int32_t s = 0; s < mesh->surface_count; s++) {
        const LookSurfaceRange* r = &mesh->ranges[s];
        if (index >= r->first_index && index < r->first_index + r->index_count) return s;
    }
    return 0;
}

static void look_mesh_edges_collect(const LookMesh* mesh, LookEdge* edges) {
    int32_t surface = 0;
    for (int32_t t = 0; t < mesh->index_count / 3; t++) {
        const LookSurfaceRange* r = &mesh->ranges[surface];
        if (3 * t < r->first_index || 3 * t >= r->first_index + r->index_count)
            surface = look_mesh_surface_of(mesh, 3 * t);
        for (int c = 0; c < 3; c++) {
            uint32_t a = mesh->indices[3 * t + c];
            uint32_t b = mesh->indices[3 * t + (c + 1) % 3];
            int32_t pa = mesh->vertex_points[a];
            int32_t pb = mesh->vertex_points[b];
            edges[3 * t + c] = {surface, mesh->triangle_polygons[t], std::min(pa, pb), std::max(pa, pb), a, b};
        }
    }
}

static int look_mesh_edges(LookGpuMesh* gpu) {
    const LookMesh* mesh = &gpu->mesh;
    int32_t count = mesh->index_count;
    LookEdge* edges = static_cast<LookEdge*>(block_alloc(look_mesh_bytes(count, sizeof(LookEdge)) + 1));
    uint32_t* lines = static_cast<uint32_t*>(block_alloc(look_mesh_bytes(count, 8) + 1));
    if (edges == nullptr || lines == nullptr) {
        block_free(edges);
        block_free(lines);
        return STATUS_NO_MEMORY;
    }
    look_mesh_edges_collect(mesh, edges);
    std::sort(edges, edges + count, look_edge_less);
    int32_t n = 0;
    for (int32_t i = 0; i < count;) {
        int32_t j = i + 1;
        while (j < count && look_edge_same(edges[i], edges[j])) j++;
        LookSurfaceRange* range = &gpu->line_ranges[edges[i].surface];
        if (range->index_count == 0) range->first_index = n;
        if (j - i == 1) {
            lines[n++] = edges[i].a;
            lines[n++] = edges[i].b;
            range->index_count = n - range->first_index;
        }
        i = j;
    }
    glGenBuffers(1, &gpu->line_buffer);
    look_mesh_buffer(gpu->line_buffer, GL_ARRAY_BUFFER, look_mesh_bytes(n, 4), lines, GL_STATIC_DRAW);
    gpu->line_count = n;
    block_free(edges);
    block_free(lines);
    return STATUS_OK;
}

// A mesh without a colour map is drawn by programs that read no colour; white keeps the
// attribute defined all the same. A colour's alpha is its weight over the surface colour, never
// an opacity: vertex paint does not make a surface see-through.
static void look_mesh_colors(LookGpuMesh* gpu) {
    const LookMesh* mesh = &gpu->mesh;
    if (mesh->colors != nullptr) {
        look_mesh_buffer(gpu->buffers[2], GL_ARRAY_BUFFER, look_mesh_bytes(mesh->vertex_count, 16), mesh->colors,
                         GL_STATIC_DRAW);
        look_mesh_attribute(gpu->buffers[2], LOOK_ATTRIBUTE_COLOR, 4);
        return;
    }
    glDisableVertexAttribArray(LOOK_ATTRIBUTE_COLOR);
    glVertexAttrib4fv(LOOK_ATTRIBUTE_COLOR, LOOK_WHITE);
}

static void look_mesh_upload(LookGpuMesh* gpu) {
    const LookMesh* mesh = &gpu->mesh;
    glGenVertexArrays(1, &gpu->vertex_array);
    glGenBuffers(4 + LOOK_UV_CAPACITY, gpu->buffers);
    glBindVertexArray(gpu->vertex_array);
    // Positions and normals change every frame of a morph.
    GLenum usage = gpu->object->morph_count > 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    look_mesh_buffer(gpu->buffers[0], GL_ARRAY_BUFFER, look_mesh_bytes(mesh->vertex_count, 12), mesh->positions, usage);
    look_mesh_attribute(gpu->buffers[0], LOOK_ATTRIBUTE_POSITION, 3);
    look_mesh_buffer(gpu->buffers[1], GL_ARRAY_BUFFER, look_mesh_bytes(mesh->vertex_count, 12), mesh->normals, usage);
    look_mesh_attribute(gpu->buffers[1], LOOK_ATTRIBUTE_NORMAL, 3);
    look_mesh_colors(gpu);
    for (int32_t m = 0; m < mesh->uv_count && m < LOOK_UV_CAPACITY; m++)
        look_mesh_buffer(gpu->buffers[4 + m], GL_ARRAY_BUFFER, look_mesh_bytes(mesh->vertex_count, 8), mesh->uvs[m],
                         GL_STATIC_DRAW);
    look_mesh_buffer(gpu->buffers[3], GL_ELEMENT_ARRAY_BUFFER,
                     look_mesh_bytes(mesh->index_count + mesh->sketch_index_count, 4), mesh->indices,
                     GL_STATIC_DRAW);
    glBindVertexArray(0);
}

static int32_t look_mesh_uv_index(const LookMesh* mesh, const char* name) {
    for (int32_t m = 0; m < mesh->uv_count && m < LOOK_UV_CAPACITY; m++)
        if (name[0] != '\0' && strcmp(mesh->uv_names[m], name) == 0) return m;
    return -1;
}

// The UV maps each surface's layers name, in the order they first name them, up to LOOK_UV_SLOTS.
static void look_mesh_slots_of(const LookGpuMesh* gpu, int32_t surface, int32_t* slots) {
    for (int k = 0; k < LOOK_UV_SLOTS; k++) slots[k] = -1;
    const SurfaceShading* shading = &gpu->object->surfaces[surface].shading;
    int used = 0;
    for (int32_t l = 0; l < shading->layer_count && used < LOOK_UV_SLOTS; l++) {
        int32_t map = look_mesh_uv_index(&gpu->mesh, shading->layers[l].uv_map_name);
        if (map < 0 || std::find(slots, slots + used, map) != slots + used) continue;
        slots[used++] = map;
    }
}

static int look_mesh_slots(LookGpuMesh* gpu) {
    int32_t surfaces = gpu->object->surface_count;
    gpu->slot_maps = static_cast<int32_t*>(block_alloc(look_mesh_bytes(surfaces * LOOK_UV_SLOTS, 4) + 4));
    gpu->line_ranges = static_cast<LookSurfaceRange*>(block_alloc(look_mesh_bytes(surfaces, 8) + 8));
    if (gpu->slot_maps == nullptr || gpu->line_ranges == nullptr) return STATUS_NO_MEMORY;
    for (int32_t s = 0; s < surfaces; s++) look_mesh_slots_of(gpu, s, gpu->slot_maps + s * LOOK_UV_SLOTS);
    return STATUS_OK;
}

static LookGpuMesh* look_mesh_find(const ObjectRecord* object) {
    for (int32_t i = 0; i < look_meshes.count; i++) {
        LookGpuMesh* gpu = &look_meshes.meshes[i];
        if (gpu->object != object) continue;
        if (gpu->point_count == object->point_count && gpu->polygon_count == object->polygon_count &&
            gpu->points == object->points && gpu->surfaces == object->surfaces)
            return gpu;
        look_mesh_gpu_release(object); // another record at the old one's address
        return nullptr;
    }
    return nullptr;
}

static LookGpuMesh* look_mesh_make(const ObjectRecord* object) {
    if (look_meshes.count >= LOOK_MESH_CAPACITY) {
        log_message("The LightWave look keeps meshes of %d objects at most: %s is not drawn", LOOK_MESH_CAPACITY,
                    object->path);
        return nullptr;
    }
    LookGpuMesh* gpu = &look_meshes.meshes[look_meshes.count];
    *gpu = LookGpuMesh{};
    gpu->object = object;
    gpu->point_count = object->point_count;
    gpu->polygon_count = object->polygon_count;
    gpu->points = object->points;
    gpu->surfaces = object->surfaces;
    if (look_mesh_build(object, &gpu->mesh) != STATUS_OK) return nullptr;
    if (look_mesh_slots(gpu) != STATUS_OK || look_mesh_edges(gpu) != STATUS_OK) {
        log_message("Not enough memory for the look mesh of %s", object->path);
        look_mesh_release(&gpu->mesh);
        block_free(gpu->slot_maps);
        block_free(gpu->line_ranges);
        return nullptr;
    }
    look_mesh_upload(gpu);
    look_meshes.count++;
    return gpu;
}

LookGpuMesh* look_mesh_gpu_get(const ObjectRecord* object) {
    if (object == nullptr || object->point_count <= 0 || object->triangle_count <= 0) return nullptr;
    LookGpuMesh* gpu = look_mesh_find(object);
    return gpu != nullptr ? gpu : look_mesh_make(object);
}

void look_mesh_gpu_shape(LookGpuMesh* gpu, const float* points) {
    const float* wanted = points == gpu->object->points ? nullptr : points;
    if (wanted == nullptr && gpu->shaped == nullptr) return;
    LookMesh* mesh = &gpu->mesh;
    look_mesh_shape(mesh, gpu->object, points, mesh->positions, mesh->normals);
    uint32_t bytes = look_mesh_bytes(mesh->vertex_count, 12);
    glBindBuffer(GL_ARRAY_BUFFER, gpu->buffers[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, mesh->positions);
    glBindBuffer(GL_ARRAY_BUFFER, gpu->buffers[1]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, mesh->normals);
    // The frame's copy is written again every frame in place, so a morph is always uploaded.
    gpu->shaped = wanted;
}

void look_mesh_gpu_bind_uvs(LookGpuMesh* gpu, int32_t surface) {
    const int32_t* slots = gpu->slot_maps + surface * LOOK_UV_SLOTS;
    for (int k = 0; k < LOOK_UV_SLOTS; k++) {
        GLuint location = static_cast<GLuint>(LOOK_ATTRIBUTE_UV + k);
        if (slots[k] < 0) {
            glDisableVertexAttribArray(location);
            glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
            continue;
        }
        look_mesh_attribute(gpu->buffers[4 + slots[k]], LOOK_ATTRIBUTE_UV + k, 2);
    }
}

int32_t look_mesh_gpu_uv_slot(const LookGpuMesh* gpu, int32_t surface, const char* name) {
    if (gpu == nullptr || name == nullptr || surface < 0 || surface >= gpu->object->surface_count) return -1;
    int32_t map = look_mesh_uv_index(&gpu->mesh, name);
    const int32_t* slots = gpu->slot_maps + surface * LOOK_UV_SLOTS;
    for (int k = 0; k < LOOK_UV_SLOTS; k++)
        if (map >= 0 && slots[k] == map) return k;
    return -1;
}

static void look_mesh_free(LookGpuMesh* gpu) {
    glDeleteVertexArrays(1, &gpu->vertex_array);
    glDeleteBuffers(4 + LOOK_UV_CAPACITY, gpu->buffers);
    glDeleteBuffers(1, &gpu->line_buffer);
    look_mesh_release(&gpu->mesh);
    block_free(gpu->slot_maps);
    block_free(gpu->line_ranges);
}

void look_mesh_gpu_release(const ObjectRecord* object) {
    look_layers_forget(object); // a new load of the object says its left-out layers again
    for (int32_t i = 0; i < look_meshes.count; i++) {
        if (look_meshes.meshes[i].object != object) continue;
        look_mesh_free(&look_meshes.meshes[i]);
        look_meshes.meshes[i] = look_meshes.meshes[--look_meshes.count];
        return;
    }
}

void look_mesh_gpu_release_all(void) {
    for (int32_t i = 0; i < look_meshes.count; i++) look_mesh_free(&look_meshes.meshes[i]);
    look_meshes.count = 0;
}
