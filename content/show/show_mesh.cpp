/*
 * Builds mesh geometry in memory and turns it into the bytes of one LWO2 object. The grid, box,
 * lathe, quad and stroke builders append points to a ShowMesh and pass the returned indices to
 * show_mesh_face, which fixes the winding and records the polygon with its surface. Everything
 * refers to everything else by position in the mesh's vectors, so entries are appended and not
 * reordered. Surfaces are registered before the faces that use their index, and show_mesh_write
 * runs last, on the filled mesh.
 */
#include "content/show/show_mesh.h"

#include <algorithm>
#include <cmath>

Vec3 vec_normalize(Vec3 a) {
    float length = std::sqrt(vec_dot(a, a));
    // A zero vector comes back unchanged instead of being divided by zero, so callers may get a
    // result that is not of unit length.
    return length > 0.0f ? vec_scale(a, 1.0f / length) : a;
}

Vec3 vec_heading(Vec3 a, float heading) {
    float c = std::cos(heading);
    float s = std::sin(heading);
    // With heading pi/2, c is 0 and s is 1, so (0, 0, 1) becomes (1, 0, 0); y is untouched.
    return {a.x * c + a.z * s, a.y, a.z * c - a.x * s};
}

uint16_t show_mesh_surface(ShowMesh* mesh, const Lwo2Surface& surface) {
    mesh->surfaces.push_back(surface);
    return static_cast<uint16_t>(mesh->surfaces.size() - 1);
}

uint32_t show_mesh_image(ShowMesh* mesh, const std::string& name) {
    auto found = std::find(mesh->images.begin(), mesh->images.end(), name);
    // Insertion may reallocate the vector, so found must take the iterator that insert returns for
    // the subtraction below to be valid.
    if (found == mesh->images.end()) found = mesh->images.insert(mesh->images.end(), name);
    return static_cast<uint32_t>(found - mesh->images.begin()) + 1;
}

uint32_t show_mesh_point(ShowMesh* mesh, Vec3 point) {
    mesh->points.push_back(point);
    return static_cast<uint32_t>(mesh->points.size() - 1);
}

