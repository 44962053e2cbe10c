#include "object/vmap.h"

#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VmapTest = ObjectFixture;

// TAGS, LAYR and PNTS with the square and extra points: vertex maps may follow.
static Lwo2Writer vmap_head(int extra_points = 2) {
    Lwo2Writer w;
    w.tags({"A", "B"}).layer().points(lwo2_square_points(extra_points));
    return w;
}

TEST_F(VmapTest, MorphMapsHoldOffsetsWithZNegated) {
    Lwo2Writer w = vmap_head();
    w.morph_map("smile", {{5, {0.1f, 0.2f, 0.3f}}}).polygons({{0, 1, 2}});
    ASSERT_EQ(load(w.finish()), 0);
    ASSERT_EQ(object.morph_count, 1);
    const MorphSlot& morph = object.morphs[0];
    EXPECT_STREQ(morph.name, "smile");
    EXPECT_EQ(triple(morph.deltas, 5), (std::vector<float>{0.1f, 0.2f, -0.3f}));
    for (int32_t p = 0; p < 5; p++) EXPECT_EQ(triple(morph.deltas, p), (std::vector<float>{0, 0, 0})) << p;
}

TEST_F(VmapTest, MapsTakeSlotsInFileOrderAndOtherTypesAreSkipped) {
    Lwo2Writer w = vmap_head();
    w.morph_map("first", {}).uv_map("uv", {{1, {0.5f, 0.25f}}}).morph_map("second", {{0, {1, 1, 1}}});
    w.begin_chunk("VMAP").id4("WGHT").u2(1).s0("weight").vx(0).f4(1).end_chunk();
    w.begin_chunk("VMAP").id4("RGB ").u2(3).s0("paint").vx(0).f4(1).f4(0).f4(0).end_chunk();
    w.polygons({{0, 1, 2}, {0, 2, 3}});
    ASSERT_EQ(load(w.finish()), 0);
    ASSERT_EQ(object.morph_count, 2);
    EXPECT_STREQ(object.morphs[0].name, "first");
    EXPECT_STREQ(object.morphs[1].name, "second");
    ASSERT_EQ(object.uv_map_count, 1);
    EXPECT_STREQ(object.uv_maps[0].name, "uv");
    ASSERT_EQ(object.weight_map_count, 1); // a weight map takes a slot of its own kind
    EXPECT_STREQ(object.weight_maps[0].name, "weight");
    EXPECT_EQ(object.triangle_count, 2); // the POLS after the skipped maps is read as usual
}

TEST_F(VmapTest, UvMapsLeaveUnlistedPointsAtZero) {
    Lwo2Writer w = vmap_head(0);
    w.uv_map("uv", {{0, {0.1f, 0.2f}}, {1, {0.3f, 0.4f}}, {3, {0.7f, 0.8f}}}).polygons({{0, 1, 2, 3}});
    ASSERT_EQ(load(w.finish()), 0);
    const float* uvs = object.uv_maps[0].point_uvs;
    EXPECT_EQ(pair(uvs, 1), (std::vector<float>{0.3f, 0.4f}));
    EXPECT_EQ(pair(uvs, 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(pair(uvs, 3), (std::vector<float>{0.7f, 0.8f}));
}

TEST_F(VmapTest, EntriesNamingMissingPointsOrPolygonsAreSkipped) {
    Lwo2Writer w = vmap_head(0);
    w.morph_map("m", {{4, {9, 9, 9}}, {0xFFFFFF, {9, 9, 9}}, {1, {1, 0, 0}}});
    w.uv_map("uv", {{4, {9, 9}}, {2, {0.5f, 0.5f}}});
    w.polygons({{0, 1, 2}, {0, 2, 3}});
    w.polygon_uv_map("uv", {{4, 0, 9, 9}, {0, 2, 9, 9}, {0, 0xFF00, 9, 9}, {2, 1, 0.25f, 0.75f}});
    ASSERT_EQ(load(w.finish()), 0);
    EXPECT_EQ(triple(object.morphs[0].deltas, 1), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(pair(object.uv_maps[0].point_uvs, 2), (std::vector<float>{0.5f, 0.5f}));
    const UvMapSlot& map = object.uv_maps[0];
    ASSERT_EQ(map.polygon_uv_count, 1);
    EXPECT_EQ(map.polygon_uvs[0].point, 2);
    EXPECT_EQ(map.polygon_uvs[0].polygon, 1);
    EXPECT_EQ(map.polygon_uvs[0].u, 0.25f);
}

TEST_F(VmapTest, MapsBeyondTheRecordsSlotsAreIgnored) {
    Lwo2Writer w = vmap_head(0);
    for (int i = 0; i <= OBJECT_MORPH_CAPACITY; i++) w.morph_map("m" + std::to_string(i), {{0, {1, 2, 3}}});
    for (int i = 0; i <= OBJECT_UV_MAP_CAPACITY; i++) w.uv_map("uv" + std::to_string(i), {{0, {1, 2}}});
    w.polygons({{0, 1, 2}});
    ASSERT_EQ(load(w.finish()), 0);
    EXPECT_EQ(object.morph_count, OBJECT_MORPH_CAPACITY);
    EXPECT_STREQ(object.morphs[OBJECT_MORPH_CAPACITY - 1].name, "m63");
    EXPECT_EQ(object.uv_map_count, OBJECT_UV_MAP_CAPACITY);
    EXPECT_STREQ(object.uv_maps[OBJECT_UV_MAP_CAPACITY - 1].name, "uv31");
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"Warning : fixture.lwo has more than 64 morph maps, m64 is ignored",
                                        "Warning : fixture.lwo has more than 32 UV maps, uv32 is ignored"}));
}

