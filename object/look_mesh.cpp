#include "object/look_mesh.h"

#include "core/block.h"
#include "core/log.h"
#include "object/object_alloc.h"

#include <cmath>
#include <cstring>

static void look_newell(const float* points, const int32_t* corners, int32_t count, double* normal) {
    normal[0] = normal[1] = normal[2] = 0.0;
    for (int32_t i = 0; i < count; i++) {
        const float* a = &points[3 * corners[i]];
        const float* b = &points[3 * corners[(i + 1) % count]];
        normal[0] += (static_cast<double>(a[1]) - b[1]) * (static_cast<double>(a[2]) + b[2]);
        normal[1] += (static_cast<double>(a[2]) - b[2]) * (static_cast<double>(a[0]) + b[0]);
        normal[2] += (static_cast<double>(a[0]) - b[0]) * (static_cast<double>(a[1]) + b[1]);
    }
}

// Twice the signed area of (a, b, c) in the plane: positive when they turn as the polygon does.
static double look_area2(const double* plane, int32_t a, int32_t b, int32_t c) {
    const double* pa = &plane[2 * a];
    const double* pb = &plane[2 * b];
    const double* pc = &plane[2 * c];
    return (pb[0] - pa[0]) * (pc[1] - pa[1]) - (pb[1] - pa[1]) * (pc[0] - pa[0]);
}

static int look_same_place(const double* plane, int32_t a, int32_t b) {
    return plane[2 * a] == plane[2 * b] && plane[2 * a + 1] == plane[2 * b + 1];
}

// The corners in a plane across the normal, so that the polygon turns counter-clockwise in it
// ((u, v, normal) is right-handed). The tolerance of the area tests (twice an area), from the
// polygon's extent: corners closer to a line than float positions can tell apart (about a
// ten-millionth of the polygon's size) count as on it. 0 when the normal has no length (no plane to cut in).
static double look_project(const float* points, const int32_t* corners, int32_t count, const double* normal,
                           double* plane) {
    double length = sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    if (!(length > 0.0)) return 0.0;
    double n[3] = {normal[0] / length, normal[1] / length, normal[2] / length};
    // u across the normal, from the axis the normal is least along.
    int axis = fabs(n[0]) <= fabs(n[1]) && fabs(n[0]) <= fabs(n[2]) ? 0 : (fabs(n[1]) <= fabs(n[2]) ? 1 : 2);
    double e[3] = {0.0, 0.0, 0.0};
    e[axis] = 1.0;
    double u[3] = {n[1] * e[2] - n[2] * e[1], n[2] * e[0] - n[0] * e[2], n[0] * e[1] - n[1] * e[0]};
    double u_length = sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& value : u) value /= u_length;
    double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    double extent = 0.0;
    for (int32_t i = 0; i < count; i++) {
        const float* p = &points[3 * corners[i]];
        plane[2 * i] = p[0] * u[0] + p[1] * u[1] + p[2] * u[2];
        plane[2 * i + 1] = p[0] * v[0] + p[1] * v[1] + p[2] * v[2];
        extent = fmax(extent, fmax(fabs(plane[2 * i] - plane[0]), fabs(plane[2 * i + 1] - plane[1])));
    }
    return extent * extent * 1e-7;
}

struct LookRing {
    const double* plane;
    int32_t* next;
    int32_t* previous;
    int32_t count;
    double tolerance;
};

// Whether r lies in the triangle (a, b, c), edges included (counter-clockwise).
static int look_inside(const LookRing* ring, int32_t a, int32_t b, int32_t c, int32_t r) {
    const double tolerance = ring->tolerance;
    return look_area2(ring->plane, a, b, r) >= -tolerance && look_area2(ring->plane, b, c, r) >= -tolerance &&
           look_area2(ring->plane, c, a, r) >= -tolerance;
}

// b is an ear when it turns the polygon's way and no corner that turns the other way (or does not
// turn) lies in its triangle. A corner at the same place as one of the triangle's does not count:
// a polygon with a hole runs to the hole and back along one edge, so its points come twice.
static int look_is_ear(const LookRing* ring, int32_t b) {
    int32_t a = ring->previous[b];
    int32_t c = ring->next[b];
    if (look_area2(ring->plane, a, b, c) <= ring->tolerance) return 0;
    for (int32_t r = ring->next[c]; r != a; r = ring->next[r]) {
        if (look_area2(ring->plane, ring->previous[r], r, ring->next[r]) > ring->tolerance) continue;
        if (look_same_place(ring->plane, r, a) || look_same_place(ring->plane, r, b) ||
            look_same_place(ring->plane, r, c))
            continue;
        if (look_inside(ring, a, b, c, r)) return 0;
    }
    return 1;
}

