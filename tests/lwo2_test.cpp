#include "object/lwo2.h"
#include "object/vmap.h"

#include "content/writer/lwob_writer.h"
#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using Lwo2Test = ObjectFixture;
using Polygons = std::vector<std::vector<uint32_t>>;

// TAGS "Default", one layer, the points and the polygons: the least the walk accepts.
static Lwo2Writer lwo2_geometry(const std::vector<Lwo2Point>& points, const Polygons& polygons) {
    Lwo2Writer w;
    w.tags({"Default"}).layer().points(points).bbox(points).polygons(polygons);
    return w;
}

TEST_F(Lwo2Test, MissingArgumentsAreRefused) {
    EXPECT_EQ(object_load(nullptr, "a.lwo", 1.0f), -2);
    EXPECT_EQ(object_load(&object, nullptr, 1.0f), -2);
    EXPECT_EQ(object_load_bytes(nullptr, "a.lwo", "", 0, 1.0f), -2);
    EXPECT_EQ(object_release(nullptr), -2);
    EXPECT_EQ(lwo2_walk(nullptr), -2);
    LwoReader reader = {};
    reader.object = &object;
    EXPECT_EQ(lwo2_walk(&reader), -2);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Lwo2Test, AMissingFileFailsWithTheLoadersMessageAlone) {
    TempDir dir;
    std::string path = dir.at("nowhere/ship.lwo");
    EXPECT_EQ(object_load(&object, path.c_str(), 1.0f), -16);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Error while opening " + path + " !");
    EXPECT_EQ(block_held_count(), 0);
}

TEST_F(Lwo2Test, LoadsAFileFromDiskAndReleasesItsBytes) {
    TempDir dir;
    std::string path = dir.write("cube.lwo", lwo2_cube_file());
    ASSERT_EQ(object_load(&object, path.c_str(), 2.5f), 0);
    EXPECT_STREQ(object.path, path.c_str());
    EXPECT_EQ(object.point_count, 8);
    EXPECT_EQ(object.polygon_count, 6);
    EXPECT_EQ(object.triangle_count, 12);
    ASSERT_EQ(object.surface_count, 1);
    EXPECT_STREQ(object.surfaces[0].name, "Default");
    EXPECT_EQ(object.surfaces[0].triangle_count, 12);
    EXPECT_EQ(object.texture_count, 0);
    EXPECT_FLOAT_EQ(object.unit_scale, 2.5f);
    EXPECT_EQ(triple(object.points, 4), (std::vector<float>{-0.5f, -0.5f, -0.5f})); // z negated
    const float box[6] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(object.bounding_box[i], box[i]);
    EXPECT_TRUE(log.lines.empty());

    // Only the object's own arrays are left once the file is read: releasing them leaves nothing.
    EXPECT_EQ(object_release(&object), 0);
    EXPECT_EQ(block_held_count(), 0);
    EXPECT_EQ(object.points, nullptr);
    EXPECT_EQ(object.surfaces, nullptr);
    EXPECT_EQ(object.point_count, 8); // counts stay
    EXPECT_EQ(object_release(&object), 0);
}

TEST_F(Lwo2Test, ReleasingAnEmptyRecordFreesNothing) {
    ObjectRecord null_object = {};
    text_copy(null_object.path, sizeof null_object.path, "Null");
    EXPECT_EQ(object_release(&null_object), 0);
    EXPECT_EQ(null_object.point_count, 0);
}

TEST_F(Lwo2Test, LoadingTheSameFileTwiceGivesIndependentEqualRecords) {
    std::vector<uint8_t> cube = lwo2_cube_file();
    ASSERT_EQ(load(cube), 0);
    ObjectRecord second = {};
    ASSERT_EQ(
        object_load_bytes(&second, "fixture.lwo", cube.data(), static_cast<uint32_t>(cube.size()), 1.0f), 0);
    EXPECT_NE(second.points, object.points);
    EXPECT_EQ(memcmp(second.points, object.points, 8 * 3 * sizeof(float)), 0);
    EXPECT_EQ(memcmp(second.triangles, object.triangles, 12 * sizeof(TriangleRecord)), 0);
}

