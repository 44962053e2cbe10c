// The LightWave look's mesh: ear clipping of single polygons (concave, with a hole, non-planar,
// degenerate), the vertices a surface's smoothing angle shares or splits, per-polygon UVs and
// vertex colours, a morphed shape, running out of memory, and the corpus's awkward polygons.
#include "content/writer/corpus_locate.h"
#include "object/look_mesh.h"
#include "object/object_load.h"
#include "object/subpatch.h"
#include "object/vmap.h"
#include "tests/support/alloc_sweep.h"
#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr float DEGREES = 3.14159265f / 180.0f;

using Polygons = std::vector<std::vector<uint32_t>>;

struct Vec {
    double x, y, z;
};

Vec at(const float* points, int32_t i) {
    return {points[3 * i], points[3 * i + 1], points[3 * i + 2]};
}

Vec cross(Vec a, Vec b, Vec c) {
    Vec e = {b.x - a.x, b.y - a.y, b.z - a.z};
    Vec f = {c.x - a.x, c.y - a.y, c.z - a.z};
    return {e.y * f.z - e.z * f.y, e.z * f.x - e.x * f.z, e.x * f.y - e.y * f.x};
}

double length(Vec v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The Newell normal (twice the area along the normal) of a polygon of points given in order.
Vec newell(const std::vector<float>& points, const std::vector<int32_t>& corners) {
    Vec n = {0, 0, 0};
    for (size_t i = 0; i < corners.size(); i++) {
        Vec a = at(points.data(), corners[i]);
        Vec b = at(points.data(), corners[(i + 1) % corners.size()]);
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

std::vector<int32_t> triangulate(const std::vector<float>& points, const std::vector<int32_t>& corners) {
    size_t n = corners.size();
    std::vector<double> plane(2 * n + 2);
    std::vector<int32_t> ring(2 * n + 2);
    std::vector<int32_t> triangles(3 * n + 3, -1);
    LookTriangulateScratch scratch = {plane.data(), ring.data()};
    int32_t written =
        look_triangulate(points.data(), corners.data(), static_cast<int32_t>(n), &scratch, triangles.data());
    EXPECT_LE(written, n >= 2 ? static_cast<int32_t>(n) - 2 : 0);
    triangles.resize(3 * static_cast<size_t>(written));
    return triangles;
}

Lwo2Surface named(const std::string& name) {
    Lwo2Surface surface;
    surface.name = name;
    return surface;
}

std::vector<float> flat(const std::vector<Lwo2Point>& points) {
    std::vector<float> values;
    for (const Lwo2Point& p : points) values.insert(values.end(), {p.x, p.y, p.z});
    return values;
}

// An L of six corners, and a square ring with a square hole, cut open along one edge from the
// outer corner (0, 0) to the hole's corner (1, 1): the outer square counter-clockwise, then the
// hole clockwise, each cut point twice.
const std::vector<Lwo2Point> L_SHAPE = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
const std::vector<Lwo2Point> RING = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {0, 0, 0},
                                     {1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}, {1, 1, 0}};

} // namespace

// Every case: the triangles face as the polygon does, cover its area exactly (no more, which a
// fan of a concave polygon would) and leave its hole empty.
TEST(LookTriangulate, CutsPolygonsOfEveryShapeInTheirOwnPlane) {
    struct Case {
        const char* name;
        std::vector<Lwo2Point> points;
        int32_t triangles;
        double area;
        float hole[4]; // min x, min y, max x, max y of a region no triangle may cover (empty: none)
    } cases[] = {
        {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1, 0.5, {}},
        {"convex quad", lwo2_square_points(), 2, 1.0, {}},
        {"L-shape", L_SHAPE, 4, 3.0, {1.05f, 1.05f, 2.0f, 2.0f}},
        {"ring with a hole", RING, 8, 8.0, {1.05f, 1.05f, 1.95f, 1.95f}},
        // A quad whose fourth corner is lifted off the plane of the others: cut on the best-fit
        // plane, it still gives two triangles that face the polygon's way.
        {"non-planar quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0.3f}, {0, 1, 0}}, 2, -1.0, {}},
        // A square in the x = 1 plane: the plane is the polygon's own, not a fixed one.
        {"upright square", {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, 2, 1.0, {}},
        {"star of ten corners",
         {{0, 3, 0},
          {0.7f, 0.9f, 0},
          {3, 1, 0},
          {1.1f, -0.4f, 0},
          {1.9f, -3, 0},
          {0, -1.3f, 0},
          {-1.9f, -3, 0},
          {-1.1f, -0.4f, 0},
          {-3, 1, 0},
          {-0.7f, 0.9f, 0}},
         8,
         -1.0,
         {2.0f, 2.0f, 3.0f, 3.0f}},
        {"repeated corner", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1, 0.5, {}},
        {"corner on an edge", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}}, 2, 2.0, {}},
        {"all corners on a line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0, 0.0, {}},
        {"one point four times", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 0, 0.0, {}},
        {"two corners", {{0, 0, 0}, {1, 0, 0}}, 0, 0.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> points = flat(c.points);
        std::vector<int32_t> corners;
        for (size_t i = 0; i < c.points.size(); i++) corners.push_back(static_cast<int32_t>(i));
        std::vector<int32_t> triangles = triangulate(points, corners);
        ASSERT_EQ(static_cast<int32_t>(triangles.size() / 3), c.triangles);
        Vec normal = newell(points, corners);
        double area = 0.0;
        for (size_t t = 0; t < triangles.size(); t += 3) {
            for (int k = 0; k < 3; k++)
                ASSERT_TRUE(triangles[t + k] >= 0 && triangles[t + k] < (int)corners.size());
            Vec a = at(points.data(), triangles[t]), b = at(points.data(), triangles[t + 1]),
                d = at(points.data(), triangles[t + 2]);
            Vec face = cross(a, b, d);
            EXPECT_GT(dot(face, normal), 0.0) << "triangle " << t / 3 << " faces away";
            area += length(face) / 2.0;
            double cx = (a.x + b.x + d.x) / 3.0, cy = (a.y + b.y + d.y) / 3.0;
            EXPECT_FALSE(cx > c.hole[0] && cx < c.hole[2] && cy > c.hole[1] && cy < c.hole[3])
                << "triangle " << t / 3 << " covers the hole";
        }
        if (c.area >= 0.0)
            EXPECT_NEAR(area, c.area, 1e-5);
        else
            EXPECT_NEAR(area, length(normal) / 2.0, 0.05 * area);
    }
}

// A polygon's corners come back from the object's fan and are cut again; the mesh is checked for
// what it holds whatever the smoothing.
class LookMeshTest : public ObjectFixture {
  protected:
    LookMesh mesh = {};

    void TearDown() override {
        look_mesh_release(&mesh);
        ObjectFixture::TearDown();
    }

    // The fixture's fresh record, the mesh released first: its blocks go with the rest.
    void fresh() {
        look_mesh_release(&mesh);
        reset();
    }

    void load_geometry(const std::vector<Lwo2Point>& points, const Polygons& polygons,
                       const std::vector<uint16_t>& tags = {}, int surfaces = 1) {
        Lwo2Writer w;
        std::vector<std::string> names;
        for (int s = 0; s < surfaces; s++) names.push_back("S" + std::to_string(s));
        w.tags(names).layer().points(points).bbox(points).polygons(polygons);
        if (!tags.empty()) w.polygon_tags(tags);
        for (const std::string& name : names) w.surface(named(name));
        ASSERT_EQ(load(w.finish()), 0);
    }

    void set_angle(float degrees) {
        for (int32_t s = 0; s < object.surface_count; s++)
            object.surfaces[s].shading.smoothing_angle = degrees * DEGREES;
    }

    void build() {
        look_mesh_release(&mesh);
        ASSERT_EQ(look_mesh_build(&object, &mesh), 0);
        ASSERT_EQ(mesh.surface_count, object.surface_count);
        for (int32_t v = 0; v < mesh.vertex_count; v++) {
            // A dot's or a segment's vertex has no normal; every other one's has length 1.
            int32_t polygon = mesh.vertex_polygons[v];
            bool sketch = mesh.polygon_first[polygon + 1] - mesh.polygon_first[polygon] < 3;
            Vec n = at(mesh.normals, v);
            ASSERT_NEAR(length(n), sketch ? 0.0 : 1.0, 1e-5) << "vertex " << v;
            Vec p = at(mesh.positions, v);
            Vec q = at(object.points, mesh.vertex_points[v]);
            ASSERT_EQ(p.x, q.x);
            ASSERT_EQ(p.z, q.z);
        }
        for (int32_t i = 0; i < mesh.index_count + mesh.sketch_index_count; i++)
            ASSERT_LT(mesh.indices[i], (uint32_t)mesh.vertex_count);
    }

    // The object points of a surface's dots (ranges = mesh.dot_ranges) or segments, in order.
    std::vector<int32_t> points_of(const LookSurfaceRange* ranges, int32_t surface) const {
        std::vector<int32_t> points;
        const LookSurfaceRange& r = ranges[surface];
        EXPECT_GE(r.first_index, mesh.index_count);
        EXPECT_LE(r.first_index + r.index_count, mesh.index_count + mesh.sketch_index_count);
        for (int32_t i = r.first_index; i < r.first_index + r.index_count; i++)
            points.push_back(mesh.vertex_points[mesh.indices[i]]);
        return points;
    }

    // The area of the mesh's triangles.
    double mesh_area() const {
        double area = 0.0;
        for (int32_t i = 0; i < mesh.index_count; i += 3) {
            area += length(cross(at(mesh.positions, mesh.indices[i]), at(mesh.positions, mesh.indices[i + 1]),
                                 at(mesh.positions, mesh.indices[i + 2]))) /
                    2.0;
        }
        return area;
    }
};

const std::vector<Lwo2Point> CUBE_POINTS = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
// Clockwise seen from outside, as LightWave winds polygons.
const Polygons CUBE_FACES = {{3, 2, 1, 0}, {6, 7, 4, 5}, {7, 3, 0, 4},
                             {2, 6, 5, 1}, {7, 6, 2, 3}, {0, 1, 5, 4}};

TEST_F(LookMeshTest, TheSmoothingAngleSharesOrSplitsTheCubesCorners) {
    struct Case {
        float degrees;
        int32_t vertices;
        bool shared;
    } cases[] = {{0, 24, false}, {30, 24, false}, {89, 24, false}, {90.5f, 8, true}, {180, 8, true}};
    load_geometry(CUBE_POINTS, CUBE_FACES);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        set_angle(c.degrees);
        build();
        EXPECT_EQ(mesh.vertex_count, c.vertices);
        EXPECT_EQ(mesh.index_count, 36);
        EXPECT_NEAR(mesh_area(), 24.0, 1e-5);
        for (int32_t v = 0; v < mesh.vertex_count; v++) {
            Vec p = at(mesh.positions, v), n = at(mesh.normals, v);
            // Outward: shared normals along the corner's diagonal, flat ones along one axis.
            EXPECT_NEAR(dot(p, n), c.shared ? std::sqrt(3.0) : 1.0, 1e-5) << "vertex " << v;
        }
        // Triangles keep their polygons' winding, clockwise seen from the front: their right-hand
        // normal in drawing axes points against the front's.
        for (int32_t i = 0; i < mesh.index_count; i += 3) {
            Vec a = at(mesh.positions, mesh.indices[i]);
            Vec face =
                cross(a, at(mesh.positions, mesh.indices[i + 1]), at(mesh.positions, mesh.indices[i + 2]));
            EXPECT_LT(dot(face, at(mesh.normals, mesh.indices[i])), 0.0);
        }
    }
}

// Surfaces never share a vertex, even where their faces meet within the angle; each surface's
// triangles come as one range.
TEST_F(LookMeshTest, SurfacesSplitVerticesAndGetTheirOwnRanges) {
    load_geometry(CUBE_POINTS, CUBE_FACES, {0, 0, 0, 0, 1, 0}, 2);
    set_angle(180);
    build();
    EXPECT_EQ(mesh.vertex_count, 8 + 4);
    EXPECT_EQ(mesh.ranges[0].index_count, 30);
    EXPECT_EQ(mesh.ranges[1].index_count, 6);
    EXPECT_EQ(mesh.ranges[1].first_index, mesh.ranges[0].first_index + 30);
    for (int32_t i = mesh.ranges[1].first_index; i < mesh.ranges[1].first_index + 6; i++) {
        EXPECT_EQ(mesh.triangle_polygons[i / 3], 4);
        // The top face's normals are its own: no other face of its surface meets it.
        EXPECT_NEAR(mesh.normals[3 * mesh.indices[i] + 1], 1.0, 1e-5);
    }
}

// A sphere of quads and triangle caps: smooth, every point one vertex whose normal points out from
// the centre; faceted, every polygon its own vertices.
TEST_F(LookMeshTest, AFacetedSphereIsSmoothedIntoOneVertexAPoint) {
    const int rings = 6, segments = 8;
    std::vector<Lwo2Point> points = {{0, 1, 0}};
    for (int r = 1; r < rings; r++) {
        float a = 3.14159265f * r / rings;
        for (int s = 0; s < segments; s++) {
            float b = 2 * 3.14159265f * s / segments;
            points.push_back({std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b)});
        }
    }
    points.push_back({0, -1, 0});
    auto ring_point = [&](int r, int s) {
        return static_cast<uint32_t>(1 + (r - 1) * segments + s % segments);
    };
    Polygons polygons;
    size_t corners = 0;
    for (int s = 0; s < segments; s++) {
        polygons.push_back({0, ring_point(1, s + 1), ring_point(1, s)});
        for (int r = 1; r + 1 < rings; r++)
            polygons.push_back(
                {ring_point(r, s), ring_point(r, s + 1), ring_point(r + 1, s + 1), ring_point(r + 1, s)});
        polygons.push_back({static_cast<uint32_t>(points.size() - 1), ring_point(rings - 1, s),
                            ring_point(rings - 1, s + 1)});
    }
    // Clockwise seen from outside in the file's left-handed axes, as LightWave winds polygons.
    for (const auto& p : polygons) corners += p.size();
    load_geometry(points, polygons);
    set_angle(60);
    build();
    EXPECT_EQ(mesh.vertex_count, static_cast<int32_t>(points.size()));
    for (int32_t v = 0; v < mesh.vertex_count; v++) {
        Vec p = at(mesh.positions, v);
        EXPECT_GT(dot(p, at(mesh.normals, v)) / length(p), 0.97) << "vertex " << v;
    }
    set_angle(0);
    build();
    EXPECT_EQ(mesh.vertex_count, static_cast<int32_t>(corners));
}

// The object's fan of a concave polygon covers more than the polygon; the mesh's cut does not.
TEST_F(LookMeshTest, ConcaveAndDegeneratePolygonsOfAnObject) {
    std::vector<Lwo2Point> points = RING;
    points.insert(points.end(), {{5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {5, 1, 0}});
    points.insert(points.end(), L_SHAPE.begin(), L_SHAPE.end());
    for (size_t i = 14; i < points.size(); i++) points[i].z = 4;
    Polygons polygons = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, // the ring
        {10},                           // one corner
        {10, 11},                       // two corners
        {10, 11, 12},                   // on a line
        {10, 11, 11, 13},               // a repeated corner: one triangle
        {14, 15, 16, 17, 18, 19},       // the L
    };
    load_geometry(points, polygons);
    set_angle(0);
    build();
    EXPECT_EQ(mesh.index_count, 3 * (8 + 1 + 4));
    EXPECT_NEAR(mesh_area(), 8.0 + 0.5 + 3.0, 1e-4);
    std::vector<int32_t> per_polygon(polygons.size());
    for (int32_t t = 0; t < mesh.index_count / 3; t++) per_polygon[mesh.triangle_polygons[t]]++;
    EXPECT_EQ(per_polygon, (std::vector<int32_t>{8, 0, 0, 0, 1, 4}));
}

// One- and two-point polygons become dots and segments of their surfaces after the triangles, on
// vertices of their own (a dot at a quad's corner does not take the quad's normal; segments
// meeting at a point share it), and a morphed shape moves them.
TEST_F(LookMeshTest, OneAndTwoPointPolygonsBecomeDotsAndSegments) {
    std::vector<Lwo2Point> points = lwo2_square_points(4);
    Polygons polygons = {{0, 3, 2, 1}, {5}, {4, 5}, {5, 6}, {2}, {7}, {6, 7}, {0}};
    load_geometry(points, polygons, {0, 0, 0, 0, 0, 1, 1, 1}, 2);
    set_angle(180);
    build();
    EXPECT_EQ(mesh.index_count, 6);
    EXPECT_EQ(mesh.sketch_index_count, 4 + 2 * 3);
    EXPECT_EQ(points_of(mesh.dot_ranges, 0), (std::vector<int32_t>{5, 2}));
    EXPECT_EQ(points_of(mesh.dot_ranges, 1), (std::vector<int32_t>{7, 0}));
    EXPECT_EQ(points_of(mesh.segment_ranges, 0), (std::vector<int32_t>{4, 5, 5, 6}));
    EXPECT_EQ(points_of(mesh.segment_ranges, 1), (std::vector<int32_t>{6, 7}));
    EXPECT_EQ(mesh.ranges[1].index_count, 0);
    // The quad's 4, then per surface one vertex a point: 2, 4, 5, 6 on surface 0; 0, 6, 7 on 1.
    EXPECT_EQ(mesh.vertex_count, 4 + 4 + 3);
    const LookSurfaceRange& lines = mesh.segment_ranges[0];
    EXPECT_EQ(mesh.indices[lines.first_index + 1], mesh.indices[lines.first_index + 2]);
    for (int32_t i = 0; i < mesh.ranges[0].index_count; i++)
        EXPECT_NEAR(length(at(mesh.normals, mesh.indices[i])), 1.0, 1e-5); // the quad keeps its own
    std::vector<float> moved(object.points, object.points + 3 * object.point_count);
    for (float& value : moved) value = 2.0f * value + 1.0f;
    std::vector<float> positions(3 * mesh.vertex_count), normals(3 * mesh.vertex_count);
    look_mesh_shape(&mesh, &object, moved.data(), positions.data(), normals.data());
    for (int32_t i = mesh.index_count; i < mesh.index_count + mesh.sketch_index_count; i++) {
        uint32_t v = mesh.indices[i];
        SCOPED_TRACE(v);
        EXPECT_EQ(triple(positions.data(), v), triple(moved.data(), mesh.vertex_points[v]));
        EXPECT_EQ(triple(normals.data(), v), (std::vector<float>{0, 0, 0}));
    }
}

// A SubPatch cage keeps its polygon records without triangles; the refined quads are fans like
// any polygon's, and are what the mesh draws.
TEST_F(LookMeshTest, SubPatchRefinedObjectsDrawTheirRefinedQuads) {
    Lwo2Writer w;
    w.tags({"S0"}).layer().points(CUBE_POINTS).bbox(CUBE_POINTS).polygons(CUBE_FACES, "SUBD").surface(named("S0"));
    ASSERT_EQ(load(w.finish()), 0);
    ASSERT_EQ(object.subpatch_level, SUBPATCH_DEFAULT_LEVEL);
    set_angle(180);
    build();
    const int32_t quads = 6 * 16; // level 2: every cage face in 4 x 4
    EXPECT_EQ(mesh.index_count, 3 * 2 * quads);
    EXPECT_EQ(mesh.vertex_count, object.point_count - 8); // the cage's own points are not drawn
    for (int32_t t = 0; t < mesh.index_count / 3; t++) EXPECT_GE(mesh.triangle_polygons[t], 6);
    for (int32_t v = 0; v < mesh.vertex_count; v++) {
        Vec p = at(mesh.positions, v);
        EXPECT_GT(dot(p, at(mesh.normals, v)) / length(p), 0.9) << "vertex " << v;
    }
}

// Per-polygon UVs split the vertex of the corner they name; the kept maps are the ones the
// surfaces name, by name.
TEST_F(LookMeshTest, PerPolygonUvsSplitTheirCornersVertex) {
    std::vector<Lwo2Point> points = lwo2_square_points(2);
    points[4] = {2, 0, 0};
    points[5] = {2, 1, 0};
    Lwo2Writer w;
    w.tags({"S0"}).layer().points(points).bbox(points);
    w.uv_map("grid", {{0, {0, 0}}, {1, {0.5f, 0}}, {2, {0.5f, 1}}, {3, {0, 1}}, {4, {1, 0}}, {5, {1, 1}}});
    w.uv_map("unused", {{0, {0, 0}}});
    w.polygons({{0, 3, 2, 1}, {1, 2, 5, 4}});
    w.polygon_uv_map("grid", {{1, 1, 0.75f, 0}});
    w.surface(named("S0"));
    ASSERT_EQ(load(w.finish()), 0);
    text_copy(object.surfaces[0].uv_map_name, TEXT_SIZE, "grid");
    set_angle(0);
    build();
    ASSERT_EQ(mesh.uv_count, 1);
    EXPECT_STREQ(mesh.uv_names[0], "grid");
    EXPECT_EQ(mesh.vertex_count, 7); // point 1 twice
    for (int32_t v = 0; v < mesh.vertex_count; v++) {
        if (mesh.vertex_points[v] != 1) continue;
        float u = mesh.uvs[0][2 * v];
        EXPECT_EQ(u, mesh.vertex_polygons[v] == 1 ? 0.75f : 0.5f);
    }
    EXPECT_EQ(mesh.colors, nullptr);
}

// RGB and RGBA maps per point and per polygon: read into the object's colour maps, and given to
// the vertices of the surfaces that name them (elsewhere white of weight 0: the surface colour).
TEST_F(LookMeshTest, VertexColourMapsAreReadAndSplitVertices) {
    std::vector<Lwo2Point> points = lwo2_square_points(2);
    points[4] = {2, 0, 0};
    points[5] = {2, 1, 0};
    Lwo2Writer w;
    w.tags({"S0", "S1"}).layer().points(points).bbox(points);
    w.begin_chunk("VMAP").id4("RGB ").u2(3).s0("paint");
    w.vx(0).f4(1).f4(0).f4(0).vx(1).f4(0).f4(1).f4(0).vx(99).f4(1).f4(1).f4(1);
    w.end_chunk();
    w.begin_chunk("VMAP").id4("RGBA").u2(3).s0("wrong size").vx(0).f4(1).f4(1).f4(1).end_chunk();
    w.polygons({{0, 3, 2, 1}, {1, 2, 5, 4}}).polygon_tags({0, 1});
    w.begin_chunk("VMAD").id4("RGBA").u2(4).s0("glaze").vx(1).vx(1).f4(0).f4(0).f4(1).f4(0.5f).end_chunk();
    w.surface(named("S0")).surface(named("S1"));
    ASSERT_EQ(load(w.finish()), 0);
    ASSERT_EQ(object.color_map_count, 2);
    EXPECT_STREQ(object.color_maps[0].name, "paint");
    EXPECT_EQ(object.color_maps[0].dimension, 3);
    EXPECT_EQ(triple(object.color_maps[0].point_colors, 0), (std::vector<float>{1, 0, 0})); // 4 a point
    const float* unlisted = &object.color_maps[0].point_colors[4 * 2];
    EXPECT_EQ(std::vector<float>(unlisted, unlisted + 4), (std::vector<float>{1, 1, 1, 0})); // no value
    EXPECT_STREQ(object.color_maps[1].name, "glaze");
    EXPECT_EQ(object.color_maps[1].point_colors, nullptr);
    ASSERT_EQ(object.color_maps[1].polygon_color_count, 1);
    EXPECT_EQ(object.color_maps[1].polygon_colors[0].polygon, 1);
    EXPECT_EQ(object.color_maps[1].polygon_colors[0].rgba[3], 0.5f);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("wrong size"), std::string::npos);

    text_copy(object.surfaces[0].shading.vertex_color_map, TEXT_SIZE, "paint");
    text_copy(object.surfaces[1].shading.vertex_color_map, TEXT_SIZE, "glaze");
    set_angle(0);
    build();
    ASSERT_NE(mesh.colors, nullptr);
    EXPECT_EQ(mesh.vertex_count, 8);
    for (int32_t v = 0; v < mesh.vertex_count; v++) {
        SCOPED_TRACE(v);
        std::vector<float> rgba(&mesh.colors[4 * v], &mesh.colors[4 * v + 4]);
        int32_t point = mesh.vertex_points[v];
        if (mesh.vertex_polygons[v] == 1)
            EXPECT_EQ(rgba,
                      point == 1 ? (std::vector<float>{0, 0, 1, 0.5f}) : (std::vector<float>{1, 1, 1, 0}));
        else if (point < 2)
            EXPECT_EQ(rgba, point == 0 ? (std::vector<float>{1, 0, 0, 1}) : (std::vector<float>{0, 1, 0, 1}));
        else
            EXPECT_EQ(rgba, (std::vector<float>{1, 1, 1, 0}));
    }
}