// Cuts corner b off the ring, writing its triangle unless it encloses no area. A triangle that
// turns the other way (what is left of a polygon that crosses itself) is written turned round,
// so that it faces the way the polygon does.
static int32_t look_cut(LookRing* ring, int32_t b, int32_t* triangles) {
    int32_t a = ring->previous[b];
    int32_t c = ring->next[b];
    ring->next[a] = c;
    ring->previous[c] = a;
    ring->count--;
    double area = look_area2(ring->plane, a, b, c);
    if (fabs(area) <= ring->tolerance) return 0;
    triangles[0] = area > 0.0 ? a : c;
    triangles[1] = b;
    triangles[2] = area > 0.0 ? c : a;
    return 1;
}

// After a lap with no ear (a polygon that crosses itself, or rounding): the first corner from b
// that turns the polygon's way, else b itself.
static int32_t look_fallback(const LookRing* ring, int32_t b) {
    int32_t r = b;
    for (int32_t i = 0; i < ring->count; i++, r = ring->next[r]) {
        if (look_area2(ring->plane, ring->previous[r], r, ring->next[r]) > ring->tolerance) return r;
    }
    return b;
}

static int32_t look_clip(LookRing* ring, int32_t* triangles) {
    int32_t written = 0;
    int32_t b = 0;
    int32_t tried = 0;
    while (ring->count > 3) {
        int32_t a = ring->previous[b];
        int32_t c = ring->next[b];
        // A corner on the line of its neighbours adds nothing: it goes first, without a triangle.
        int flat = fabs(look_area2(ring->plane, a, b, c)) <= ring->tolerance;
        if (flat || look_is_ear(ring, b) || tried >= ring->count) {
            int32_t cut = flat || tried < ring->count ? b : look_fallback(ring, b);
            int32_t after = ring->previous[cut];
            written += look_cut(ring, cut, &triangles[3 * written]);
            b = after;
            tried = 0;
            continue;
        }
        b = c;
        tried++;
    }
    if (ring->count == 3) written += look_cut(ring, b, &triangles[3 * written]);
    return written;
}

int32_t look_triangulate(const float* points, const int32_t* corners, int32_t corner_count,
                         const LookTriangulateScratch* scratch, int32_t* triangles) {
    if (corner_count < 3) return 0;
    double normal[3];
    look_newell(points, corners, corner_count, normal);
    LookRing ring = {scratch->plane, scratch->ring, scratch->ring + corner_count, corner_count, 0.0};
    ring.tolerance = look_project(points, corners, corner_count, normal, scratch->plane);
    if (ring.tolerance == 0.0) return 0;
    for (int32_t i = 0; i < corner_count; i++) {
        ring.next[i] = (i + 1) % corner_count;
        ring.previous[i] = (i + corner_count - 1) % corner_count;
    }
    return look_clip(&ring, triangles);
}

// The unit normal on the polygon's front. LightWave lists a polygon's corners clockwise seen from
// its front in its left-handed axes; with z negated into drawing axes the right-hand (Newell)
// normal of those corners points behind the polygon, so the front is its negation.
static void look_polygon_normal(const float* points, const int32_t* corners, int32_t count, float* out) {
    double normal[3];
    look_newell(points, corners, count, normal);
    double length = sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    for (int i = 0; i < 3; i++) out[i] = length > 0.0 ? static_cast<float>(-normal[i] / length) : 0.0f;
}

static void look_polygon_normals(const LookMesh* mesh, const float* points, float* normals) {
    for (int32_t p = 0; p < mesh->polygon_count; p++) {
        int32_t first = mesh->polygon_first[p];
        look_polygon_normal(points, &mesh->polygon_corners[first], mesh->polygon_first[p + 1] - first,
                            &normals[3 * p]);
    }
}

