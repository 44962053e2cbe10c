// LWO3 objects (LightWave 2015 and later): the geometry chunks LWO3 shares with LWO2, its CLIP
// and SURF forms, the Standard node's colour, transparency and image maps, and the base colour a
// surface built from other nodes falls back to.
#include "object/object_load.h"
#include "content/writer/lwo2_layers.h"
#include "content/writer/lwo3_writer.h"
#include "tests/support/object_fixture.h"
#include "content/writer/tga_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds small LWO3 files in memory, loads them and checks the records and log lines that result.
// A test starts a writer with tags, a layer and geometry, appends clip and surface forms, and
// passes the finished bytes to load, or to object_load_layer when it wants one layer. Results land
// in the fixture's shared object and log, so tests that load several cases call reset before each
// load.
class Lwo3Test : public ObjectFixture {
  protected:
    TempDir dir;
    // Must stay declared after dir: members are initialised in declaration order, and this one
    // reads dir.path().
    ScopedCwd cwd{dir.path()};

    // A small TGA image beside the object, named as a clip names it.
    std::string image() {
        dir.write("wood.tga",
                  tga_writer_encode(tga_picture_filled(2, 2, 10, 20, 30, 255), TgaWriterOptions()));
        return "wood.tga";
    }

    // The square in one layer of an LWO3 file, every polygon tagged with surface 0 of tags.
    static Lwo2Writer square(const std::vector<std::string>& tags) {
        Lwo2Writer w("LWO3");
        w.tags(tags).layer().points(lwo2_square_points()).polygons({{0, 1, 2, 3}}).polygon_tags({0});
        return w;
    }
};

// The channels are fractions of 1 that the loader scales to 0..255; fields not set here keep their
// defaults for the test to change.
Lwo3Surface lwo3_named(const char* name, float r, float g, float b) {
    Lwo3Surface surface;
    surface.name = name;
    surface.color[0] = r, surface.color[1] = g, surface.color[2] = b;
    return surface;
}

} // namespace

TEST_F(Lwo3Test, TheStandardNodeGivesColourTransparencyAndTheSurfaceSubChunksItsFlags) {
    Lwo3Surface glass = lwo3_named("Glass", 0.2f, 0.4f, 1.0f);
    glass.transparency = 0.5f;
    glass.sides = 3;
    glass.smoothing = 1.5f;
    Lwo2Writer w = square({"Glass", "Plain"});
    lwo3_surface(w, glass);
    lwo3_surface(w, lwo3_named("Plain", 1.0f, 0.5f, 0.0f));
    ASSERT_EQ(load(w.finish()), 0);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
    ASSERT_EQ(object.surface_count, 2);
    const SurfaceRecord& a = object.surfaces[0];
    EXPECT_EQ(std::vector<int>(a.color, a.color + 3), (std::vector<int>{51, 102, 255}));
    EXPECT_EQ(a.transparent, 1);
    EXPECT_EQ(a.double_sided, 1);
    EXPECT_EQ(a.smooth, 1);
    const SurfaceRecord& b = object.surfaces[1];
    // 0.5 * 255 is 127.5 and 127 is expected: the fraction is cut off, not rounded.
    EXPECT_EQ(std::vector<int>(b.color, b.color + 3), (std::vector<int>{255, 127, 0}));
    EXPECT_EQ(b.transparent, 0);
    EXPECT_EQ(b.double_sided, 0);
    // The quad gives two triangles, both of Glass; being double-sided sets a flag and adds none
    // for the back. Plain has no polygons but still gets its surface record.
    EXPECT_EQ(object.triangle_count, 2);
    EXPECT_EQ(a.triangle_count, 2);
}

TEST_F(Lwo3Test, TheImageMapsOfTheStandardColourAreTheSurfacesImages) {
    std::string wood_image = image();
    Lwo2ImageBlock planar;
    planar.projection = 0;
    planar.axis = 1;
    planar.center[0] = 0.25f;
    planar.size[1] = 4.0f;
    // Copied after the axis, centre and size are set, so the checks on them hold for both cases.
    Lwo2ImageBlock uv = planar;
    uv.projection = 5;
    uv.uv_map = "Texture";
    struct Case {
        const char* what;
        Lwo2ImageBlock block;
        int32_t projection;
    } cases[] = {{"planar", planar, PROJECTION_PLANAR}, {"UV", uv, PROJECTION_UV}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lwo3Surface wood = lwo3_named("Wood", 1, 1, 1);
        wood.blocks = {c.block};
        Lwo2Writer w("LWO3");
        w.tags({"Wood"}).layer().points(lwo2_square_points());
        // The UV map is written in both cases, so the planar one also shows that its mere presence
        // does not change the projection.
        w.uv_map("Texture", {{0, {0, 0, 0}}, {2, {1, 1, 0}}}).polygons({{0, 1, 2, 3}}).polygon_tags({0});
        lwo3_clip(w, 1, wood_image);
        lwo3_surface(w, wood);
        reset();
        ASSERT_EQ(load(w.finish()), 0) << (log.lines.empty() ? "" : log.lines.back());
        const SurfaceRecord& s = object.surfaces[0];
        ASSERT_EQ(object.texture_count, 1);
        EXPECT_EQ(s.texture, &object.textures[0]);
        EXPECT_STREQ(object.textures[0].path, wood_image.c_str());
        EXPECT_EQ(s.textured, 1);
        EXPECT_EQ(s.projection, c.projection);
        EXPECT_EQ(s.axis, 1);
        EXPECT_EQ(s.texture_center[0], 0.25f);
        EXPECT_EQ(s.texture_size[1], 4.0f);
        EXPECT_STREQ(s.uv_map_name, c.block.uv_map.c_str());
        if (c.projection == PROJECTION_UV) {
            EXPECT_EQ(s.uv_map, &object.uv_maps[0]);
        }
    }
}