// The per-point arrays are sized by the points: a map read before them could not hold them.
TEST_F(VmapTest, MapsBeforeThePointsAreIgnored) {
    Lwo2Writer w;
    w.tags({"A"}).layer().morph_map("early", {{0, {1, 1, 1}}}).uv_map("uv", {{0, {1, 1}}});
    w.polygon_uv_map("uv", {{0, 0, 1, 1}});
    w.points(lwo2_square_points()).polygons({{0, 1, 2}});
    ASSERT_EQ(load(w.finish()), 0);
    EXPECT_EQ(object.morph_count, 0);
    EXPECT_EQ(object.uv_map_count, 0);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "Warning : fixture.lwo has a vertex map before its points, which is ignored");
}

TEST_F(VmapTest, APerPolygonMorphWarnsAndTheObjectStillLoads) {
    Lwo2Writer w = vmap_head();
    w.polygons({{0, 1, 2}});
    w.begin_chunk("VMAD").id4("MORF").u2(3).s0("m").vx(0).vx(0).f4(1).f4(1).f4(1).end_chunk();
    w.begin_chunk("VMAD").id4("RGBA").u2(4).s0("c").vx(0).vx(0).f4(1).f4(1).f4(1).f4(1).end_chunk();
    ASSERT_EQ(load(w.finish()), 0);
    EXPECT_EQ(log.lines,
              std::vector<std::string>{
                  "Warning : UVMAP mapping AND EndoMorph used simultaneously are not supported !"});
    EXPECT_EQ(object.triangle_count, 1);
}

TEST_F(VmapTest, PerPolygonUvsGoToTheMapOfTheirNameAndALaterChunkReplacesThem) {
    Lwo2Writer w = vmap_head(0);
    w.uv_map("a", {}).uv_map("b", {}).polygons({{0, 1, 2}, {0, 2, 3}});
    w.polygon_uv_map("b", {{0, 0, 0.1f, 0.2f}, {2, 1, 0.3f, 0.4f}});
    w.polygon_uv_map("nameless", {{0, 0, 0.5f, 0.5f}});
    w.polygon_uv_map("a", {{1, 0, 0.6f, 0.7f}}).polygon_uv_map("a", {{3, 1, 0.8f, 0.9f}});
    ASSERT_EQ(load(w.finish()), 0);
    const UvMapSlot& a = object.uv_maps[0];
    const UvMapSlot& b = object.uv_maps[1];
    ASSERT_EQ(b.polygon_uv_count, 2);
    EXPECT_EQ(b.polygon_uvs[1].point, 2);
    EXPECT_EQ(b.polygon_uvs[1].polygon, 1);
    EXPECT_EQ(b.polygon_uvs[1].v, 0.4f);
    ASSERT_EQ(a.polygon_uv_count, 1);
    EXPECT_EQ(a.polygon_uvs[0].point, 3);
}

class UvExpandTest : public ObjectFixture {
  protected:
    using Polygons = std::vector<std::vector<uint32_t>>;

    // The quad a b c d = 0 1 2 3 (triangles 0 1 2 and 0 2 3) per polygon, tagged by surfaces,
    // with the UV map "uv" giving every point (p / 10, p / 10) and the per-polygon entries.
    void load_quads(const Polygons& quads, const std::vector<uint16_t>& surfaces,
                    const std::vector<Lwo2PolygonUv>& entries) {
        std::vector<Lwo2PointValue> uvs;
        for (uint32_t p = 0; p < 8; p++) uvs.push_back({p, {p / 10.0f, p / 10.0f}});
        Lwo2Writer w;
        w.tags({"A", "B"}).layer().points(lwo2_square_points(4)).uv_map("uv", uvs).polygons(quads);
        w.polygon_tags(surfaces).polygon_uv_map("uv", entries);
        ASSERT_EQ(load(w.finish()), 0);
        for (int32_t s = 0; s < object.surface_count; s++) {
            text_copy(object.surfaces[s].uv_map_name, TEXT_SIZE, "uv");
        }
    }
};