// The smoothing angle's cosine: polygons whose normals are closer than the angle share normals.
// The small allowance keeps polygons in one plane together at angle 0 (their normals differ by
// rounding alone), which changes nothing of how they look.
static float look_smoothing_cosine(const ObjectRecord* object, int32_t polygon) {
    float angle = object->surfaces[object->polygons[polygon].surface].shading.smoothing_angle;
    return cosf(angle) - 1e-5f;
}

// The normal of polygon's corner at point: the sum of the unit normals of the polygons of the
// same surface at the point that meet it within the smoothing angle (each polygon once, however
// many triangles it is cut into or however often it names the point), as LightWave smooths:
// polygons count alike whatever their size. A zero sum (degenerate polygons alone) points up.
static void look_corner_normal(const LookMesh* mesh, const ObjectRecord* object, const float* polygon_normals,
                               int32_t polygon, int32_t point, float* out) {
    if (mesh->polygon_first[polygon + 1] - mesh->polygon_first[polygon] < 3) {
        out[0] = out[1] = out[2] = 0.0f; // a dot or a line: turned to the eye when drawn
        return;
    }
    const float* own = &polygon_normals[3 * polygon];
    const int32_t surface = object->polygons[polygon].surface;
    const float cosine = look_smoothing_cosine(object, polygon);
    double sum[3] = {0.0, 0.0, 0.0};
    int32_t last = -1;
    for (int32_t k = mesh->point_first[point]; k < mesh->point_first[point + 1]; k++) {
        int32_t other = mesh->corner_polygons[mesh->point_corners[k]];
        if (other == last || object->polygons[other].surface != surface) continue;
        last = other;
        const float* n = &polygon_normals[3 * other];
        if (other != polygon && own[0] * n[0] + own[1] * n[1] + own[2] * n[2] < cosine) continue;
        for (int i = 0; i < 3; i++) sum[i] += n[i];
    }
    double length = sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    if (!(length > 0.0)) {
        out[0] = 0.0f;
        out[1] = 1.0f;
        out[2] = 0.0f;
        return;
    }
    for (int i = 0; i < 3; i++) out[i] = static_cast<float>(sum[i] / length);
}

void look_mesh_shape(const LookMesh* mesh, const ObjectRecord* object, const float* points, float* positions,
                     float* normals) {
    if (mesh == nullptr || object == nullptr || points == nullptr || mesh->vertex_count == 0) return;
    look_polygon_normals(mesh, points, mesh->polygon_normals);
    for (int32_t v = 0; v < mesh->vertex_count; v++) {
        int32_t point = mesh->vertex_points[v];
        memcpy(&positions[3 * v], &points[3 * point], 3 * sizeof(float));
        look_corner_normal(mesh, object, mesh->polygon_normals, mesh->vertex_polygons[v], point,
                           &normals[3 * v]);
    }
}

// What the build keeps while it runs: per corner its UVs and colour and the vertex it became,
// per vertex the corner it was made from; the cut triangles as corner numbers.
struct LookBuild {
    const ObjectRecord* object;
    LookMesh* mesh;
    int32_t uv_slots[LOOK_UV_CAPACITY]; // object UV maps kept, in mesh order
    int32_t* surface_colors;            // per surface: its colour map slot, or -1
    float* corner_uvs;                  // corner_count * uv_count pairs
    float* corner_colors;               // corner_count rgba, or null without colours
    float* corner_normals;              // corner_count triples
    int32_t drawn_count;                // polygons of three corners or more
    int32_t sketch_corners;             // the corners of one- and two-point polygons
    int32_t* corner_vertices;
    int32_t* vertex_corners;
    int32_t triangle_count;
    int32_t* triangles; // triangle_count triples of corner numbers
    int failed;
};

static void* look_alloc(LookBuild* build, int64_t count, uint32_t size) {
    if (count < 0 || count > INT32_MAX) {
        log_message("Not enough memory for %s", build->object->path);
        build->failed = 1;
        return nullptr;
    }
    return object_alloc(static_cast<uint32_t>(count), size, build->object->path, &build->failed);
}

