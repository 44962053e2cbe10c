// SubPatches: SUBD and PTCH polygons refined at load time as Catmull-Clark surfaces, with their
// UV maps (face-varying), morph maps and surfaces carried through, the level capped, and the
// polygons Catmull-Clark cannot smooth drawn as they are.
#include "object/morph.h"
#include "object/object_load.h"
#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <opensubdiv/far/topologyDescriptor.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Polygons = std::vector<std::vector<uint32_t>>;

const std::vector<Lwo2Point> CUBE_POINTS = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                            {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                            {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
const Polygons CUBE_FACES = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1},
                             {2, 6, 7, 3}, {0, 3, 7, 4}, {1, 5, 6, 2}};

struct Refined {
    int points;
    int faces;
};

// What OpenSubdiv's own uniform refinement of the cage makes at level.
Refined osd_counts(const Polygons& faces, int points, int level) {
    using namespace OpenSubdiv::Far;
    std::vector<int> counts;
    std::vector<int> indices;
    for (const auto& face : faces) {
        counts.push_back(static_cast<int>(face.size()));
        indices.insert(indices.end(), face.begin(), face.end());
    }
    TopologyDescriptor descriptor;
    descriptor.numVertices = points;
    descriptor.numFaces = static_cast<int>(faces.size());
    descriptor.numVertsPerFace = counts.data();
    descriptor.vertIndicesPerFace = indices.data();
    using Factory = TopologyRefinerFactory<TopologyDescriptor>;
    TopologyRefiner* refiner = Factory::Create(
        descriptor, Factory::Options(OpenSubdiv::Sdc::SCHEME_CATMARK, OpenSubdiv::Sdc::Options()));
    refiner->RefineUniform(TopologyRefiner::UniformOptions(level));
    Refined refined = {refiner->GetLevel(level).GetNumVertices(), refiner->GetLevel(level).GetNumFaces()};
    delete refiner;
    return refined;
}

class SubpatchTest : public ObjectFixture {
  protected:
    int load_level(const std::vector<uint8_t>& bytes, int32_t level) {
        FileBuffer file = {};
        text_copy(file.path, sizeof file.path, "fixture.lwo");
        file.size = static_cast<uint32_t>(bytes.size());
        file.data = const_cast<uint8_t*>(bytes.data());
        ObjectRequest request = {OBJECT_FIRST_LAYER, level, 0};
        return object_load_layer(&object, "fixture.lwo", &file, &request, 1.0f);
    }

    // The UV of a corner of a polygon: its per-polygon UV, else its point's.
    std::vector<float> corner_uv(int32_t polygon, int32_t point) const {
        const UvMapSlot& map = object.uv_maps[0];
        for (int32_t e = 0; e < map.polygon_uv_count; e++) {
            if (map.polygon_uvs[e].polygon == polygon && map.polygon_uvs[e].point == point)
                return {map.polygon_uvs[e].u, map.polygon_uvs[e].v};
        }
        return pair(map.point_uvs, point);
    }
};

// A grid of side x side quads in the z = 0 plane, as a cage.
void grid_cage(int side, std::vector<Lwo2Point>* points, Polygons* faces) {
    for (int y = 0; y <= side; y++) {
        for (int x = 0; x <= side; x++) points->push_back({static_cast<float>(x), static_cast<float>(y), 0});
    }
    for (uint32_t y = 0; y < static_cast<uint32_t>(side); y++) {
        for (uint32_t x = 0; x < static_cast<uint32_t>(side); x++) {
            uint32_t a = y * static_cast<uint32_t>(side + 1) + x;
            faces->push_back(
                {a, a + static_cast<uint32_t>(side + 1), a + static_cast<uint32_t>(side + 2), a + 1});
        }
    }
}

std::vector<uint8_t> cage_file(const std::vector<Lwo2Point>& points, const Polygons& faces,
                               const char* type = "SUBD") {
    Lwo2Writer w;
    w.tags({"Default"}).layer().points(points).polygons(faces, type);
    return w.finish();
}

} // namespace

