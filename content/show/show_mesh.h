// Meshes of the bundled show: points, polygons, surfaces, images and vertex maps gathered in
// memory and written as one LWO2 object with the LWO2 writer.
//
// Coordinates are LightWave's (x right, y up, z away from the viewer). Every polygon is wound the
// way LightWave winds a polygon seen from its visible side: the caller says which way the side
// faces (an outward direction) and mesh_face orders the corners to match, so primitives never
// depend on a hand-checked corner order. Nothing here draws, loads or checks a mesh against the
// player's limits; show_mesh_triangles only counts what the player will make of the polygons.
#pragma once

#include "content/writer/lwo2_writer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef Lwo2Point Vec3;

inline Vec3 vec_add(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 vec_sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 vec_scale(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline float vec_dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 vec_cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 vec_normalize(Vec3 a);
// Turned by heading radians about y, the way LightWave turns an item: +z goes towards +x.
Vec3 vec_heading(Vec3 a, float heading);

struct ShowMorph {
    std::string name;
    std::vector<Lwo2PointValue> offsets;
};

struct ShowMesh {
    std::vector<Vec3> points;
    std::vector<std::vector<uint32_t>> polygons;
    std::vector<uint16_t> polygon_surfaces; // surface (tag) index of each polygon
    std::vector<Lwo2Surface> surfaces;
    std::vector<std::string> images; // STIL names; images[i] is clip i + 1
    std::string uv_name;             // one UV map at most, with per-point and per-polygon values
    std::vector<Lwo2PointValue> point_uvs;
    std::vector<Lwo2PolygonUv> polygon_uvs;
    std::vector<ShowMorph> morphs;
};

// Adds a surface and returns its tag index.
uint16_t show_mesh_surface(ShowMesh* mesh, const Lwo2Surface& surface);
// The clip index (1-based) of an image name, added on first use.
uint32_t show_mesh_image(ShowMesh* mesh, const std::string& name);
uint32_t show_mesh_point(ShowMesh* mesh, Vec3 point);
// A polygon whose visible side faces outward; corners are reordered as LightWave winds them.
// Returns the polygon's index.
uint32_t show_mesh_face(ShowMesh* mesh, uint16_t surface, std::vector<uint32_t> corners, Vec3 outward);

// The unit-less parameter grid of a surface: points at(u, v) for u, v in [0, 1] (columns + 1 by
// rows + 1 of them, u along the columns), one quad per cell facing outward(cell centre). With
// wrap_u the last column reuses the first (a closed ring). Returns the index of the first point;
// point (i, j) is first + j x (columns + 1 - wrap_u) + i.
uint32_t show_mesh_grid(ShowMesh* mesh, uint16_t surface, int columns, int rows, bool wrap_u,
                        const std::function<Vec3(float u, float v)>& at,
                        const std::function<Vec3(Vec3 centre)>& outward);
// An axis-aligned box; faces get the surfaces given per axis (x sides, y top and bottom, z front
// and back), or are left out where the surface is -1.
void show_mesh_box(ShowMesh* mesh, Vec3 centre, Vec3 size, int x_surface, int y_surface, int z_surface);
// A solid of revolution about the vertical line through base: profile points (radius, height)
// from bottom to top, each ring of segments points (a radius of 0 makes one point). Faces point
// away from the profile's left side, which is outside for a profile that runs up its outer edge.
void show_mesh_lathe(ShowMesh* mesh, uint16_t surface, Vec3 base, const std::vector<float>& radii,
                     const std::vector<float>& heights, int segments);
// A flat quad centred on centre, spanned by the half vectors right and up, visible from facing.
uint32_t show_mesh_quad(ShowMesh* mesh, uint16_t surface, Vec3 centre, Vec3 right, Vec3 up, Vec3 facing);
// A stroke of width along a polyline in the z = z0 plane, extruded back to z0 + depth: front and
// back faces get front_surface, the walls and ends edge_surface. closed joins the last point to
// the first.
void show_mesh_stroke(ShowMesh* mesh, const std::vector<Vec3>& line, bool closed, float width, float depth,
                      uint16_t front_surface, uint16_t edge_surface);

// Triangles the player makes of the polygons (n - 2 per polygon of n >= 3 corners, else 1).
int show_mesh_triangles(const ShowMesh& mesh);
// The LWO2 file: TAGS, LAYR, PNTS, BBOX, VMAPs, POLS, PTAG, VMAD, CLIPs, SURFs.
std::vector<uint8_t> show_mesh_write(const ShowMesh& mesh);