TEST_F(Lwo2Test, PolygonsAreFannedAroundTheirFirstVertex) {
    struct Case {
        const char* what;
        std::vector<uint32_t> polygon;
        uint16_t flags;
        std::vector<std::vector<int32_t>> triangles;
    } cases[] = {
        {"triangle", {0, 1, 2}, 0, {{0, 1, 2}}},
        {"quad", {0, 1, 2, 3}, 0, {{0, 1, 2}, {0, 2, 3}}},
        {"pentagon", {4, 0, 1, 2, 3}, 0, {{4, 0, 1}, {4, 1, 2}, {4, 2, 3}}},
        {"two points", {4, 5}, 0, {{4, 4, 5}}},
        {"one point", {6}, 0, {{6, 6, 6}}},
        {"flag bits in the count word (0x0403)", {0, 1, 2}, 0x0400, {{0, 1, 2}}},
        {"all six flag bits", {0, 1, 2, 3}, 0xFC00, {{0, 1, 2}, {0, 2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        Lwo2Writer w;
        w.tags({"Default"}).layer().points(lwo2_square_points(3)).polygons({c.polygon}, "FACE", c.flags);
        ASSERT_EQ(load(w.finish()), 0);
        ASSERT_EQ(object.polygon_count, 1);
        ASSERT_EQ(object.triangle_count, static_cast<int32_t>(c.triangles.size()));
        EXPECT_EQ(object.polygons[0].first_triangle, 0);
        EXPECT_EQ(object.polygons[0].triangle_count, object.triangle_count);
        for (int32_t t = 0; t < object.triangle_count; t++) {
            EXPECT_EQ(triangle(t), c.triangles[t]);
            EXPECT_EQ(object.triangles[t].polygon, 0);
        }
    }
}

TEST_F(Lwo2Test, PolygonsFollowEachOtherAndAnEmptyPolygonKeepsItsPlace) {
    // A polygon of no vertices gives no triangle but keeps its index, so PTAG still finds the
    // polygons after it.
    Lwo2Writer w = lwo2_geometry(lwo2_square_points(1), {{0, 1, 2, 3}, {}, {4, 1, 0}});
    w.tags({"A", "B", "C"}).polygon_tags({0, 1, 2});
    ASSERT_EQ(load(w.finish()), 0);
    ASSERT_EQ(object.polygon_count, 3);
    ASSERT_EQ(object.triangle_count, 3);
    EXPECT_EQ(object.polygons[1].first_triangle, 2);
    EXPECT_EQ(object.polygons[1].triangle_count, 0);
    EXPECT_EQ(object.polygons[2].first_triangle, 2);
    EXPECT_EQ(object.polygons[2].triangle_count, 1);
    EXPECT_EQ(object.polygons[2].surface, 2);
    EXPECT_EQ(triangle(2), (std::vector<int32_t>{4, 1, 0}));
    EXPECT_EQ(object.triangles[2].polygon, 2);
}

TEST_F(Lwo2Test, LongIndexesAreReadInTheirFourByteForm) {
    std::vector<Lwo2Point> points(0x1235, Lwo2Point{0, 0, 0});
    points[0x1234] = {7, 8, 9};
    Lwo2Writer w;
    w.tags({"Default"}).layer().points(points);
    w.begin_chunk("POLS").id4("FACE").u2(3).vx_long(0x1234).vx(0).vx_long(1).end_chunk();
    w.begin_chunk("PTAG").id4("SURF").vx_long(0).u2(0).end_chunk();
    std::vector<uint8_t> bytes = w.finish();
    const uint8_t long_form[4] = {0xFF, 0x00, 0x12, 0x34};
    ASSERT_NE(std::search(bytes.begin(), bytes.end(), long_form, long_form + 4), bytes.end());
    ASSERT_EQ(load(bytes), 0);
    EXPECT_EQ(triangle(0), (std::vector<int32_t>{0x1234, 0, 1}));
    EXPECT_EQ(triple(object.points, 0x1234), (std::vector<float>{7, 8, -9}));
}

TEST_F(Lwo2Test, PolygonTagsChooseSurfacesWhereverTheyStand) {
    Polygons polygons = {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}};
    std::vector<uint16_t> tags = {1, 0, 1};
    Lwo2Writer after;
    after.tags({"A", "B"}).layer().points(lwo2_square_points()).polygons(polygons).polygon_tags(tags);
    Lwo2Writer before;
    before.tags({"A", "B"}).layer().points(lwo2_square_points()).polygon_tags(tags).polygons(polygons);
    for (Lwo2Writer* w : {&after, &before}) {
        reset();
        ASSERT_EQ(load(w->finish()), 0);
        EXPECT_EQ(object.polygons[0].surface, 1);
        EXPECT_EQ(object.polygons[1].surface, 0);
        EXPECT_EQ(object.polygons[2].surface, 1);
        EXPECT_EQ(indices(1), (std::vector<int32_t>{0, 1, 2, 1, 2, 3}));
    }
}

TEST_F(Lwo2Test, OtherTagTypesAndUnknownPolygonsAreSkipped) {
    Lwo2Writer w = lwo2_geometry(lwo2_square_points(), {{0, 1, 2}, {0, 2, 3}});
    w.tags({"A", "B"});
    w.polygon_tags({1, 1}, "PART");
    w.begin_chunk("PTAG").id4("SURF").vx(1).u2(1).vx(2).u2(1).vx(0xFFFF).u2(1).end_chunk();
    ASSERT_EQ(load(w.finish()), 0);
    EXPECT_EQ(object.polygons[0].surface, 0); // untagged: surface 0
    EXPECT_EQ(object.polygons[1].surface, 1);
}

TEST_F(Lwo2Test, UnknownChunksAreSteppedOverWithTheirPadBytes) {
    Lwo2Writer w;
    w.chunk("DESC", {'h', 'i', 0}); // odd: the writer pads it
    w.tags({"Default"}).chunk("VMPA", {0, 0, 0, 0, 0, 0, 0, 0}).layer().points(lwo2_square_points());
    // An odd chunk whose writer left the pad byte out: the next chunk follows at once.
    w.chunk_with_size("ICON", 3, {1, 2, 3});
    w.polygons({{0, 1, 2}}).chunk("ENVL", std::vector<uint8_t>(74, 0x41));
    ASSERT_EQ(load(w.finish()), 0);
    EXPECT_EQ(object.point_count, 4);
    EXPECT_EQ(object.triangle_count, 1);
}

TEST_F(Lwo2Test, OnlyThePolygonChunkThatWasCountedIsRead) {
    Lwo2Writer w;
    w.tags({"Default"}).layer().points(lwo2_square_points());
    w.polygons({{0, 1, 2}, {0, 2, 3}, {1, 2, 3}}).polygons({{3, 2, 1}});
    ASSERT_EQ(load(w.finish()), 0);
    ASSERT_EQ(object.polygon_count, 1);
    ASSERT_EQ(object.triangle_count, 1);
    EXPECT_EQ(triangle(0), (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(Lwo2Test, FilesThePlayerDoesNotReadAreRefusedWithTheirCode) {
    const std::string not_lwo2 = "Error : fixture.lwo is not a LWO2 file (LW 6.X+) !";
    const std::string bad_polygons =
        "Error : fixture.lwo has a bad polyCount definitions ! (Nurbs & Bones are not supported..)";
    Lwo2Writer lwob("LWOB"); // empty, so that the LWOB reader refuses it too
    Lwo2Writer lxob("LXOB");
    lxob.points(lwo2_square_points());
    Lwo2Writer nothing;
    nothing.tags({"Default"}).layer();
    Lwo2Writer no_points;
    no_points.tags({"Default"}).layer().points({}).polygons({});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
        std::string message;
    } cases[] = {
        {"LWOB form", lwob.finish(), -19, not_lwo2},
        {"Modo's LXOB form", lxob.finish(), -19,
         "Error : fixture.lwo is a Modo file (LXOB), not a LightWave object !"},
        {"file shorter than its header", {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'L', 'W'}, -19, not_lwo2},
        {"empty file", {}, -19, not_lwo2},
        {"a layer of neither points nor polygons", nothing.finish(), -20, bad_polygons},
        {"empty PNTS and FACE chunks", no_points.finish(), -20, bad_polygons},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        EXPECT_EQ(walk(c.bytes), c.code);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], c.message);
        object = {};
        EXPECT_EQ(load(c.bytes), -1);
    }
}

// A point cloud or a particle emitter is points without polygons; a scene places it like any
// other object. It loads in every form and draws nothing.
TEST_F(Lwo2Test, PointsWithoutPolygonsLoadAndDrawNothing) {
    auto points_then = [](const char* form, auto&& add) {
        Lwo2Writer w(form);
        if (strcmp(form, "LWOB") == 0) {
            lwob_surface_names(&w, {"Default"});
        } else {
            w.tags({"Default"}).layer();
        }
        w.points(lwo2_square_points());
        add(w);
        return w.finish();
    };
    auto none = [](Lwo2Writer&) {};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"LWO2, no POLS chunk", points_then("LWO2", none)},
        {"LWO2, an empty FACE chunk", points_then("LWO2", [](Lwo2Writer& w) { w.polygons({}); })},
        {"LWO2, bones only", points_then("LWO2",
                                         [](Lwo2Writer& w) {
                                             w.polygons({{0, 1}}, "BONE");
                                         })},
        {"LWO3, no POLS chunk", points_then("LWO3", none)},
        {"LWOB, no POLS chunk", points_then("LWOB", none)},
        {"LWOB, an empty POLS chunk", points_then("LWOB", [](Lwo2Writer& w) { lwob_polygons(&w, {}); })},
        // Only the last POLS chunk is read, as LightWave 5 writes one.
        {"LWOB, the last POLS chunk is empty", points_then("LWOB",
                                                           [](Lwo2Writer& w) {
                                                               lwob_polygons(&w, {lwob_face({0, 1, 2, 3})});
                                                               lwob_polygons(&w, {});
                                                           })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ASSERT_EQ(load(c.bytes), 0);
        EXPECT_EQ(object.point_count, 4);
        EXPECT_EQ(object.polygon_count, 0);
        EXPECT_EQ(object.triangle_count, 0);
        for (int32_t i = 0; i < object.surface_count; i++) EXPECT_EQ(object.surfaces[i].triangle_count, 0);
        EXPECT_TRUE(log.lines.empty());
    }
}

TEST_F(Lwo2Test, TheBadPolygonCountIsFoundBeforeAnyChunkIsRead) {
    Lwo2Writer w;
    w.tags({"Default"}).layer().layer().points(lwo2_square_points()).polygons({{0, 1, 2}}, "PTCH");
    EXPECT_EQ(walk(w.finish()), -20);
    EXPECT_EQ(object.surface_count, 0);
    EXPECT_EQ(object.points, nullptr);
}

// Each kind of damage, cut into an otherwise valid file: the load ends with -1 and one line that
// names the file and says it is damaged, and nothing is read out of bounds (the sanitizers watch).
TEST_F(Lwo2Test, DamagedFilesAreRefused) {
    auto with = [](auto&& add) {
        Lwo2Writer w = lwo2_geometry(lwo2_square_points(), {{0, 1, 2, 3}});
        add(w);
        return w.finish();
    };
    std::vector<uint8_t> truncated = lwo2_cube_file();
    truncated.resize(truncated.size() - 10);
    std::vector<uint8_t> trailing = lwo2_cube_file();
    trailing.insert(trailing.end(), {'P', 'T', 'A'});
    Lwo2Writer polygon_past_chunk;
    polygon_past_chunk.tags({"Default"}).points(lwo2_square_points());
    polygon_past_chunk.begin_chunk("POLS").id4("FACE").u2(4).vx(0).vx(1).vx(2).end_chunk();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* detail;
    } cases[] = {
        {"a chunk runs past the end of the file", truncated, "the SURF chunk runs past the end of the file"},
        {"a chunk header is cut off", trailing, "the file ends inside a chunk header"},
        {"a polygon runs past its chunk", polygon_past_chunk.finish(),
         "the POLS chunk ends inside a polygon"},
        {"a short BBOX", with([](Lwo2Writer& w) { w.chunk("BBOX", std::vector<uint8_t>(8, 0)); }),
         "the BBOX chunk ends in the middle of a value"},
        {"a tag without its NUL", with([](Lwo2Writer& w) {
             w.chunk("TAGS", {'A', 0, 'B', 'C'});
         }),
         "a tag of the TAGS chunk has no end"},
        {"a cut PTAG entry",
         with([](Lwo2Writer& w) { w.begin_chunk("PTAG").id4("SURF").vx(0).u2(0).vx(0).end_chunk(); }),
         "the PTAG chunk ends in the middle of a value"},
        {"a map name without its NUL",
         with([](Lwo2Writer& w) { w.begin_chunk("VMAP").id4("MORF").u2(3).u2(0x4142).end_chunk(); }),
         "the VMAP chunk ends in the middle of a value"},
        {"a cut morph entry",
         with([](Lwo2Writer& w) { w.begin_chunk("VMAP").id4("MORF").u2(3).s0("m").vx(0).f4(1).end_chunk(); }),
         "the VMAP chunk ends in the middle of a value"},
        {"a cut per-polygon entry", with([](Lwo2Writer& w) {
             w.uv_map("uv", {});
             w.begin_chunk("VMAD").id4("TXUV").u2(2).s0("uv").vx(0).vx(0).f4(1).f4(1).vx(0).end_chunk();
         }),
         "the VMAD chunk ends in the middle of a value"},
        {"a sub-chunk runs past its chunk", with([](Lwo2Writer& w) {
             w.begin_chunk("SURF").s0("Default").s0("").id4("COLR").u2(14).end_chunk();
         }),
         "the COLR sub-chunk runs past the end of what holds it"},
        {"a sub-chunk header is cut off",
         with([](Lwo2Writer& w) { w.begin_chunk("SURF").s0("Default").s0("").id4("SIDE").end_chunk(); }),
         "a sub-chunk header runs past the end of its SURF chunk"},
        {"a sub-chunk too short for its value", with([](Lwo2Writer& w) {
             w.begin_chunk("SURF").s0("Default").s0("").begin_sub("COLR").f4(1).end_sub().end_chunk();
         }),
         "the COLR sub-chunk ends in the middle of a value"},
        {"a block sub-chunk runs past its block", with([](Lwo2Writer& w) {
             w.begin_chunk("SURF").s0("Default").s0("");
             w.begin_sub("BLOK").id4("PROJ").u2(20).u2(0).end_sub().end_chunk();
         }),
         "the PROJ sub-chunk runs past the end of what holds it"},
        {"a still image name without its NUL", with([](Lwo2Writer& w) {
             w.begin_chunk("CLIP").u4(1).begin_sub("STIL").id4("a.tg").end_sub().end_chunk();
         }),
         "the STIL sub-chunk ends in the middle of a value"},
        {"a second point list", with([](Lwo2Writer& w) { w.points(lwo2_square_points(2)); }),
         "a second PNTS chunk in one layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        EXPECT_EQ(load(c.bytes), -1);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], std::string("Error : fixture.lwo is damaged (") + c.detail + ") !");
    }
}

// A corner that names no point would send normals and drawing outside the point array: such a
// file is refused, whichever of PNTS and POLS comes first.
TEST_F(Lwo2Test, PolygonsNamingMissingPointsAreRefused) {
    Lwo2Writer after = lwo2_geometry(lwo2_square_points(), {{0, 1, 2}, {0, 2, 4}});
    Lwo2Writer before;
    before.tags({"Default"}).polygons({{0, 1, 2}, {0, 2, 4}}).points(lwo2_square_points());
    for (Lwo2Writer* w : {&after, &before}) {
        reset();
        EXPECT_EQ(load(w->finish()), -1);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "Error : fixture.lwo is damaged (polygon 1 names point 4 of 4) !");
    }
}