// The corners the mesh keeps of a polygon: 0 for one of no surface or no corners.
static int32_t look_corners_of(const ObjectRecord* object, int32_t polygon) {
    const PolygonRecord* record = &object->polygons[polygon];
    if (record->surface < 0 || record->surface >= object->surface_count || record->triangle_count == 0)
        return 0;
    const int32_t* first = object->triangles[record->first_triangle].corners;
    // One- and two-point polygons are stored as one triangle (a, a, a) and (a, a, b).
    if (record->triangle_count == 1 && first[0] == first[1]) return first[2] == first[0] ? 1 : 2;
    return record->triangle_count + 2;
}

// Each drawn polygon's corners, as the fan the readers and SubPatch refinement store
// (first, previous, next) gives them back: the first triangle's three, then each next one's last;
// a dot's point, a line's two.
static void look_recover_corners(LookBuild* build) {
    const ObjectRecord* object = build->object;
    LookMesh* mesh = build->mesh;
    int64_t total = 0;
    for (int32_t p = 0; p < object->polygon_count && total <= INT32_MAX; p++) {
        mesh->polygon_first[p] = static_cast<int32_t>(total);
        int32_t corners = look_corners_of(object, p);
        total += corners;
        build->drawn_count += corners >= 3;
        build->sketch_corners += corners < 3 ? corners : 0;
    }
    mesh->polygon_first[object->polygon_count] = static_cast<int32_t>(total);
    mesh->polygon_corners = static_cast<int32_t*>(look_alloc(build, total, sizeof(int32_t)));
    mesh->corner_polygons = static_cast<int32_t*>(look_alloc(build, total, sizeof(int32_t)));
    if (build->failed) return;
    mesh->corner_count = static_cast<int32_t>(total);
    for (int32_t p = 0; p < object->polygon_count; p++) {
        int32_t at = mesh->polygon_first[p];
        if (at == mesh->polygon_first[p + 1]) continue;
        const PolygonRecord* record = &object->polygons[p];
        const int32_t* first = object->triangles[record->first_triangle].corners;
        const int32_t count = mesh->polygon_first[p + 1] - at;
        mesh->polygon_corners[at++] = first[0];
        if (count == 2) mesh->polygon_corners[at++] = first[2]; // a line's second point
        if (count >= 3) {
            mesh->polygon_corners[at++] = first[1];
            for (int32_t t = 0; t < record->triangle_count; t++)
                mesh->polygon_corners[at++] = object->triangles[record->first_triangle + t].corners[2];
        }
        for (int32_t k = mesh->polygon_first[p]; k < at; k++) mesh->corner_polygons[k] = p;
    }
}

// The corners at each point, counted then placed (a counting sort), in polygon order.
static void look_point_corners(LookBuild* build) {
    LookMesh* mesh = build->mesh;
    int32_t* first = mesh->point_first;
    for (int32_t k = 0; k < mesh->corner_count; k++) first[mesh->polygon_corners[k] + 1]++;
    for (int32_t i = 0; i < mesh->point_count; i++) first[i + 1] += first[i];
    mesh->point_corners = static_cast<int32_t*>(look_alloc(build, mesh->corner_count, sizeof(int32_t)));
    int32_t* filled = static_cast<int32_t*>(look_alloc(build, mesh->point_count, sizeof(int32_t)));
    if (!build->failed) {
        for (int32_t k = 0; k < mesh->corner_count; k++) {
            int32_t point = mesh->polygon_corners[k];
            mesh->point_corners[first[point] + filled[point]++] = k;
        }
    }
    block_free(filled);
}

static int look_find_uv(const ObjectRecord* object, const char* name) {
    for (int32_t m = 0; name[0] != '\0' && m < object->uv_map_count; m++) {
        if (strcmp(object->uv_maps[m].name, name) == 0) return m;
    }
    return -1;
}

static void look_keep_uv(LookBuild* build, const char* name) {
    LookMesh* mesh = build->mesh;
    int32_t slot = look_find_uv(build->object, name);
    if (slot < 0) return;
    for (int32_t i = 0; i < mesh->uv_count; i++) {
        if (build->uv_slots[i] == slot) return;
    }
    if (mesh->uv_count == LOOK_UV_CAPACITY) {
        log_message("Warning : %s: its surfaces name more than %d UV maps, %s is not drawn",
                    build->object->path, LOOK_UV_CAPACITY, name);
        return;
    }
    build->uv_slots[mesh->uv_count] = slot;
    memcpy(mesh->uv_names[mesh->uv_count], build->object->uv_maps[slot].name, TEXT_SIZE);
    mesh->uv_count++;
}

