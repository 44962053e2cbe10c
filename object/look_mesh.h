// Look mesh: an object's geometry as the LightWave look draws it, built on the CPU once per load
// (when the backend uploads the object) from the prepared object record.
//
// Polygons are cut into triangles by ear clipping in their own plane (a non-planar polygon on its
// best-fit plane), so concave polygons cover the area they enclose; the classic backend keeps the
// object's fan triangles. Vertices are split where a surface's smoothing angle keeps an edge
// sharp (faces that meet at more than the angle do not share a normal; angle 0: every face flat,
// still lit), where two surfaces meet, where a per-polygon UV (VMAD) or colour differs. Each
// vertex keeps the object point it stands for, so a morphed shape (scene/frame.h) moves the mesh
// by look_mesh_shape without building it again.
//
// Positions and normals are in drawing axes (z negated) like the object's points; texture
// projections are computed by the backend from these positions, UVs are kept per UV map that a
// surface's layers name, vertex colours (RGB or RGBA maps, per point or per polygon) are laid
// over the surface colour by their alpha (ColorMapSlot), the surface's VCOL intensity scaling it
// when drawn. Indices are 32-bit. All arrays are memory blocks owned by the mesh
// (look_mesh_release); they grow with the object's corners, never with a product of counts.
//
// It does not read the normals an object may store (NORM vertex maps, as Modo writes them), nor
// smooth across surfaces; points SubPatch refinement added keep the surface colour in a colour map, which is
// not refined with them.
//
// One- and two-point polygons, which LightWave renders as dots and lines one pixel wide (star
// fields, wires), keep their corners too: their vertices follow the triangles' in indices, per
// surface a range of dots and one of segments (vertex pairs). Having no plane, their vertices'
// normals are (0, 0, 0), which the backend takes to face the eye; they share vertices with no
// polygon of three corners or more.
#pragma once

#include "object/object.h"

#include <cstdint>

constexpr int LOOK_UV_CAPACITY = 8;

struct LookSurfaceRange {
    int32_t first_index; // into indices
    int32_t index_count; // 3 per triangle
};

struct LookMesh {
    int32_t vertex_count;
    float* positions;      // vertex_count triples
    float* normals;        // vertex_count triples, length 1
    int32_t* vertex_points; // vertex_count: the object point each vertex stands for
    float* colors;         // vertex_count (r, g, b, weight) from the colour map, or null without one
    int32_t uv_count;      // UV maps kept: their names (the UvMapSlot names) and per-vertex pairs
    char uv_names[LOOK_UV_CAPACITY][TEXT_SIZE];
    float* uvs[LOOK_UV_CAPACITY]; // vertex_count (u, v) pairs each
    int32_t index_count;          // the triangles' (first in indices)
    int32_t sketch_index_count;   // the dots' and segments' after them: indices holds the sum
    uint32_t* indices;
    int32_t surface_count; // = the object's surface_count
    LookSurfaceRange* ranges; // per surface: its triangles in indices (index_count 0: none)
    LookSurfaceRange* dot_ranges;     // per surface: its one-point polygons' vertices, 1 each
    LookSurfaceRange* segment_ranges; // per surface: its two-point polygons' vertices, 2 each
    // Per triangle of indices (index_count / 3): the object polygon it belongs to, and the
    // smoothing data look_mesh_shape needs to compute normals again for a morphed shape.
    int32_t* triangle_polygons;
    // The smoothing data: each drawn polygon's corners (polygon p's points are
    // polygon_corners[polygon_first[p] .. polygon_first[p + 1]); 0 for a polygon that is not
    // drawn: no corners, or no surface), the corners at each point
    // (point_corners[point_first[i] .. point_first[i + 1]), corner numbers into polygon_corners,
    // in polygon order) with the polygon of every corner, and the polygon each vertex was made
    // for: a vertex's normal is the sum of the unit normals of the polygons of its surface at
    // its point that meet its polygon within the smoothing angle (a dot's or segment's: 0).
    int32_t polygon_count;  // = the object's polygon_count
    int32_t* polygon_first; // polygon_count + 1
    int32_t corner_count;
    int32_t* polygon_corners; // corner_count object points
    int32_t* corner_polygons; // corner_count
    int32_t point_count;      // = the object's point_count
    int32_t* point_first;     // point_count + 1
    int32_t* point_corners;   // corner_count
    int32_t* vertex_polygons; // vertex_count
    // Working room of look_mesh_shape (polygon_count unit normals): a mesh is shaped by one
    // caller at a time.
    float* polygon_normals;
};

// Builds the look mesh of a prepared object. 0; STATUS_FAILED (no memory, reported naming the
// object); STATUS_MISSING_ARGUMENT (null). The mesh is cleared first. Release with
// look_mesh_release.
int look_mesh_build(const ObjectRecord* object, LookMesh* mesh);
void look_mesh_release(LookMesh* mesh);

// The mesh's positions and normals (vertex_count triples each, into positions and normals) for
// the object's shape points (point_count triples, such as a frame's morphed copy), with the same
// smoothing as the mesh was built with.
void look_mesh_shape(const LookMesh* mesh, const ObjectRecord* object, const float* points, float* positions,
                     float* normals);

// Working room of look_triangulate for a polygon of up to corner_count corners: the corners in
// the polygon's plane and the ring of corners not yet cut off. The caller owns the arrays.
struct LookTriangulateScratch {
    double* plane; // 2 * corner_count
    int32_t* ring; // 2 * corner_count
};

// Ear clipping of one polygon: the points (triples) named by corners, in order, into at most
// (corner_count - 2) triangles of corner positions 0..corner_count-1 written to triangles (3
// each), wound as the polygon is. The polygon is cut in its own plane (the Newell normal's; a
// non-planar polygon is projected onto it). The number of triangles written; fewer when
// corners repeat or lie on a line (such corners add no area), 0 for fewer than three corners or
// when every corner is on one line. Bounded: every lap over the ring cuts a corner off.
int32_t look_triangulate(const float* points, const int32_t* corners, int32_t corner_count,
                         const LookTriangulateScratch* scratch, int32_t* triangles);