// Newell's normal of the polygon. In LightWave's left-handed axes it points to the side from
// which the corners run clockwise, which is the side LightWave shows.
static Vec3 show_mesh_normal(const ShowMesh* mesh, const std::vector<uint32_t>& corners) {
    Vec3 n = {0, 0, 0};
    // The modulo closes the loop from the last corner to the first. The sum is left unnormalised,
    // with a length of twice the area for a flat polygon, because the caller needs only its sign
    // against a direction.
    for (size_t i = 0; i < corners.size(); i++) {
        Vec3 a = mesh->points[corners[i]];
        Vec3 b = mesh->points[corners[(i + 1) % corners.size()]];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

uint32_t show_mesh_face(ShowMesh* mesh, uint16_t surface, std::vector<uint32_t> corners, Vec3 outward) {
    // Only the sign counts, so outward need not have unit length. A dot product of exactly zero
    // keeps the order given. The corners were passed by value, so reversing them leaves the
    // caller's list alone.
    if (vec_dot(show_mesh_normal(mesh, corners), outward) < 0.0f)
        std::reverse(corners.begin(), corners.end());
    // The two vectors run in parallel: entry i of each describes the same polygon, so they must
    // grow together.
    mesh->polygons.push_back(corners);
    mesh->polygon_surfaces.push_back(surface);
    return static_cast<uint32_t>(mesh->polygons.size() - 1);
}

uint32_t show_mesh_grid(ShowMesh* mesh, uint16_t surface, int columns, int rows, bool wrap_u,
                        const std::function<Vec3(float u, float v)>& at,
                        const std::function<Vec3(Vec3 centre)>& outward) {
    uint32_t first = static_cast<uint32_t>(mesh->points.size());
    // A wrapped row stores no point for u = 1, since the first point of the row stands in for it.
    int across = columns + (wrap_u ? 0 : 1);
    for (int j = 0; j <= rows; j++) {
        for (int i = 0; i < across; i++) {
            show_mesh_point(mesh, at(static_cast<float>(i) / static_cast<float>(columns),
                                     static_cast<float>(j) / static_cast<float>(rows)));
        }
    }
    // The modulo matters only with wrap_u: for 4 columns, index(4, 1) is first + 4 + 0, the first
    // point of row 1. Without it, across is 5 and i stays below that.
    auto index = [&](int i, int j) { return first + static_cast<uint32_t>(j * across + i % across); };
    for (int j = 0; j < rows; j++) {
        for (int i = 0; i < columns; i++) {
            std::vector<uint32_t> quad = {index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1)};
            Vec3 centre = vec_scale(vec_add(mesh->points[quad[0]], mesh->points[quad[2]]), 0.5f);
            // Faces are added row by row, so cell (i, j) is polygon j * columns + i of this grid.
            // object_plinth and buoy_shape compute polygon indices from that order.
            show_mesh_face(mesh, surface, quad, outward(centre));
        }
    }
    return first;
}

void show_mesh_box(ShowMesh* mesh, Vec3 centre, Vec3 size, int x_surface, int y_surface, int z_surface) {
    Vec3 h = vec_scale(size, 0.5f);
    uint32_t corner[8];
    for (int i = 0; i < 8; i++) {
        // Bits 0, 1 and 2 of i choose the high side in x, y and z: corner 5 is high x, low y, high
        // z.
        Vec3 offset = {(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        corner[i] = show_mesh_point(mesh, vec_add(centre, offset));
    }
    // Each face: the axis bit that is fixed, and its value (0 low side, 1 high side).
    const int surfaces[3] = {x_surface, y_surface, z_surface};
    for (int axis = 0; axis < 3; axis++) {
        if (surfaces[axis] < 0) continue;
        int bit = 1 << axis;
        // Setting one of the other two axis bits at a time walks round the face without crossing
        // it. For the top (axis 1, side 1) the corners are 2, 6, 7, 3.
        int other_a = 1 << ((axis + 1) % 3);
        int other_b = 1 << ((axis + 2) % 3);
        for (int side = 0; side < 2; side++) {
            int base = side ? bit : 0;
            Vec3 outward = {axis == 0 ? (side ? 1.0f : -1.0f) : 0.0f,
                            axis == 1 ? (side ? 1.0f : -1.0f) : 0.0f,
                            axis == 2 ? (side ? 1.0f : -1.0f) : 0.0f};
            show_mesh_face(mesh, static_cast<uint16_t>(surfaces[axis]),
                           {corner[base], corner[base | other_a], corner[base | other_a | other_b],
                            corner[base | other_b]},
                           outward);
        }
    }
}

void show_mesh_lathe(ShowMesh* mesh, uint16_t surface, Vec3 base, const std::vector<float>& radii,
                     const std::vector<float>& heights, int segments) {
    std::vector<std::vector<uint32_t>> rings;
    const float TURN = 6.28318530718f;
    for (size_t k = 0; k < radii.size(); k++) {
        std::vector<uint32_t> ring;
        // All points of a ring with radius 0 would coincide, so one is stored and the modulo by
        // ring size below maps every segment to it.
        int count = radii[k] > 0.0f ? segments : 1;
        for (int s = 0; s < count; s++) {
            float angle = TURN * static_cast<float>(s) / static_cast<float>(segments);
            Vec3 p = {radii[k] * std::cos(angle), heights[k], radii[k] * std::sin(angle)};
            ring.push_back(show_mesh_point(mesh, vec_add(base, p)));
        }
        rings.push_back(ring);
    }
    for (size_t k = 0; k + 1 < rings.size(); k++) {
        float dr = radii[k + 1] - radii[k];
        float dh = heights[k + 1] - heights[k];
        for (int s = 0; s < segments; s++) {
            float angle = TURN * (static_cast<float>(s) + 0.5f) / static_cast<float>(segments);
            // This is the profile's direction turned to its right, swung to the middle of the
            // segment. A vertical wall (dr = 0) faces sideways; a lid running from radius 2 to 0
            // at one height has dr = -2 and faces up.
            Vec3 outward = {dh * std::cos(angle), -dr, dh * std::sin(angle)};
            const std::vector<uint32_t>& a = rings[k];
            const std::vector<uint32_t>& b = rings[k + 1];
            std::vector<uint32_t> corners = {a[s % a.size()], a[(s + 1) % a.size()], b[(s + 1) % b.size()],
                                             b[s % b.size()]};
            // At a tip two neighbouring corners share an index, and dropping one turns the quad
            // into a triangle. Two radius 0 rings in a row leave two corners, and no face is made.
            corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
            if (corners.size() >= 3) show_mesh_face(mesh, surface, corners, outward);
        }
    }
}

uint32_t show_mesh_quad(ShowMesh* mesh, uint16_t surface, Vec3 centre, Vec3 right, Vec3 up, Vec3 facing) {
    // The corners are appended in the order lower left, lower right, upper right, upper left, as
    // seen along right and up. object_stars assigns its UVs to the last four points in this order.
    uint32_t a = show_mesh_point(mesh, vec_sub(vec_sub(centre, right), up));
    uint32_t b = show_mesh_point(mesh, vec_sub(vec_add(centre, right), up));
    uint32_t c = show_mesh_point(mesh, vec_add(vec_add(centre, right), up));
    uint32_t d = show_mesh_point(mesh, vec_add(vec_sub(centre, right), up));
    return show_mesh_face(mesh, surface, {a, b, c, d}, facing);
}

// The left offset of a stroke at point i: the mitred normal of the two segments that meet there,
// cut to three half widths at sharp corners.
static Vec3 show_stroke_offset(const std::vector<Vec3>& line, size_t i, bool closed, float half_width) {
    size_t n = line.size();
    auto direction = [&](size_t from, size_t to) {
        Vec3 d = vec_sub(line[to % n], line[from % n]);
        return vec_normalize({d.x, d.y, 0.0f});
    };
    // The ends of an open line have one neighbour, so the single segment there serves as both
    // before and after.
    Vec3 before = (i > 0 || closed) ? direction((i + n - 1) % n, i) : direction(i, i + 1);
    Vec3 after = (i + 1 < n || closed) ? direction(i, i + 1) : before;
    Vec3 tangent = vec_normalize(vec_add(before, after));
    Vec3 normal = {-tangent.y, tangent.x, 0.0f};
    Vec3 segment_normal = {-after.y, after.x, 0.0f};
    // This is the cosine of half the turn, and dividing by it keeps the stroke's width constant
    // through a corner: a right-angle turn gives 0.707, an offset of 1.41 half widths. The floor
    // of 0.34 limits that to about 2.94 and keeps the divisor above zero when the line doubles
    // back.
    float cosine = std::max(vec_dot(normal, segment_normal), 0.34f);
    return vec_scale(normal, half_width / cosine);
}

void show_mesh_stroke(ShowMesh* mesh, const std::vector<Vec3>& line, bool closed, float width, float depth,
                      uint16_t front_surface, uint16_t edge_surface) {
    size_t n = line.size();
    // Indexed by layer, then by line point; layer 0 lies at the line's own z and layer 1 is
    // shifted by depth. An open line needs at least two points, as the end caps read its first and
    // last pairs.
    std::vector<uint32_t> left[2];
    std::vector<uint32_t> right[2];
    for (size_t i = 0; i < n; i++) {
        Vec3 offset = show_stroke_offset(line, i, closed, 0.5f * width);
        for (int layer = 0; layer < 2; layer++) {
            Vec3 p = {line[i].x, line[i].y, line[i].z + (layer ? depth : 0.0f)};
            left[layer].push_back(show_mesh_point(mesh, vec_add(p, offset)));
            right[layer].push_back(show_mesh_point(mesh, vec_sub(p, offset)));
        }
    }
    size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; i++) {
        size_t j = (i + 1) % n;
        Vec3 along = vec_sub(line[j], line[i]);
        // The walls take their direction from the segment itself, since the offsets at its two
        // ends may be mitred differently.
        Vec3 side = vec_normalize({-along.y, along.x, 0.0f});
        show_mesh_face(mesh, front_surface, {left[0][i], left[0][j], right[0][j], right[0][i]}, {0, 0, -1});
        show_mesh_face(mesh, front_surface, {left[1][i], left[1][j], right[1][j], right[1][i]}, {0, 0, 1});
        show_mesh_face(mesh, edge_surface, {left[0][i], left[0][j], left[1][j], left[1][i]}, side);
        show_mesh_face(mesh, edge_surface, {right[0][i], right[0][j], right[1][j], right[1][i]},
                       vec_scale(side, -1.0f));
    }
    if (closed) return;
    Vec3 start = vec_sub(line[0], line[1]);
    Vec3 end = vec_sub(line[n - 1], line[n - 2]);
    show_mesh_face(mesh, edge_surface, {left[0][0], right[0][0], right[1][0], left[1][0]}, start);
    show_mesh_face(mesh, edge_surface, {left[0][n - 1], right[0][n - 1], right[1][n - 1], left[1][n - 1]},
                   end);
}

int show_mesh_triangles(const ShowMesh& mesh) {
    int count = 0;
    for (const std::vector<uint32_t>& polygon : mesh.polygons) {
        count += polygon.size() >= 3 ? static_cast<int>(polygon.size()) - 2 : 1;
    }
    return count;
}

std::vector<uint8_t> show_mesh_write(const ShowMesh& mesh) {
    std::vector<std::string> tags;
    // Tags go out in surface order, so the indices held in polygon_surfaces pick the right names.
    for (const Lwo2Surface& surface : mesh.surfaces) tags.push_back(surface.name);
    Lwo2Writer w;
    w.tags(tags).layer().points(mesh.points).bbox(mesh.points);
    if (!mesh.uv_name.empty()) w.uv_map(mesh.uv_name, mesh.point_uvs);
    for (const ShowMorph& morph : mesh.morphs) w.morph_map(morph.name, morph.offsets);
    w.polygons(mesh.polygons).polygon_tags(mesh.polygon_surfaces);
    // These values name polygons by index and reuse uv_name, overriding the per-point values of
    // the same map at seams.
    if (!mesh.polygon_uvs.empty()) w.polygon_uv_map(mesh.uv_name, mesh.polygon_uvs);
    for (size_t i = 0; i < mesh.images.size(); i++)
        w.still_clip(static_cast<uint32_t>(i + 1), mesh.images[i]);
    for (const Lwo2Surface& surface : mesh.surfaces) w.surface(surface);
    return w.finish();
}