// The UV maps the surfaces' UV-projected layers name (and the classic record's map), and each
// surface's colour map: the only maps drawing reads.
static void look_choose_maps(LookBuild* build) {
    const ObjectRecord* object = build->object;
    build->surface_colors = static_cast<int32_t*>(look_alloc(build, object->surface_count, sizeof(int32_t)));
    if (build->failed) return;
    for (int32_t s = 0; s < object->surface_count; s++) {
        const SurfaceRecord* surface = &object->surfaces[s];
        look_keep_uv(build, surface->uv_map_name);
        for (int32_t l = 0; l < surface->shading.layer_count; l++) {
            const TextureLayer* layer = &surface->shading.layers[l];
            if (layer->projection == PROJECTION_UV) look_keep_uv(build, layer->uv_map_name);
        }
        build->surface_colors[s] = -1;
        for (int32_t c = 0; surface->shading.vertex_color_map[0] != '\0' && c < object->color_map_count;
             c++) {
            if (strcmp(object->color_maps[c].name, surface->shading.vertex_color_map) == 0)
                build->surface_colors[s] = c;
        }
    }
}

static int look_has_colors(const LookBuild* build) {
    for (int32_t s = 0; s < build->object->surface_count; s++) {
        if (build->surface_colors[s] >= 0) return 1;
    }
    return 0;
}

// Every corner's UVs: its point's, then the per-polygon UVs over them.
static void look_corner_uvs(LookBuild* build) {
    const ObjectRecord* object = build->object;
    const LookMesh* mesh = build->mesh;
    const int32_t stride = 2 * mesh->uv_count;
    for (int32_t m = 0; m < mesh->uv_count; m++) {
        const UvMapSlot* slot = &object->uv_maps[build->uv_slots[m]];
        for (int32_t k = 0; slot->point_uvs != nullptr && k < mesh->corner_count; k++)
            memcpy(&build->corner_uvs[stride * k + 2 * m], &slot->point_uvs[2 * mesh->polygon_corners[k]], 8);
        for (int32_t e = 0; e < slot->polygon_uv_count; e++) {
            const PolygonUv* entry = &slot->polygon_uvs[e];
            for (int32_t k = mesh->polygon_first[entry->polygon]; k < mesh->polygon_first[entry->polygon + 1];
                 k++) {
                if (mesh->polygon_corners[k] != entry->point) continue;
                build->corner_uvs[stride * k + 2 * m] = entry->u;
                build->corner_uvs[stride * k + 2 * m + 1] = entry->v;
            }
        }
    }
}

// Every corner's colour from its surface's map (per point, then per polygon over it); where the
// surface has no map or the map does not list the point, white of weight 0: the surface colour.
static void look_corner_colors(LookBuild* build) {
    const ObjectRecord* object = build->object;
    const LookMesh* mesh = build->mesh;
    for (int32_t k = 0; k < mesh->corner_count; k++) {
        float* rgba = &build->corner_colors[4 * k];
        rgba[0] = rgba[1] = rgba[2] = 1.0f;
        rgba[3] = 0.0f;
        int32_t map = build->surface_colors[object->polygons[mesh->corner_polygons[k]].surface];
        if (map < 0) continue;
        const ColorMapSlot* slot = &object->color_maps[map];
        int32_t point = mesh->polygon_corners[k];
        if (slot->point_colors != nullptr && point < slot->point_count)
            memcpy(rgba, &slot->point_colors[4 * point], 4 * sizeof(float));
    }
    for (int32_t s = 0; s < object->surface_count; s++) {
        int32_t map = build->surface_colors[s];
        if (map < 0) continue;
        const ColorMapSlot* slot = &object->color_maps[map];
        for (int32_t e = 0; e < slot->polygon_color_count; e++) {
            const PolygonColor* entry = &slot->polygon_colors[e];
            if (object->polygons[entry->polygon].surface != s) continue;
            for (int32_t k = mesh->polygon_first[entry->polygon]; k < mesh->polygon_first[entry->polygon + 1];
                 k++) {
                if (mesh->polygon_corners[k] == entry->point)
                    memcpy(&build->corner_colors[4 * k], entry->rgba, 16);
            }
        }
    }
}

