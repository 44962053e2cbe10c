// Layers of an object file: which LAYR chunk a load reads (scenes count layers from 1, LAYR chunks
// from 0), what belongs to a layer, what all layers share, and the layer's own pivot and parent.
#include "object/lwo2.h"
#include "content/writer/lwo2_layers.h"
#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LayerTest : public ObjectFixture {
  protected:
    int load_layer(const std::vector<uint8_t>& bytes, int32_t layer, int32_t subpatch_level = 2) {
        FileBuffer file = {};
        text_copy(file.path, sizeof file.path, "fixture.lwo");
        file.size = static_cast<uint32_t>(bytes.size());
        file.data = const_cast<uint8_t*>(bytes.data());
        ObjectRequest request = {layer, subpatch_level, 0};
        return object_load_layer(&object, "fixture.lwo", &file, &request, 1.0f);
    }
};

// n points in a row along x at height y: each layer of a fixture gets a count of its own.
std::vector<Lwo2Point> row_of(int n, float y) {
    std::vector<Lwo2Point> points;
    for (int i = 0; i < n; i++) points.push_back({static_cast<float>(i), y, 0});
    return points;
}

Lwo2Layer layer_numbered(uint16_t number, int parent = LWO2_LAYER_NO_PARENT_FIELD) {
    Lwo2Layer layer;
    layer.number = number;
    layer.parent = parent;
    return layer;
}

// Layers 1, 0 and 3 in that file order, of 4, 3 and 5 points with 2, 1 and 3 triangles.
std::vector<uint8_t> three_layers() {
    Lwo2Writer w;
    w.tags({"Default"});
    lwo2_layer_geometry(w, layer_numbered(1), row_of(4, 1), {{0, 1, 2, 3}});
    lwo2_layer_geometry(w, layer_numbered(0), row_of(3, 0), {{0, 1, 2}});
    lwo2_layer_geometry(w, layer_numbered(3), row_of(5, 3), {{0, 1, 2, 3, 4}});
    return w.finish();
}

} // namespace

TEST_F(LayerTest, TheSceneNumberNNamesTheLayrChunkNumberedNMinusOne) {
    std::vector<uint8_t> bytes = three_layers();
    struct Case {
        int32_t layer;
        int32_t number, points, triangles;
    } cases[] = {
        {1, 0, 3, 1},
        {2, 1, 4, 2},
        {4, 3, 5, 3},
        {OBJECT_FIRST_LAYER, 0, 3, 1}, // the lowest number, not the first in the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        reset();
        ASSERT_EQ(load_layer(bytes, c.layer), 0);
        EXPECT_EQ(object.layer_number, c.number);
        EXPECT_EQ(object.point_count, c.points);
        EXPECT_EQ(object.triangle_count, c.triangles);
        EXPECT_TRUE(log.lines.empty()) << log.lines[0];
    }
    reset();
    ASSERT_EQ(load(bytes), 0); // object_load reads the first layer too
    EXPECT_EQ(object.layer_number, 0);
}