TEST_F(Lwo2Test, WhatWasReadBeforeAFailureStaysUntilRelease) {
    Lwo2Writer w = lwo2_geometry(lwo2_square_points(), {{0, 1, 2}});
    w.chunk("PTAG", {'S', 'U', 'R', 'F', 0}); // ends inside a polygon index
    EXPECT_EQ(load(w.finish()), -1);
    EXPECT_EQ(object.point_count, 4);
    EXPECT_NE(object.points, nullptr);
    EXPECT_EQ(object_release(&object), 0);
    EXPECT_EQ(block_held_count(), 0);
}

// Arrays that a later chunk replaces are released, not left behind until shutdown.
TEST_F(Lwo2Test, ReplacedArraysAreReleased) {
    Lwo2Writer w;
    w.tags({"A", "B"}).layer().points(lwo2_square_points()).uv_map("uv", {}).polygons({{0, 1, 2, 3}});
    w.polygon_uv_map("uv", {{0, 0, 1, 1}}).polygon_uv_map("uv", {{2, 0, 1, 1}}).tags({"C"});
    ASSERT_EQ(load(w.finish()), 0);
    ASSERT_EQ(object.surface_count, 1);
    EXPECT_STREQ(object.surfaces[0].name, "C");
    EXPECT_EQ(object.uv_maps[0].polygon_uvs[0].point, 2);
    text_copy(object.surfaces[0].uv_map_name, TEXT_SIZE, "uv");
    ASSERT_EQ(vmap_uv_expand(&object, 0), 0);
    ASSERT_EQ(vmap_uv_expand(&object, 0), 0); // the map's arrays are built once
    EXPECT_EQ(object_release(&object), 0);
    EXPECT_EQ(block_held_count(), 0);
}