// Whether corner k can use the vertex made for corner j (at the same point): same surface, same
// normal, same UVs and colour.
static int look_corners_match(const LookBuild* build, int32_t j, int32_t k) {
    const ObjectRecord* object = build->object;
    const LookMesh* mesh = build->mesh;
    if (object->polygons[mesh->corner_polygons[j]].surface !=
        object->polygons[mesh->corner_polygons[k]].surface)
        return 0;
    if (memcmp(&build->corner_normals[3 * j], &build->corner_normals[3 * k], 3 * sizeof(float)) != 0)
        return 0;
    const int32_t stride = 2 * mesh->uv_count;
    if (stride > 0 && memcmp(&build->corner_uvs[stride * j], &build->corner_uvs[stride * k],
                             static_cast<size_t>(stride) * sizeof(float)) != 0)
        return 0;
    return build->corner_colors == nullptr ||
           memcmp(&build->corner_colors[4 * j], &build->corner_colors[4 * k], 4 * sizeof(float)) == 0;
}

// The vertices, point by point: a corner takes the vertex of an earlier corner at its point that
// it matches, or a new one. The vertices of one point are consecutive, so only they are compared.
static void look_make_vertices(LookBuild* build) {
    LookMesh* mesh = build->mesh;
    const ObjectRecord* object = build->object;
    int32_t count = 0;
    for (int32_t point = 0; point < mesh->point_count; point++) {
        int32_t first_vertex = count;
        for (int32_t at = mesh->point_first[point]; at < mesh->point_first[point + 1]; at++) {
            int32_t k = mesh->point_corners[at];
            float* normal = &build->corner_normals[3 * k];
            look_corner_normal(mesh, object, mesh->polygon_normals, mesh->corner_polygons[k], point, normal);
            int32_t found = -1;
            for (int32_t v = first_vertex; v < count && found < 0; v++) {
                if (look_corners_match(build, build->vertex_corners[v], k)) found = v;
            }
            if (found < 0) {
                found = count++;
                build->vertex_corners[found] = k;
            }
            build->corner_vertices[k] = found;
        }
    }
    mesh->vertex_count = count;
}

static void look_fill_vertices(LookBuild* build) {
    LookMesh* mesh = build->mesh;
    const int32_t count = mesh->vertex_count;
    mesh->positions = static_cast<float*>(look_alloc(build, count, 3 * sizeof(float)));
    mesh->normals = static_cast<float*>(look_alloc(build, count, 3 * sizeof(float)));
    mesh->vertex_points = static_cast<int32_t*>(look_alloc(build, count, sizeof(int32_t)));
    mesh->vertex_polygons = static_cast<int32_t*>(look_alloc(build, count, sizeof(int32_t)));
    for (int32_t m = 0; m < mesh->uv_count; m++)
        mesh->uvs[m] = static_cast<float*>(look_alloc(build, count, 2 * sizeof(float)));
    if (build->corner_colors != nullptr)
        mesh->colors = static_cast<float*>(look_alloc(build, count, 4 * sizeof(float)));
    if (build->failed) return;
    for (int32_t v = 0; v < count; v++) {
        int32_t k = build->vertex_corners[v];
        mesh->vertex_points[v] = mesh->polygon_corners[k];
        mesh->vertex_polygons[v] = mesh->corner_polygons[k];
        for (int32_t m = 0; m < mesh->uv_count; m++)
            memcpy(&mesh->uvs[m][2 * v], &build->corner_uvs[2 * mesh->uv_count * k + 2 * m], 8);
        if (mesh->colors != nullptr) memcpy(&mesh->colors[4 * v], &build->corner_colors[4 * k], 16);
    }
    look_mesh_shape(mesh, build->object, build->object->points, mesh->positions, mesh->normals);
}