// A morphed shape through look_mesh_shape gives what a mesh built on that shape gives.
TEST_F(LookMeshTest, AShapeMovesPositionsAndNormals) {
    load_geometry(CUBE_POINTS, CUBE_FACES);
    set_angle(30);
    build();
    std::vector<float> moved(object.points, object.points + 3 * object.point_count);
    for (int32_t i = 0; i < object.point_count; i++) {
        float x = moved[3 * i], z = moved[3 * i + 2];
        moved[3 * i] = 0.8f * x + 0.6f * z + 5.0f; // turned about y and moved along x
        moved[3 * i + 2] = -0.6f * x + 0.8f * z;
        moved[3 * i + 1] *= 2.0f;
    }
    std::vector<float> positions(3 * mesh.vertex_count), normals(3 * mesh.vertex_count);
    look_mesh_shape(&mesh, &object, moved.data(), positions.data(), normals.data());
    LookMesh rest = mesh;
    mesh = {};
    std::copy(moved.begin(), moved.end(), object.points);
    build();
    ASSERT_EQ(mesh.vertex_count, rest.vertex_count);
    for (int32_t i = 0; i < 3 * mesh.vertex_count; i++) {
        EXPECT_FLOAT_EQ(positions[i], mesh.positions[i]);
        EXPECT_NEAR(normals[i], mesh.normals[i], 1e-6);
    }
    look_mesh_release(&rest);
}

