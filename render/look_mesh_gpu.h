// Look meshes on the GPU: an object's look mesh (object/look_mesh.h) in one vertex array object
// with its buffers, kept per object record from the first frame that draws it until
// look_mesh_gpu_release (or the backend's close).
//
// Attributes: 0 position, 1 normal (drawing axes), 2 colour (r, g, b, a; 1, 1, 1, 1 without a
// colour map), 3..3+LOOK_UV_SLOTS-1 the UV maps bound to the fragment's uv[] slots. Indices are
// 32-bit; the dots and segments of one- and two-point polygons follow the triangles in the index
// buffer (object/look_mesh.h). The polygon edges of the outline mode have their own index buffer
// (lines, pairs of vertices), made with the rest.
//
// A morphing object (its frame shape is not its rest points) has its positions and normals
// computed again from the frame's shape by look_mesh_shape and written into the same buffers.
// The look mesh's normals point to the polygons' fronts (object/look_mesh.h), the side whose
// corners run clockwise on the screen, which culling keeps.
//
// The mesh of an object is found by its record's address; the record's point and polygon counts
// and array addresses are kept beside it, so that a record freed without a release and another
// made at the same address is never drawn with the old one's buffers.
#pragma once

#include "object/look_mesh.h"

#include <cstdint>

constexpr int LOOK_ATTRIBUTE_POSITION = 0;
constexpr int LOOK_ATTRIBUTE_NORMAL = 1;
constexpr int LOOK_ATTRIBUTE_COLOR = 2;
constexpr int LOOK_ATTRIBUTE_UV = 3; // LOOK_UV_SLOTS of them from here

struct LookGpuMesh {
    const ObjectRecord* object;
    // What identifies the record besides its address.
    int32_t point_count;
    int32_t polygon_count;
    const float* points;
    const SurfaceRecord* surfaces;
    LookMesh mesh;
    uint32_t vertex_array;
    uint32_t buffers[4 + LOOK_UV_CAPACITY]; // positions, normals, colours, indices, UV maps
    uint32_t line_buffer;  // polygon edges, surface by surface
    int32_t line_count;    // indices in line_buffer
    LookSurfaceRange* line_ranges; // per surface: its edges in line_buffer, a memory block
    const float* shaped;   // the frame shape last written into the buffers (null: rest)
    // Per surface: the uv map index (into mesh.uvs) bound to each slot, -1 for none.
    int32_t* slot_maps;    // surface_count x LOOK_UV_SLOTS, a memory block
};

// The mesh of the object, built and uploaded when it has none. Null when it cannot be built
// (reported once per object by the mesh builder or here).
LookGpuMesh* look_mesh_gpu_get(const ObjectRecord* object);
// The frame's shape into the mesh's buffers when it is not the one already there.
void look_mesh_gpu_shape(LookGpuMesh* gpu, const float* points);
// The maps a surface's layers name bound to the UV attribute slots. The vertex array is bound.
void look_mesh_gpu_bind_uvs(LookGpuMesh* gpu, int32_t surface);
// The slot (0..LOOK_UV_SLOTS-1) of a UV map by name on the surface last bound, or -1.
int32_t look_mesh_gpu_uv_slot(const LookGpuMesh* gpu, int32_t surface, const char* name);
// Lets the object's mesh go (nothing when it has none); all of them at the backend's close.
void look_mesh_gpu_release(const ObjectRecord* object);
void look_mesh_gpu_release_all(void);