TEST_F(Lwo3Test, ASurfaceBuiltFromNodesIsDrawnInItsBaseColourWithOneWarning) {
    Lwo3Surface nodes = lwo3_named("Fancy", 0.0f, 1.0f, 0.0f);
    nodes.extra_nodes = {"Principled BSDF", "Image"};
    nodes.blocks = {Lwo2ImageBlock()};
    Lwo2Writer w = square({"Fancy"});
    // The image file and its clip exist, so the null texture expected below is not the result of a
    // missing image.
    lwo3_clip(w, 1, image());
    lwo3_surface(w, nodes);
    ASSERT_EQ(load(w.finish()), 0);
    // Two extra nodes still give one line: the warning is per surface, not per node.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "Warning : fixture.lwo: surface Fancy is built from nodes, it is drawn in its base colour");
    const SurfaceRecord& s = object.surfaces[0];
    EXPECT_EQ(std::vector<int>(s.color, s.color + 3), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(s.texture, nullptr);
    EXPECT_EQ(s.textured, 0);
}

TEST_F(Lwo3Test, LayersAndSubPatchesAreReadAsInLwo2) {
    Lwo2Writer w("LWO3");
    w.tags({"Default"});
    Lwo2Layer first;
    lwo2_layer_geometry(w, first, lwo2_square_points(), {{0, 1, 2}});
    Lwo2Layer second;
    second.number = 1;
    second.parent = 0;
    second.pivot[0] = 2.0f;
    // Points and polygons belong to the layer chunk before them, so this has to precede the
    // square.
    lwo2_layer_chunk(w, second);
    w.points(lwo2_square_points()).polygons({{0, 1, 2, 3}}, "SUBD");
    lwo3_surface(w, lwo3_named("Default", 1, 1, 1));
    std::vector<uint8_t> bytes = w.finish();
    FileBuffer file = {};
    text_copy(file.path, sizeof file.path, "fixture.lwo");
    file.size = static_cast<uint32_t>(bytes.size());
    // Only the address is stored, so bytes has to outlive the load.
    file.data = bytes.data();
    ObjectRequest request = {2, 1, 0};
    ASSERT_EQ(object_load_layer(&object, "fixture.lwo", &file, &request, 1.0f), 0);
    EXPECT_EQ(object.layer_parent, 0);
    EXPECT_EQ(object.layer_pivot[0], 2.0f);
    EXPECT_EQ(object.subpatch_level, 1);
    // At level 1 the four-sided patch becomes 8 triangles, where a plain quad gives 2; the first
    // layer's triangle is not among them.
    EXPECT_EQ(object.triangle_count, 8);
    EXPECT_EQ(object.surfaces[0].color[0], 255);
}

// An LWO2 file's FORM chunks are not LWO3 surfaces: they are skipped like any unknown chunk.
TEST_F(Lwo3Test, OnlyAnLwo3FileHasItsFormsRead) {
    Lwo2Writer w;
    w.tags({"Default"}).layer().points(lwo2_square_points()).polygons({{0, 1, 2}});
    lwo3_surface(w, lwo3_named("Default", 1, 0, 0));
    ASSERT_EQ(load(w.finish()), 0);
    // A red of 1 would have been read as 255, so 0 shows that the form was passed over while the
    // load still succeeded.
    EXPECT_EQ(object.surfaces[0].color[0], 0);
}

TEST_F(Lwo3Test, DamagedFormsAreRefused) {
    auto with = [](auto&& add) {
        Lwo2Writer w = square({"Default"});
        add(w);
        return w.finish();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // The id of four spaces is printed as it stands, which leaves six spaces between "the" and
        // "sub-chunk". In the first case that sub-chunk declares 40 bytes and only 4 follow.
        std::string message;
    } cases[] = {
        {"a sub-chunk past the end of its form",
         with([](Lwo2Writer& w) { w.begin_chunk("FORM").id4("SURF").id4("    ").u4(40).u4(0).end_chunk(); }),
         "Error : fixture.lwo is damaged (the      sub-chunk runs past the end of what holds it) !"},
        {"a header cut inside a node list", with([](Lwo2Writer& w) {
             w.begin_chunk("FORM").id4("SURF").begin_chunk("    ").s0("Default").s0("").end_chunk();
             // The name sub-chunk before this is whole; the 2 bytes here are too few for an id and
             // a size, which take 8.
             w.begin_chunk("FORM").id4("NODS").u2(7).end_chunk().end_chunk();
         }),
         "Error : fixture.lwo is damaged (a sub-chunk header runs past the end of its FORM chunk) !"},
        {"a clip index cut short", with([](Lwo2Writer& w) {
             // Two bytes stand where the reader expects a wider index.
             w.begin_chunk("FORM").id4("CLIP").begin_chunk("    ").u2(1).end_chunk().end_chunk();
         }),
         "Error : fixture.lwo is damaged (the      sub-chunk ends in the middle of a value) !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        EXPECT_EQ(load(c.bytes), -1);
        // Ends the test before back() can be called on an empty log.
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines.back(), c.message);
    }
}