// Each cage face has a surface of its own, so that each refined quad says which face it comes
// from; every point has a UV, and face 0 has per-polygon UVs far from the others (a seam all
// round it). Refined UVs interpolate linearly within each cage face, so every corner of a quad
// keeps within the UVs of its own face.
TEST_F(SubpatchTest, ACubeAtLevelTwoHasOpenSubdivsCountsAndKeepsEachFacesUvs) {
    std::vector<Lwo2PointValue> uvs;
    for (uint32_t p = 0; p < 8; p++)
        uvs.push_back({p, {CUBE_POINTS[p].x + 0.5f, CUBE_POINTS[p].y + 0.5f, 0}});
    std::vector<Lwo2PolygonUv> seam;
    for (uint32_t k = 0; k < 4; k++)
        seam.push_back({CUBE_FACES[0][k], 0, 2.0f + (k == 1 || k == 2), 2.0f + (k >= 2)});
    Lwo2Writer w;
    w.tags({"A", "B", "C", "D", "E", "F"}).layer().points(CUBE_POINTS).uv_map("uv", uvs);
    w.polygons(CUBE_FACES, "SUBD").polygon_tags({0, 1, 2, 3, 4, 5}).polygon_uv_map("uv", seam);
    ASSERT_EQ(load_level(w.finish(), 2), 0);
    Refined refined = osd_counts(CUBE_FACES, 8, 2);
    ASSERT_EQ(refined.points, 98);
    ASSERT_EQ(refined.faces, 96);
    EXPECT_EQ(object.subpatch_level, 2);
    EXPECT_EQ(object.point_count, 8 + refined.points);
    EXPECT_EQ(object.polygon_count, 6 + refined.faces); // the cage keeps its records, without triangles
    EXPECT_EQ(object.triangle_count, 2 * refined.faces);
    for (int32_t f = 0; f < 6; f++) EXPECT_EQ(object.surfaces[f].triangle_count, 2 * refined.faces / 6);
    float low = 2.0f, high = 3.0f;
    for (int32_t p = 6; p < object.polygon_count; p++) {
        const PolygonRecord& polygon = object.polygons[p];
        bool seamed = polygon.surface == 0;
        for (int32_t t = polygon.first_triangle; t < polygon.first_triangle + polygon.triangle_count; t++) {
            for (int32_t corner : triangle(t)) {
                std::vector<float> uv = corner_uv(p, corner);
                SCOPED_TRACE("polygon " + std::to_string(p) + " point " + std::to_string(corner));
                EXPECT_GE(uv[0], seamed ? low : 0.0f);
                EXPECT_LE(uv[0], seamed ? high : 1.0f);
                EXPECT_GE(uv[1], seamed ? low : 0.0f);
                EXPECT_LE(uv[1], seamed ? high : 1.0f);
            }
        }
    }
}