TEST_F(LookMeshTest, EmptyAndMissingObjects) {
    EXPECT_EQ(look_mesh_build(nullptr, &mesh), STATUS_MISSING_ARGUMENT);
    EXPECT_EQ(look_mesh_build(&object, nullptr), STATUS_MISSING_ARGUMENT);
    EXPECT_EQ(look_mesh_build(&object, &mesh), 0); // a null object: nothing to draw
    EXPECT_EQ(mesh.vertex_count, 0);
    EXPECT_EQ(mesh.index_count, 0);
    look_mesh_release(&mesh);
    look_mesh_release(nullptr);
    EXPECT_EQ(block_held_count(), 0);
}

// Every allocation of a load and a build failed in turn: the build says so and holds nothing.
TEST_F(LookMeshTest, RunningOutOfMemoryFailsCleanly) {
    Lwo2Writer w;
    std::vector<Lwo2Point> points = RING;
    w.tags({"S0"}).layer().points(points).bbox(points);
    w.uv_map("grid", {{0, {0, 0}}, {1, {1, 0}}});
    w.begin_chunk("VMAP").id4("RGB ").u2(3).s0("paint").vx(0).f4(1).f4(0).f4(0).end_chunk();
    w.polygons({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3}});
    w.polygon_uv_map("grid", {{1, 1, 0.75f, 0}});
    w.begin_chunk("VMAD").id4("RGB ").u2(3).s0("paint").vx(1).vx(1).f4(0).f4(0).f4(1).end_chunk();
    w.surface(named("S0"));
    std::vector<uint8_t> bytes = w.finish();
    sweep_run({"look mesh",
               [&] {
                   object = {};
                   int status = load(bytes);
                   if (status != 0) return status;
                   text_copy(object.surfaces[0].uv_map_name, TEXT_SIZE, "grid");
                   text_copy(object.surfaces[0].shading.vertex_color_map, TEXT_SIZE, "paint");
                   object.surfaces[0].shading.smoothing_angle = 1.0f;
                   return look_mesh_build(&object, &mesh);
               },
               [&] {
                   look_mesh_release(&mesh);
                   object_release(&object);
               },
               false, "fixture.lwo"});
}