TEST_F(LayerTest, ALayerTheFileDoesNotHaveIsRefused) {
    Lwo2Writer no_layr;
    no_layr.tags({"Default"}).points(row_of(3, 0)).polygons({{0, 1, 2}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t layer;
    } cases[] = {
        {"a number between the file's", three_layers(), 3},
        {"beyond the file's", three_layers(), 5},
        {"layer 2 of a file without LAYR", no_layr.finish(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        LwoReader reader = {};
        FileBuffer file = {};
        text_copy(file.path, sizeof file.path, "fixture.lwo");
        file.size = static_cast<uint32_t>(c.bytes.size());
        file.data = const_cast<uint8_t*>(c.bytes.data());
        reader.object = &object;
        reader.file = &file;
        reader.request.layer = c.layer;
        EXPECT_EQ(lwo2_walk(&reader), -17);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], "Error : fixture.lwo has no layer " + std::to_string(c.layer) + " !");
        reset();
        EXPECT_EQ(load_layer(c.bytes, c.layer), -1);
    }
}

TEST_F(LayerTest, AFileWithoutLayrIsLayerOneAndChunksBeforeTheFirstLayrBelongToIt) {
    Lwo2Writer no_layr;
    no_layr.tags({"Default"}).points(row_of(3, 0)).polygons({{0, 1, 2}});
    std::vector<uint8_t> without = no_layr.finish();
    for (int32_t layer : {OBJECT_FIRST_LAYER, 1}) {
        reset();
        ASSERT_EQ(load_layer(without, layer), 0);
        EXPECT_EQ(object.layer_number, 0);
        EXPECT_EQ(object.layer_parent, -1);
        EXPECT_EQ(object.triangle_count, 1);
    }
    // Points before the first LAYR, polygons after it: one layer. The second layer's points do not
    // make a second PNTS chunk of the first.
    Lwo2Writer early;
    early.tags({"Default"}).points(row_of(4, 0));
    lwo2_layer_chunk(early, layer_numbered(0));
    early.polygons({{0, 1, 2, 3}});
    lwo2_layer_geometry(early, layer_numbered(1), row_of(3, 1), {{0, 1, 2}});
    std::vector<uint8_t> bytes = early.finish();
    reset();
    ASSERT_EQ(load_layer(bytes, 1), 0);
    EXPECT_EQ(object.point_count, 4);
    EXPECT_EQ(object.triangle_count, 2);
    reset();
    ASSERT_EQ(load_layer(bytes, 2), 0);
    EXPECT_EQ(object.point_count, 3);
    EXPECT_EQ(object.triangle_count, 1);
}

TEST_F(LayerTest, TagsAndSurfacesAreSharedAndVertexMapsBelongToTheirLayer) {
    Lwo2Surface red;
    red.name = "Red";
    red.color[0] = 1, red.color[1] = 0, red.color[2] = 0;
    Lwo2Writer w;
    w.tags({"Grey", "Red"});
    lwo2_layer_geometry(w, layer_numbered(0), row_of(3, 0), {{0, 1, 2}}, 1);
    w.uv_map("first", {{0, {1, 1, 0}}}).morph_map("first morph", {{2, {0, 1, 0}}});
    lwo2_layer_geometry(w, layer_numbered(1), row_of(4, 1), {{0, 1, 2, 3}}, 1);
    w.uv_map("second", {{3, {0.5f, 0.5f, 0}}});
    w.surface(red);
    std::vector<uint8_t> bytes = w.finish();
    struct Case {
        int32_t layer;
        const char* uv_map;
        int32_t morphs;
    } cases[] = {{1, "first", 1}, {2, "second", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        reset();
        ASSERT_EQ(load_layer(bytes, c.layer), 0);
        EXPECT_TRUE(log.lines.empty()) << log.lines[0];
        ASSERT_EQ(object.surface_count, 2);
        EXPECT_EQ(object.surfaces[1].color[0], 255);
        EXPECT_EQ(object.surfaces[1].triangle_count, object.triangle_count);
        ASSERT_EQ(object.uv_map_count, 1);
        EXPECT_STREQ(object.uv_maps[0].name, c.uv_map);
        EXPECT_EQ(object.morph_count, c.morphs);
    }
}

TEST_F(LayerTest, TheLayrChunkGivesThePivotAndTheParentLayer) {
    struct Case {
        const char* what;
        int parent_field;
        int32_t parent;
    } cases[] = {
        {"no parent field", LWO2_LAYER_NO_PARENT_FIELD, -1},
        {"0xFFFF, LightWave's none", -1, -1},
        {"layer 0", 0, 0},
        {"layer 7", 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lwo2Layer layer = layer_numbered(2, c.parent_field);
        layer.pivot[0] = 0.5f, layer.pivot[1] = -1.25f, layer.pivot[2] = 3.0f;
        layer.name = "Wheel";
        Lwo2Writer w;
        w.tags({"Default"});
        lwo2_layer_geometry(w, layer, row_of(3, 0), {{0, 1, 2}});
        reset();
        ASSERT_EQ(load_layer(w.finish(), 3), 0);
        EXPECT_EQ(object.layer_number, 2);
        EXPECT_EQ(object.layer_parent, c.parent);
        // As in the file: the pivot is a place in LightWave's axes, not a point of the mesh.
        EXPECT_EQ(object.layer_pivot[0], 0.5f);
        EXPECT_EQ(object.layer_pivot[1], -1.25f);
        EXPECT_EQ(object.layer_pivot[2], 3.0f);
    }
}

TEST_F(LayerTest, ALayrChunkCutShortGivesANamelessLayerWithoutParent) {
    Lwo2Writer w;
    w.tags({"Default"});
    w.begin_chunk("LAYR").u2(0).u2(0).f4(1).end_chunk(); // the pivot's y and z and the name missing
    w.points(row_of(3, 0)).polygons({{0, 1, 2}});
    ASSERT_EQ(load(w.finish()), 0);
    EXPECT_EQ(object.layer_parent, -1);
    EXPECT_EQ(object.layer_pivot[0], 1.0f);
    EXPECT_EQ(object.layer_pivot[1], 0.0f);
}

// LightWave writes a layer's FACE polygons and its patch polygons in separate POLS chunks, each
// followed by its own PTAG: a tag chunk refers to the polygon chunk before it.
TEST_F(LayerTest, EachPolygonTagChunkRefersToThePolygonChunkBeforeIt) {
    Lwo2Writer w;
    w.tags({"Flat", "Round"});
    lwo2_layer_chunk(w, layer_numbered(0));
    w.points(lwo2_square_points(1));
    w.polygons({{0, 1, 4}, {1, 2, 4}}).polygon_tags({1, 0});
    w.polygons({{0, 1, 2, 3}}, "SUBD").polygon_tags({1});
    ASSERT_EQ(load_layer(w.finish(), 1, 0), 0);
    ASSERT_EQ(object.polygon_count, 4); // two faces, the cage, the cage drawn as it is (level 0)
    EXPECT_EQ(object.polygons[0].surface, 1);
    EXPECT_EQ(object.polygons[1].surface, 0);
    EXPECT_EQ(object.polygons[2].surface, 1);
    EXPECT_EQ(object.polygons[2].triangle_count, 0); // the cage itself
    EXPECT_EQ(object.polygons[3].surface, 1);
    EXPECT_EQ(object.surfaces[0].triangle_count, 1);
    EXPECT_EQ(object.surfaces[1].triangle_count, 3);
}