TEST_F(SubpatchTest, TheLevelIsTheScenesCappedSoAHugeLevelCannotExhaustMemory) {
    std::vector<Lwo2Point> quad_points;
    Polygons quad;
    grid_cage(1, &quad_points, &quad);
    std::vector<Lwo2Point> grid_points;
    Polygons grid;
    grid_cage(70, &grid_points, &grid); // 19,600 corners: level 3 would make 313,600 quads
    struct Case {
        const char* what;
        const std::vector<Lwo2Point>* points;
        const Polygons* faces;
        int32_t asked, used;
        const char* warning;
    } cases[] = {
        {"level 0 draws the cage", &quad_points, &quad, 0, 0, nullptr},
        {"level 1", &quad_points, &quad, 1, 1, nullptr},
        {"level 3", &quad_points, &quad, 3, 3, nullptr},
        {"a negative level is 0", &quad_points, &quad, -4, 0, nullptr},
        {"beyond the deepest level", &quad_points, &quad, 9, SUBPATCH_MAX_LEVEL,
         "Warning : fixture.lwo: SubPatch level 9 is beyond 8, refined to level 8"},
        {"more quads than the cap", &grid_points, &grid, 3, 2,
         "Warning : fixture.lwo: SubPatch level 3 would make more than 262144 polygons, refined to level 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ASSERT_EQ(load_level(cage_file(*c.points, *c.faces), c.asked), 0);
        EXPECT_EQ(object.subpatch_level, c.used);
        int32_t cage = static_cast<int32_t>(c.faces->size());
        Refined refined =
            c.used > 0 ? osd_counts(*c.faces, static_cast<int>(c.points->size()), c.used) : Refined{0, cage};
        EXPECT_EQ(object.point_count, static_cast<int32_t>(c.points->size()) + refined.points);
        EXPECT_EQ(object.polygon_count, cage + refined.faces);
        EXPECT_EQ(object.triangle_count, 2 * refined.faces);
        // What the file holds is what is left without what refinement appended.
        EXPECT_EQ(object.point_count - object.subpatch_point_count, static_cast<int32_t>(c.points->size()));
        EXPECT_EQ(object.polygon_count - object.subpatch_polygon_count, cage);
        ASSERT_EQ(log.lines.size(), c.warning != nullptr ? 1u : 0u);
        if (c.warning != nullptr) {
            EXPECT_EQ(log.lines[0], c.warning);
        }
    }
}

TEST_F(SubpatchTest, PtchCagesAreRefinedAsSubdCagesAre) {
    ASSERT_EQ(load_level(cage_file(CUBE_POINTS, CUBE_FACES, "SUBD"), 2), 0);
    std::vector<float> subd(object.points, object.points + 3 * object.point_count);
    reset();
    ASSERT_EQ(load_level(cage_file(CUBE_POINTS, CUBE_FACES, "PTCH"), 2), 0);
    EXPECT_EQ(std::vector<float>(object.points, object.points + 3 * object.point_count), subd);
}

TEST_F(SubpatchTest, FacePolygonsStayAsTheyAreBesideTheRefinedCage) {
    std::vector<Lwo2Point> points = CUBE_POINTS;
    points.push_back({3, 0, 0});
    points.push_back({4, 0, 0});
    points.push_back({4, 1, 0});
    Lwo2Writer w;
    w.tags({"Flat", "Round"}).layer().points(points);
    w.polygons({{8, 9, 10}}).polygon_tags({0});
    w.polygons(CUBE_FACES, "SUBD").polygon_tags(std::vector<uint16_t>(6, 1));
    ASSERT_EQ(load_level(w.finish(), 1), 0);
    EXPECT_EQ(object.triangle_count, 1 + 2 * 24);
    EXPECT_EQ(object.polygon_count - object.subpatch_polygon_count, 1 + 6);
    EXPECT_EQ(object.point_count - object.subpatch_point_count, 11);
    EXPECT_EQ(triangle(0), (std::vector<int32_t>{8, 9, 10}));
    EXPECT_EQ(object.surfaces[0].triangle_count, 1);
    EXPECT_EQ(object.surfaces[1].triangle_count, 48);
    // The face polygon's points are where the file puts them; the cage's points are not drawn.
    EXPECT_EQ(triple(object.points, 8), (std::vector<float>{3, 0, 0}));
}

// Catmull-Clark is a weighted average of the cage's points, so an offset that moves every point
// alike moves every refined point alike.
TEST_F(SubpatchTest, MorphAndSpotMapsAreRefinedWithThePoints) {
    std::vector<Lwo2PointValue> lift;
    for (uint32_t p = 0; p < 8; p++) lift.push_back({p, {0, 0, 1}});
    Lwo2Writer spot_maps;
    spot_maps.tags({"Default"}).layer().points(CUBE_POINTS).morph_map("lift", lift);
    spot_maps.begin_chunk("VMAP").id4("SPOT").u2(3).s0("raise");
    for (uint32_t p = 0; p < 8; p++)
        spot_maps.vx(p).f4(CUBE_POINTS[p].x).f4(CUBE_POINTS[p].y + 2).f4(CUBE_POINTS[p].z);
    spot_maps.end_chunk();
    spot_maps.polygons(CUBE_FACES, "SUBD");
    ASSERT_EQ(load_level(spot_maps.finish(), 2), 0);
    ASSERT_EQ(object.morph_count, 2);
    EXPECT_STREQ(object.morphs[1].name, "raise");
    for (int32_t p = 0; p < object.point_count; p++) {
        SCOPED_TRACE(p);
        EXPECT_EQ(triple(object.morphs[0].deltas, p), (std::vector<float>{0, 0, -1})); // z negated
        std::vector<float> raise = triple(object.morphs[1].deltas, p);
        EXPECT_NEAR(raise[0], 0, 1e-6);
        EXPECT_NEAR(raise[1], 2, 1e-6);
        EXPECT_NEAR(raise[2], 0, 1e-6);
    }
}

// A morph target is matched point by point: two cages of one topology refine to the same points
// in the same order, so one object can blend into the other.
TEST_F(SubpatchTest, ACageOfTheSameTopologyRefinesIntoAMorphTarget) {
    std::vector<Lwo2Point> bigger = CUBE_POINTS;
    for (Lwo2Point& p : bigger) p = {2 * p.x, 3 * p.y, p.z};
    auto target = std::make_unique<ObjectRecord>();
    std::vector<uint8_t> target_bytes = cage_file(bigger, CUBE_FACES);
    FileBuffer file = {};
    text_copy(file.path, sizeof file.path, "target.lwo");
    file.size = static_cast<uint32_t>(target_bytes.size());
    file.data = target_bytes.data();
    ObjectRequest request = {OBJECT_FIRST_LAYER, 2, 0};
    ASSERT_EQ(object_load_layer(target.get(), "target.lwo", &file, &request, 1.0f), 0);
    ASSERT_EQ(load_level(cage_file(CUBE_POINTS, CUBE_FACES), 2), 0);
    ASSERT_EQ(object.point_count, target->point_count);
    std::vector<float> shape(3 * static_cast<size_t>(object.point_count));
    std::vector<float> normals(shape.size());
    ASSERT_EQ(object_morph_blend(&object, target.get(), 1.0f, shape.data(), normals.data()), 0);
    for (int32_t p = 8; p < object.point_count; p++) {
        std::vector<float> blended = triple(shape.data(), p);
        std::vector<float> goal = triple(target->points, p);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(blended[i], goal[i], 1e-6) << "point " << p;
        EXPECT_NEAR(goal[0], 2 * triple(object.points, p)[0], 1e-5); // Catmull-Clark is linear
    }
}

TEST_F(SubpatchTest, PatchPolygonsCatmullClarkCannotSmoothAreDrawnAsTheyAre) {
    Lwo2Writer w;
    w.tags({"Default"}).layer().points(lwo2_square_points(1));
    w.polygons({{0, 1, 2, 3}, {0, 4}, {0, 1, 4, 1}}, "SUBD");
    ASSERT_EQ(load_level(w.finish(), 1), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "Warning : fixture.lwo has 2 patch polygons that cannot be smoothed (fewer than 3 "
              "points, or a point twice), drawn as they are");
    // The good quad makes 4 quads; the two-point polygon one degenerate triangle, the other a fan.
    EXPECT_EQ(object.triangle_count, 8 + 1 + 2);
    EXPECT_EQ(object.polygon_count, 3 + 4 + 2);
    EXPECT_EQ(object.polygon_count - object.subpatch_polygon_count, 3);
    EXPECT_EQ(object.point_count - object.subpatch_point_count, 5);
}

TEST_F(SubpatchTest, APatchPolygonNamingAMissingPointIsDamage) {
    Lwo2Writer w;
    w.tags({"Default"}).layer().points(lwo2_square_points());
    w.polygons({{0, 1, 2, 3}, {0, 1, 9}}, "SUBD");
    EXPECT_EQ(load(w.finish()), -1);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error : fixture.lwo is damaged (polygon 1 names point 9 of 4) !");
}