// The corpus's polygons that a fan covers wrongly: a concave one, one far out of any plane (a
// concave half and a fold across another plane, which overlaps itself seen along its normal),
// one that crosses itself. Seen along each polygon's Newell normal, every triangle faces the
// polygon's way, and the cut covers the polygon's own area (the normal's length) when the
// polygon does not overlap itself there, at least that where it does.
TEST_F(LookMeshTest, TheCorpusPolygonsAreCovered) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    struct Case {
        const char* file;
        bool simple;
    } cases[] = {{"LWO/LWO2/concave_polygon.lwo", true},
                 {"LWO/LWO2/nonplanar_polygon.lwo", false},
                 {"LWO/LWO2/concave_self_intersecting.lwo", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = corpus + "/" + c.file;
        if (!std::filesystem::exists(path)) continue;
        fresh();
        ASSERT_EQ(object_load(&object, path.c_str(), 1.0f), 0);
        set_angle(0);
        build();
        std::vector<float> points(object.points, object.points + 3 * object.point_count);
        std::vector<Vec> normals;
        double expected = 0.0;
        for (int32_t p = 0; p < mesh.polygon_count; p++) {
            std::vector<int32_t> corners(&mesh.polygon_corners[mesh.polygon_first[p]],
                                         &mesh.polygon_corners[mesh.polygon_first[p + 1]]);
            Vec n = corners.size() >= 3 ? newell(points, corners) : Vec{0, 0, 0};
            expected += length(n) / 2.0;
            double l = length(n) > 0 ? length(n) : 1.0;
            normals.push_back({n.x / l, n.y / l, n.z / l});
        }
        double projected = 0.0;
        for (int32_t i = 0; i < mesh.index_count; i += 3) {
            Vec face = cross(at(mesh.positions, mesh.indices[i]), at(mesh.positions, mesh.indices[i + 1]),
                             at(mesh.positions, mesh.indices[i + 2]));
            double along = dot(face, normals[mesh.triangle_polygons[i / 3]]) / 2.0;
            EXPECT_GE(along, -1e-6) << "triangle " << i / 3 << " faces away";
            projected += along;
        }
        EXPECT_GT(mesh.index_count, 0);
        if (c.simple)
            EXPECT_NEAR(projected, expected, 1e-3 * expected);
        else
            EXPECT_GE(projected, expected * 0.99);
    }
}