// Every drawn polygon cut by ear clipping, as corner numbers; the working room is sized by the
// polygon with the most corners.
static void look_cut_polygons(LookBuild* build) {
    LookMesh* mesh = build->mesh;
    int32_t most = 0;
    for (int32_t p = 0; p < mesh->polygon_count; p++)
        if (mesh->polygon_first[p + 1] - mesh->polygon_first[p] > most)
            most = mesh->polygon_first[p + 1] - mesh->polygon_first[p];
    int64_t bound = static_cast<int64_t>(mesh->corner_count) - build->sketch_corners -
                    2 * static_cast<int64_t>(build->drawn_count);
    LookTriangulateScratch scratch;
    scratch.plane = static_cast<double*>(look_alloc(build, most, 2 * sizeof(double)));
    scratch.ring = static_cast<int32_t*>(look_alloc(build, most, 2 * sizeof(int32_t)));
    int32_t* cut = static_cast<int32_t*>(look_alloc(build, most, 3 * sizeof(int32_t)));
    build->triangles = static_cast<int32_t*>(look_alloc(build, bound > 0 ? bound : 0, 3 * sizeof(int32_t)));
    for (int32_t p = 0; p < mesh->polygon_count && !build->failed; p++) {
        int32_t first = mesh->polygon_first[p];
        int32_t written = look_triangulate(build->object->points, &mesh->polygon_corners[first],
                                           mesh->polygon_first[p + 1] - first, &scratch, cut);
        for (int32_t i = 0; i < 3 * written; i++)
            build->triangles[3 * build->triangle_count + i] = first + cut[i];
        build->triangle_count += written;
    }
    block_free(scratch.plane);
    block_free(scratch.ring);
    block_free(cut);
}

// The vertices of the polygons of corners corners (1: dots, 2: segments) grouped by surface into
// ranges from index at on, in polygon order within each; the index after them.
static int32_t look_fill_sketches(LookBuild* build, int32_t corners, LookSurfaceRange* ranges, int32_t at) {
    LookMesh* mesh = build->mesh;
    const ObjectRecord* object = build->object;
    for (int32_t p = 0; p < mesh->polygon_count; p++)
        if (mesh->polygon_first[p + 1] - mesh->polygon_first[p] == corners)
            ranges[object->polygons[p].surface].index_count += corners;
    for (int32_t s = 0; s < object->surface_count; s++) {
        ranges[s].first_index = at;
        at += ranges[s].index_count;
        ranges[s].index_count = 0;
    }
    for (int32_t p = 0; p < mesh->polygon_count; p++) {
        if (mesh->polygon_first[p + 1] - mesh->polygon_first[p] != corners) continue;
        LookSurfaceRange* range = &ranges[object->polygons[p].surface];
        for (int32_t i = 0; i < corners; i++)
            mesh->indices[range->first_index + range->index_count++] =
                static_cast<uint32_t>(build->corner_vertices[mesh->polygon_first[p] + i]);
    }
    return at;
}

// The triangles' vertex indices grouped by surface (a counting sort), in polygon order within
// each; the dots' and the segments' after them.
static void look_fill_indices(LookBuild* build) {
    LookMesh* mesh = build->mesh;
    const ObjectRecord* object = build->object;
    mesh->surface_count = object->surface_count;
    mesh->ranges =
        static_cast<LookSurfaceRange*>(look_alloc(build, object->surface_count, sizeof(LookSurfaceRange)));
    mesh->indices = static_cast<uint32_t*>(
        look_alloc(build, 3 * int64_t{build->triangle_count} + build->sketch_corners, sizeof(uint32_t)));
    mesh->triangle_polygons =
        static_cast<int32_t*>(look_alloc(build, build->triangle_count, sizeof(int32_t)));
    mesh->dot_ranges =
        static_cast<LookSurfaceRange*>(look_alloc(build, object->surface_count, sizeof(LookSurfaceRange)));
    mesh->segment_ranges =
        static_cast<LookSurfaceRange*>(look_alloc(build, object->surface_count, sizeof(LookSurfaceRange)));
    if (build->failed) return;
    mesh->index_count = 3 * build->triangle_count;
    for (int32_t t = 0; t < build->triangle_count; t++)
        mesh->ranges[object->polygons[mesh->corner_polygons[build->triangles[3 * t]]].surface].index_count +=
            3;
    int32_t at = 0;
    for (int32_t s = 0; s < object->surface_count; s++) {
        mesh->ranges[s].first_index = at;
        at += mesh->ranges[s].index_count;
        mesh->ranges[s].index_count = 0;
    }
    for (int32_t t = 0; t < build->triangle_count; t++) {
        int32_t polygon = mesh->corner_polygons[build->triangles[3 * t]];
        LookSurfaceRange* range = &mesh->ranges[object->polygons[polygon].surface];
        int32_t place = range->first_index + range->index_count;
        for (int i = 0; i < 3; i++)
            mesh->indices[place + i] =
                static_cast<uint32_t>(build->corner_vertices[build->triangles[3 * t + i]]);
        mesh->triangle_polygons[place / 3] = polygon;
        range->index_count += 3;
    }
    int32_t end = look_fill_sketches(build, 1, mesh->dot_ranges, mesh->index_count);
    end = look_fill_sketches(build, 2, mesh->segment_ranges, end);
    mesh->sketch_index_count = end - mesh->index_count;
}

