#include "object/prepare.h"

#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using PrepareTest = ObjectFixture;
using Polygons = std::vector<std::vector<uint32_t>>;

static Lwo2Surface smooth_surface(const char* name) {
    Lwo2Surface surface;
    surface.name = name;
    surface.smoothing = 1.5f;
    return surface;
}

// One smooth surface "A" over the given points and polygons.
static std::vector<uint8_t> smooth_file(const std::vector<Lwo2Point>& points, const Polygons& polygons) {
    Lwo2Writer w;
    w.tags({"A"}).layer().points(points).polygons(polygons).surface(smooth_surface("A"));
    return w.finish();
}

static float length(const std::vector<float>& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

TEST_F(PrepareTest, FaceNormalsHaveTheLengthOfTheUnitScale) {
    for (float unit_scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(unit_scale);
        reset();
        ASSERT_EQ(
            load(smooth_file({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}), "fixture.lwo", unit_scale), 0);
        ASSERT_EQ(object.needs_normals, 1);
        EXPECT_EQ(object.normal_count, 3);
        EXPECT_EQ(triple(object.triangles[0].normal, 0), (std::vector<float>{0, 0, unit_scale}));
        for (int32_t p = 0; p < 3; p++)
            EXPECT_EQ(triple(object.normals, p), (std::vector<float>{0, 0, unit_scale}));
    }
}

TEST_F(PrepareTest, VertexNormalsAreThePlainAverageOfTheFacesAroundThePoint) {
    // Triangle (0 1 2) faces +z (held axes: file z is negated, here 0); (0 1 3) with the file's
    // point 3 at z = 1 faces +y: point 0 and 1 average two perpendicular normals.
    ASSERT_EQ(load(smooth_file({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 1, 3}}),
                   "fixture.lwo", 2.0f),
              0);
    EXPECT_EQ(triple(object.triangles[1].normal, 0), (std::vector<float>{0, 2, 0}));
    std::vector<float> shared = triple(object.normals, 0);
    EXPECT_NEAR(length(shared), 2.0f * 0.70710678f, 1e-6f);
    EXPECT_EQ(shared, (std::vector<float>{0, 1, 1}));
    EXPECT_EQ(triple(object.normals, 2), (std::vector<float>{0, 0, 2}));
}