// LightWave's vertex paint of the corpus: the maps are read, and a surface naming one gets
// colours that are not all white.
TEST_F(LookMeshTest, TheCorpusVertexColours) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    struct Case {
        const char* file;
        const char* map;
        int32_t maps;
        int32_t dimension;
    } cases[] = {{"LWO/LWO2/UglyVertexColors.lwo", "MyVColor", 1, 3},
                 {"LWO/LWO2/box_2vc_1unused.lwo", "Vertex Color 0", 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = corpus + "/" + c.file;
        if (!std::filesystem::exists(path)) continue;
        fresh();
        ObjectRequest request = {OBJECT_FIRST_LAYER, SUBPATCH_DEFAULT_LEVEL, 1};
        FileBuffer file = {};
        text_copy(file.path, sizeof file.path, path.c_str());
        ASSERT_EQ(file_load(&file, file.path), 0);
        ASSERT_EQ(object_load_layer(&object, path.c_str(), &file, &request, 1.0f), 0);
        file_release(&file);
        ASSERT_EQ(object.color_map_count, c.maps);
        EXPECT_STREQ(object.color_maps[0].name, c.map);
        EXPECT_EQ(object.color_maps[0].dimension, c.dimension);
        for (int32_t s = 0; s < object.surface_count; s++)
            text_copy(object.surfaces[s].shading.vertex_color_map, TEXT_SIZE, c.map);
        build();
        ASSERT_NE(mesh.colors, nullptr);
        int coloured = 0;
        for (int32_t v = 0; v < mesh.vertex_count; v++) {
            for (int i = 0; i < 4; i++) {
                EXPECT_TRUE(mesh.colors[4 * v + i] >= 0.0f && mesh.colors[4 * v + i] <= 1.0f);
            }
            coloured += mesh.colors[4 * v] != 1.0f || mesh.colors[4 * v + 1] != 1.0f;
        }
        EXPECT_GT(coloured, mesh.vertex_count / 4);
    }
}