TEST_F(UvExpandTest, EveryTriangleCornerAtTheEntrysPointGetsAVertexOfItsOwn) {
    struct Case {
        const char* what;
        uint32_t point;
        std::vector<int32_t> indices;
    } cases[] = {
        {"at a: the first corner of both triangles", 0, {8, 1, 2, 9, 2, 3}},
        {"at c: the third corner of the first, the second of the second", 2, {0, 1, 8, 0, 9, 3}},
        {"at b: only the first triangle has it", 1, {0, 8, 2, 0, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        load_quads({{0, 1, 2, 3}}, {0}, {{c.point, 0, 0.5f, 0.25f}});
        ASSERT_EQ(vmap_uv_expand(&object, 0), 0);
        const UvMapSlot& map = object.uv_maps[0];
        EXPECT_EQ(object.surfaces[0].uv_map, &object.uv_maps[0]);
        EXPECT_EQ(indices(0), c.indices);
        int32_t extra = c.point == 1 ? 1 : 2;
        ASSERT_EQ(map.vertex_count, 8 + extra);
        EXPECT_EQ(map.point_count, 8);
        EXPECT_EQ(map.tex_coord_count, map.vertex_count);
        EXPECT_EQ(pair(map.tex_coords, 3), (std::vector<float>{0.3f, 0.3f})); // the point's own UV
        for (int32_t v = 8; v < map.vertex_count; v++) {
            EXPECT_EQ(triple(map.vertices, v), triple(object.points, static_cast<int32_t>(c.point)));
            EXPECT_EQ(pair(map.tex_coords, v), (std::vector<float>{0.5f, 0.25f}));
            EXPECT_EQ(map.vertex_points[v], static_cast<int32_t>(c.point));
        }
        EXPECT_EQ(map.vertex_points[5], 5);
    }
}

TEST_F(UvExpandTest, SurfacesSharingAMapChangeOnlyTheirOwnTrianglesAndShareItsArrays) {
    // Polygon 0 (surface A) and polygon 1 (surface B) have a per-polygon UV each.
    load_quads({{0, 1, 2, 3}, {4, 5, 6, 7}}, {0, 1}, {{5, 1, 0.9f, 0.9f}, {0, 0, 0.1f, 0.1f}});
    ASSERT_EQ(vmap_uv_expand(&object, 1), 0);
    ASSERT_EQ(vmap_uv_expand(&object, 0), 0);
    const UvMapSlot& map = object.uv_maps[0];
    ASSERT_EQ(map.vertex_count, 8 + 1 + 2);
    // Numbered in entry order whichever surface asked first: point 5 in polygon 1 gets 8.
    EXPECT_EQ(indices(1), (std::vector<int32_t>{4, 8, 6, 4, 6, 7}));
    EXPECT_EQ(indices(0), (std::vector<int32_t>{9, 1, 2, 10, 2, 3}));
    EXPECT_EQ(object.surfaces[0].uv_map, object.surfaces[1].uv_map);
    EXPECT_EQ(pair(map.tex_coords, 8), (std::vector<float>{0.9f, 0.9f}));
    EXPECT_EQ(pair(map.tex_coords, 10), (std::vector<float>{0.1f, 0.1f}));
}

TEST_F(UvExpandTest, AnEntryWhosePointIsNotACornerOfItsPolygonAddsNothing) {
    load_quads({{0, 1, 2, 3}, {4, 5, 6, 7}}, {0, 0}, {{5, 0, 0.9f, 0.9f}});
    ASSERT_EQ(vmap_uv_expand(&object, 0), 0);
    EXPECT_EQ(object.uv_maps[0].vertex_count, 8);
    EXPECT_EQ(indices(0), (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST_F(UvExpandTest, ASurfaceNamingAMissingMapKeepsNone) {
    load_quads({{0, 1, 2, 3}}, {0}, {{0, 0, 0.9f, 0.9f}});
    text_copy(object.surfaces[0].uv_map_name, TEXT_SIZE, "elsewhere");
    log.clear();
    ASSERT_EQ(vmap_uv_expand(&object, 0), 0);
    EXPECT_EQ(object.surfaces[0].uv_map, nullptr);
    EXPECT_EQ(object.uv_maps[0].vertices, nullptr);
    EXPECT_EQ(indices(0), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"Warning : fixture.lwo: surface A names the UV map \"elsewhere\", "
                                       "which the object does not have"});
}

// Weight maps (bone weights): only the listed points have an entry, a VMAD of the name adds
// per-polygon weights, and a map's name is what a bone's BoneWeightMapName looks for.
TEST_F(VmapTest, WeightMapsKeepTheirNameAndTheListedPointsAlone) {
    Lwo2Writer w = vmap_head(0);
    w.weight_map("arm", {{0, {1.0f}}, {3, {0.25f}}}).weight_map("leg", {{2, {-0.5f}}});
    w.polygons({{0, 1, 2}, {0, 2, 3}});
    w.polygon_weight_map("arm", {{2, 1, 0.75f, 0}});
    w.polygon_weight_map("hand", {{0, 0, 0.5f, 0}}); // a map painted per polygon alone
    ASSERT_EQ(load(w.finish()), 0);
    ASSERT_EQ(object.weight_map_count, 3);
    const WeightMapSlot& arm = object.weight_maps[0];
    EXPECT_STREQ(arm.name, "arm");
    ASSERT_EQ(arm.point_weight_count, 2);
    EXPECT_EQ(arm.point_weights[0].point, 0);
    EXPECT_EQ(arm.point_weights[0].weight, 1.0f);
    EXPECT_EQ(arm.point_weights[1].point, 3);
    EXPECT_EQ(arm.point_weights[1].weight, 0.25f);
    ASSERT_EQ(arm.polygon_weight_count, 1);
    EXPECT_EQ(arm.polygon_weights[0].point, 2);
    EXPECT_EQ(arm.polygon_weights[0].polygon, 1);
    EXPECT_EQ(arm.polygon_weights[0].weight, 0.75f);
    EXPECT_STREQ(object.weight_maps[1].name, "leg");
    ASSERT_EQ(object.weight_maps[1].point_weight_count, 1);
    EXPECT_EQ(object.weight_maps[1].point_weights[0].weight, -0.5f); // LightWave allows negative weights
    EXPECT_STREQ(object.weight_maps[2].name, "hand");
    EXPECT_EQ(object.weight_maps[2].point_weight_count, 0);
    EXPECT_EQ(object.weight_maps[2].polygon_weight_count, 1);
    EXPECT_TRUE(log.lines.empty());
}

// Damaged weight maps: entries past the points or polygons are skipped, a map of another
// dimension or one before the points is left out (warned), and the object still loads.
TEST_F(VmapTest, DamagedWeightMapsLoseOnlyWhatTheyCannotSay) {
    Lwo2Writer w;
    w.tags({"A"}).layer().weight_map("early", {{0, {1}}});
    w.points(lwo2_square_points(0));
    w.weight_map("w", {{4, {9}}, {0xFFFFFF, {9}}, {1, {0.5f}}});
    w.begin_chunk("VMAP").id4("WGHT").u2(2).s0("wide").vx(0).f4(1).f4(1).end_chunk();
    w.polygons({{0, 1, 2}});
    w.polygon_weight_map("w", {{0, 5, 9, 0}, {7, 0, 9, 0}, {2, 0, 0.125f, 0}});
    w.begin_chunk("VMAD").id4("WGHT").u2(3).s0("wide2").vx(0).vx(0).f4(1).f4(1).f4(1).end_chunk();
    ASSERT_EQ(load(w.finish()), 0);
    ASSERT_EQ(object.weight_map_count, 1);
    const WeightMapSlot& map = object.weight_maps[0];
    EXPECT_STREQ(map.name, "w");
    ASSERT_EQ(map.point_weight_count, 1);
    EXPECT_EQ(map.point_weights[0].point, 1);
    ASSERT_EQ(map.polygon_weight_count, 1);
    EXPECT_EQ(map.polygon_weights[0].weight, 0.125f);
    EXPECT_EQ(object.triangle_count, 1);
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[0], "Warning : fixture.lwo has a vertex map before its points, which is ignored");
    EXPECT_EQ(log.lines[1], "Warning : fixture.lwo: the weight map wide has 2 values per entry, which is ignored");
    EXPECT_EQ(log.lines[2], "Warning : fixture.lwo: the weight map wide2 has 3 values per entry, which is ignored");
}

TEST_F(VmapTest, WeightMapsBeyondTheSlotsAreIgnored) {
    Lwo2Writer w = vmap_head(0);
    for (int i = 0; i <= OBJECT_WEIGHT_MAP_CAPACITY; i++) w.weight_map("w" + std::to_string(i), {{0, {1}}});
    w.polygons({{0, 1, 2}});
    ASSERT_EQ(load(w.finish()), 0);
    EXPECT_EQ(object.weight_map_count, OBJECT_WEIGHT_MAP_CAPACITY);
    EXPECT_STREQ(object.weight_maps[OBJECT_WEIGHT_MAP_CAPACITY - 1].name, "w31");
}