TEST_F(PrepareTest, ADegenerateTriangleHasNoNormalButStillCountsAtItsCorners) {
    // The two-point polygon gives the triangle (0, 0, 1): counted twice at 0, once at 1.
    ASSERT_EQ(load(smooth_file(lwo2_square_points(), {{0, 1, 2}, {0, 1}})), 0);
    EXPECT_EQ(triple(object.triangles[1].normal, 0), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(triple(object.normals, 0), (std::vector<float>{0, 0, 1.0f / 3.0f}));
    EXPECT_EQ(triple(object.normals, 1), (std::vector<float>{0, 0, 0.5f}));
    EXPECT_EQ(triple(object.normals, 2), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(triple(object.normals, 3), (std::vector<float>{0, 0, 0})); // used by no triangle
}

TEST_F(PrepareTest, MorphMapsGetTheNormalsOfTheirMorphedShape) {
    Lwo2Writer w;
    w.tags({"A"}).layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).morph_map("tilt", {{2, {0, 0, 1}}});
    w.polygons({{0, 1, 2}}).surface(smooth_surface("A"));
    ASSERT_EQ(load(w.finish()), 0);
    ASSERT_NE(object.morphs[0].normals, nullptr);
    std::vector<float> morphed = triple(object.morphs[0].normals, 0);
    EXPECT_NEAR(morphed[0], 0.0f, 1e-6f);
    EXPECT_NEAR(morphed[1], 0.70710678f, 1e-6f);
    EXPECT_NEAR(morphed[2], 0.70710678f, 1e-6f);
    EXPECT_EQ(triple(object.triangles[0].normal, 0), (std::vector<float>{0, 0, 1})); // the rest shape's
    EXPECT_EQ(triple(object.normals, 0), (std::vector<float>{0, 0, 1}));
}

TEST_F(PrepareTest, WithoutSmoothOrReflectiveSurfacesThereAreNoNormals) {
    Lwo2Writer w;
    w.tags({"A"}).layer().points(lwo2_square_points()).morph_map("m", {{0, {1, 1, 1}}});
    w.polygons({{0, 1, 2}});
    Lwo2Surface flat;
    flat.name = "A";
    w.surface(flat);
    ASSERT_EQ(load(w.finish()), 0);
    EXPECT_EQ(object.needs_normals, 0);
    EXPECT_EQ(object.normal_count, 4);
    for (int32_t p = 0; p < 4; p++) EXPECT_EQ(triple(object.normals, p), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(object.morphs[0].normals, nullptr);
    EXPECT_EQ(triple(object.triangles[0].normal, 0), (std::vector<float>{0, 0, 0}));
}

TEST_F(PrepareTest, AReflectionBlockAloneAsksForNormals) {
    Lwo2Surface chrome;
    chrome.name = "A";
    Lwo2ImageBlock reflection;
    reflection.channel = "REFL";
    reflection.clip = 0; // no image: the header alone makes the surface reflective
    chrome.blocks.push_back(reflection);
    Lwo2Writer w;
    w.tags({"A"}).layer().points(lwo2_square_points()).polygons({{0, 1, 2}}).surface(chrome);
    ASSERT_EQ(load(w.finish()), 0);
    EXPECT_EQ(object.surfaces[0].reflective, 1);
    EXPECT_EQ(object.needs_normals, 1);
    EXPECT_EQ(triple(object.normals, 0), (std::vector<float>{0, 0, 1}));
}

TEST_F(PrepareTest, BackFacesAreCulledOnlyForSingleSidedOpaqueObjectsWithoutMorphs) {
    struct Case {
        const char* what;
        int sides;
        float transparency;
        bool morph;
        int cull;
    } cases[] = {
        {"plain", 1, 0, false, 1},
        {"double-sided", 3, 0, false, 0},
        {"transparent", 1, 0.01f, false, 0},
        {"morph map", 1, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        Lwo2Surface plain;
        plain.name = "plain";
        Lwo2Surface varied;
        varied.name = "varied";
        varied.sides = c.sides;
        varied.transparency = c.transparency;
        Lwo2Writer w;
        w.tags({"plain", "varied"}).layer().points(lwo2_square_points());
        if (c.morph) w.morph_map("m", {});
        w.polygons({{0, 1, 2}}).surface(plain).surface(varied);
        ASSERT_EQ(load(w.finish()), 0);
        EXPECT_EQ(object.cull_back_faces, c.cull);
    }
}

TEST_F(PrepareTest, EachSurfaceListsItsOwnTrianglesInObjectOrder) {
    Lwo2Writer w;
    w.tags({"A", "B", "C"}).layer().points(lwo2_square_points(1));
    w.polygons({{0, 1, 2}, {0, 1, 2, 3}, {4, 1, 0}, {3, 2, 1}}).polygon_tags({1, 0, 1, 7});
    ASSERT_EQ(load(w.finish()), 0);
    EXPECT_EQ(indices(0), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(indices(1), (std::vector<int32_t>{0, 1, 2, 4, 1, 0}));
    // C owns no triangle; the polygon tagged 7 names no surface and is drawn by none.
    EXPECT_EQ(object.surfaces[2].triangle_count, 0);
    EXPECT_EQ(object.surfaces[2].indices, nullptr);
    EXPECT_EQ(object.surfaces[2].tex_coord_count, 0);
    EXPECT_EQ(object.surfaces[2].tex_coords, nullptr);
    EXPECT_EQ(object.triangle_count, 5);
}

// Drawing reads a surface's own coordinates only where it draws the surface with its image from
// the object's points: a surface that no polygon uses, or that has neither an image nor a planar
// projection, gets none, and a UV map is expanded only for the surfaces drawn from it.
TEST_F(PrepareTest, OnlySurfacesDrawnWithAnImageGetCoordinates) {
    TextureRecord image = {};
    struct Case {
        const char* what;
        bool used;
        bool has_image;
        int32_t projection;
        bool coordinates;
    } cases[] = {
        {"used, untextured", true, false, PROJECTION_NONE, false},
        {"used, an image without a projection", true, true, PROJECTION_NONE, true},
        {"used, a cylindrical image", true, true, PROJECTION_CYLINDRICAL, true},
        {"used, planar without an image", true, false, PROJECTION_PLANAR, true},
        {"used, a UV-mapped image", true, true, PROJECTION_UV, true},
        {"unused, a planar image", false, true, PROJECTION_PLANAR, false},
        {"unused, a UV-mapped image", false, true, PROJECTION_UV, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        Lwo2Writer w;
        w.tags({"used", "unused"}).layer().points(lwo2_square_points());
        w.uv_map("uv", {{0, {0.5f, 0.5f}}}).polygons({{0, 1, 2}});
        ASSERT_EQ(walk(w.finish()), 0);
        SurfaceRecord& surface = object.surfaces[c.used ? 0 : 1];
        surface.texture = c.has_image ? &image : nullptr;
        surface.projection = c.projection;
        surface.axis = 2;
        text_copy(surface.uv_map_name, TEXT_SIZE, "uv");
        ASSERT_EQ(object_prepare(&object), 0);
        EXPECT_EQ(surface.tex_coords != nullptr, c.coordinates);
        EXPECT_EQ(surface.tex_coord_count, c.coordinates ? 4 : 0);
        if (c.projection == PROJECTION_UV) {
            EXPECT_EQ(surface.uv_map, c.used ? &object.uv_maps[0] : nullptr);
        }
        EXPECT_EQ(object.surfaces[c.used ? 1 : 0].tex_coords, nullptr); // the other, untextured
    }
}

// A TAGS chunk of 30,000 names over 5,000 points: an array of coordinates for every surface
// would hold 30,000 x 5,000 x 8 bytes, 1.2 GB. What the load keeps is the surface records and a
// few arrays of the points.
TEST_F(PrepareTest, SurfacesNoPolygonUsesTakeNoMemoryPerPoint) {
    constexpr int32_t SURFACES = 30000;
    constexpr int32_t POINTS = 5000;
    std::vector<std::string> names;
    for (int32_t i = 0; i < SURFACES; i++) names.push_back("S" + std::to_string(i));
    std::vector<Lwo2Point> points;
    for (int32_t i = 0; i < POINTS; i++) points.push_back({static_cast<float>(i), static_cast<float>(i % 7), 0});
    Lwo2Writer w;
    w.tags(names).layer().points(points).polygons({{0, 1, 2}, {2, 3, 4}}).polygon_tags({0, 29999});
    ASSERT_EQ(load(w.finish()), 0);
    ASSERT_EQ(object.surface_count, SURFACES);
    EXPECT_EQ(object.surfaces[29999].triangle_count, 1);
    uint64_t held = 0;
    for (int32_t i = 0; i < block_held_count(); i++) held += block_size_of(block_at(i));
    const uint64_t records = static_cast<uint64_t>(SURFACES) * sizeof(SurfaceRecord);
    EXPECT_LE(held, records + 16ull * POINTS * 3 * sizeof(float)) << held << " bytes held";
}

class PlanarTest : public ObjectFixture {
  protected:
    TextureRecord image = {};

    // The one point of the file at (x, y, z), held as (x, y, -z), read by the walk alone; the
    // surface is then given an image and the mapping before object_prepare runs.
    SurfaceRecord& walked(const Lwo2Point& point) {
        Lwo2Writer w;
        w.tags({"A"}).layer().points({point}).polygons({{0}});
        EXPECT_EQ(walk(w.finish()), 0);
        SurfaceRecord& surface = object.surfaces[0];
        surface.texture = &image;
        surface.projection = PROJECTION_PLANAR;
        return surface;
    }
};

TEST_F(PlanarTest, EachAxisMapsTheOtherTwoAroundTheTextureCentre) {
    struct Case {
        const char* what;
        Lwo2Point point; // as in the file
        int axis;
        float size[3];
        float center[3];
        float uv[2];
    } cases[] = {
        {"z axis maps (x, y)", {1, 0.5f, 3}, 2, {2, 2, 2}, {0, 0, 0}, {1.0f, 0.75f}},
        {"y axis maps (x, z)", {1, 2, 3}, 1, {2, 2, 2}, {0, 0, 0}, {1.0f, 2.0f}},
        {"x axis maps (z, y)", {1, 0.5f, 3}, 0, {2, 2, 2}, {0, 0, 0}, {2.0f, 0.75f}},
        {"centred off the origin", {1, 0.5f, 3}, 0, {2, 4, 2}, {5, 1.5f, 1}, {1.5f, 0.25f}},
        {"a size of 0 puts the axis in the middle", {1, 0.5f, 3}, 2, {0, 2, 2}, {0, 0, 0}, {0.5f, 0.75f}},
        {"all sizes 0", {1, 0.5f, 3}, 0, {0, 0, 0}, {0, 0, 0}, {0.5f, 0.5f}},
        {"an axis the format does not have", {1, 0.5f, 3}, 3, {2, 2, 2}, {0, 0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        SurfaceRecord& surface = walked(c.point);
        surface.axis = c.axis;
        memcpy(surface.texture_size, c.size, sizeof c.size);
        memcpy(surface.texture_center, c.center, sizeof c.center);
        ASSERT_EQ(object_prepare(&object), 0);
        ASSERT_EQ(surface.tex_coord_count, 1);
        std::vector<float> uv = pair(surface.tex_coords, 0);
        EXPECT_TRUE(std::isfinite(uv[0]) && std::isfinite(uv[1]));
        EXPECT_EQ(uv, (std::vector<float>{c.uv[0], c.uv[1]}));
    }
}

TEST_F(PlanarTest, OnlyPlanarImagesGetCoordinates) {
    struct Case {
        const char* what;
        bool has_image;
        int32_t projection;
    } cases[] = {
        {"planar without an image", false, PROJECTION_PLANAR},
        {"cylindrical", true, PROJECTION_CYLINDRICAL},
        {"spherical", true, PROJECTION_SPHERICAL},
        {"cubic", true, PROJECTION_CUBIC},
        {"front", true, PROJECTION_FRONT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        SurfaceRecord& surface = walked({1, 0.5f, 3});
        surface.texture = c.has_image ? &image : nullptr;
        surface.projection = c.projection;
        surface.axis = 2;
        surface.texture_size[0] = surface.texture_size[1] = surface.texture_size[2] = 1;
        ASSERT_EQ(object_prepare(&object), 0);
        EXPECT_EQ(pair(surface.tex_coords, 0), (std::vector<float>{0, 0}));
    }
}

TEST_F(PrepareTest, TheExtraVerticesOfAUvMapCarryTheNormalOfThePointTheyCopy) {
    // A bent quad: triangle (0 1 2) faces +z, (0 2 3) leans; point 0 has a per-polygon UV, so
    // both of its corners get extra vertices 5 and 6 (point 4 is used by no polygon).
    TextureRecord image = {};
    for (bool smooth : {true, false}) {
        SCOPED_TRACE(smooth ? "smooth" : "flat");
        reset();
        Lwo2Writer w;
        w.tags({"A"}).layer().points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {5, 5, 5}});
        w.uv_map("uv", {{0, {0, 0}}, {1, {1, 0}}, {2, {1, 1}}, {3, {0, 1}}}).polygons({{0, 1, 2, 3}});
        w.polygon_uv_map("uv", {{0, 0, 0.5f, 0.5f}});
        ASSERT_EQ(walk(w.finish()), 0);
        SurfaceRecord& surface = object.surfaces[0];
        surface.texture = &image;
        surface.projection = PROJECTION_UV;
        surface.smooth = smooth ? 1 : 0;
        text_copy(surface.uv_map_name, TEXT_SIZE, "uv");
        object.unit_scale = 1.0f; // object_load's part, the walk alone leaves it
        ASSERT_EQ(object_prepare(&object), 0);
        const UvMapSlot& map = object.uv_maps[0];
        ASSERT_EQ(map.vertex_count, 7);
        if (!smooth) {
            EXPECT_EQ(map.vertex_normals, nullptr);
            continue;
        }
        ASSERT_NE(map.vertex_normals, nullptr);
        for (int32_t v = 0; v < map.vertex_count; v++) {
            EXPECT_EQ(triple(map.vertex_normals, v), triple(object.normals, map.vertex_points[v])) << v;
        }
        EXPECT_NE(triple(object.normals, 0), triple(object.normals, 1)); // the test tells points apart
        EXPECT_EQ(object_release(&object), 0);
        EXPECT_EQ(map.vertex_normals, nullptr);
    }
}