static void look_build_steps(LookBuild* build) {
    LookMesh* mesh = build->mesh;
    const ObjectRecord* object = build->object;
    mesh->polygon_count = object->polygon_count;
    mesh->point_count = object->point_count;
    mesh->polygon_first =
        static_cast<int32_t*>(look_alloc(build, int64_t{object->polygon_count} + 1, sizeof(int32_t)));
    mesh->point_first =
        static_cast<int32_t*>(look_alloc(build, int64_t{object->point_count} + 1, sizeof(int32_t)));
    mesh->polygon_normals = static_cast<float*>(look_alloc(build, object->polygon_count, 3 * sizeof(float)));
    if (!build->failed) look_recover_corners(build);
    if (!build->failed) look_point_corners(build);
    if (!build->failed) look_choose_maps(build);
    if (build->failed) return;
    if (mesh->uv_count > 0)
        build->corner_uvs = static_cast<float*>(
            look_alloc(build, mesh->corner_count, 2 * sizeof(float) * static_cast<uint32_t>(mesh->uv_count)));
    build->corner_normals = static_cast<float*>(look_alloc(build, mesh->corner_count, 3 * sizeof(float)));
    if (look_has_colors(build))
        build->corner_colors = static_cast<float*>(look_alloc(build, mesh->corner_count, 4 * sizeof(float)));
    build->corner_vertices = static_cast<int32_t*>(look_alloc(build, mesh->corner_count, sizeof(int32_t)));
    build->vertex_corners = static_cast<int32_t*>(look_alloc(build, mesh->corner_count, sizeof(int32_t)));
    if (build->failed) return;
    look_corner_uvs(build);
    if (build->corner_colors != nullptr) look_corner_colors(build);
    look_polygon_normals(mesh, object->points, mesh->polygon_normals);
    look_make_vertices(build);
    look_fill_vertices(build);
    if (!build->failed) look_cut_polygons(build);
    if (!build->failed) look_fill_indices(build);
}

int look_mesh_build(const ObjectRecord* object, LookMesh* mesh) {
    if (object == nullptr || mesh == nullptr) return STATUS_MISSING_ARGUMENT;
    *mesh = LookMesh{};
    LookBuild build = {};
    build.object = object;
    build.mesh = mesh;
    if (object->point_count > 0 && object->points != nullptr) look_build_steps(&build);
    block_free(build.surface_colors);
    block_free(build.corner_uvs);
    block_free(build.corner_colors);
    block_free(build.corner_normals);
    block_free(build.corner_vertices);
    block_free(build.vertex_corners);
    block_free(build.triangles);
    if (!build.failed) return STATUS_OK;
    look_mesh_release(mesh);
    return STATUS_FAILED;
}

template <typename T>
static void look_free(T** reference) {
    block_free(*reference);
    *reference = nullptr;
}

void look_mesh_release(LookMesh* mesh) {
    if (mesh == nullptr) return;
    look_free(&mesh->positions);
    look_free(&mesh->normals);
    look_free(&mesh->vertex_points);
    look_free(&mesh->colors);
    for (float*& uv : mesh->uvs) look_free(&uv);
    look_free(&mesh->indices);
    look_free(&mesh->ranges);
    look_free(&mesh->triangle_polygons);
    look_free(&mesh->dot_ranges);
    look_free(&mesh->segment_ranges);
    look_free(&mesh->polygon_first);
    look_free(&mesh->polygon_corners);
    look_free(&mesh->corner_polygons);
    look_free(&mesh->point_first);
    look_free(&mesh->point_corners);
    look_free(&mesh->vertex_polygons);
    look_free(&mesh->polygon_normals);
    *mesh = LookMesh{};
}
