#include "object/surface.h"
#include "storage/file.h"

#include "content/writer/png_writer.h"
#include "content/writer/tga_writer.h"
#include "image/texture.h"
#include "storage/archive.h"
#include "storage/archive_write.h"
#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// A 1 x 1 TGA: enough for the registry to decode.
static std::vector<uint8_t> tga_pixel(void) {
    return tga_writer_encode(tga_picture_filled(1, 1, 0x10, 0x20, 0x30, 0xFF), TgaWriterOptions());
}

class SurfaceTest : public ObjectFixture {
  protected:
    TempDir dir;

    void SetUp() override {
        ObjectFixture::SetUp();
        file_set_root("");
    }
    void TearDown() override {
        archive_close();
        ObjectFixture::TearDown();
    }

    std::string image(const std::string& relative) { return dir.write(relative, tga_pixel()); }

    // Writes the object at relative in the folder and loads it from there.
    int load_at(const std::vector<uint8_t>& bytes, const std::string& relative = "objects/thing.lwo") {
        std::string path = dir.write(relative, bytes);
        return object_load(&object, path.c_str(), 1.0f);
    }

    // A square tagged "A" with the clips of the given images and one surface "A" built by add.
    static std::vector<uint8_t> surface_file(const std::vector<std::string>& images,
                                             const std::function<void(Lwo2Writer&)>& add) {
        Lwo2Writer w;
        w.tags({"A"}).layer().points(lwo2_square_points()).polygons({{0, 1, 2, 3}});
        for (size_t i = 0; i < images.size(); i++) w.still_clip(static_cast<uint32_t>(i + 1), images[i]);
        w.begin_chunk("SURF").s0("A").s0("");
        add(w);
        w.end_chunk();
        return w.finish();
    }
};

TEST_F(SurfaceTest, SurfaceAttributesAreReadFromTheirSubChunks) {
    struct Case {
        const char* what;
        std::function<void(Lwo2Writer&)> add;
        uint8_t color[3];
        int double_sided, smooth, transparent;
    } cases[] = {
        {"COLR scaled and truncated",
         [](Lwo2Writer& w) { w.begin_sub("COLR").f4(1).f4(0.5f).f4(0).vx(0).end_sub(); },
         {255, 127, 0},
         0,
         0,
         0},
        {"COLR clamped to 0..1",
         [](Lwo2Writer& w) { w.begin_sub("COLR").f4(-0.5f).f4(1.5f).f4(NAN).vx(0).end_sub(); },
         {0, 255, 0},
         0,
         0,
         0},
        {"COLR without its envelope index",
         [](Lwo2Writer& w) { w.begin_sub("COLR").f4(0.2f).f4(0.4f).f4(0.6f).end_sub(); },
         {51, 102, 153},
         0,
         0,
         0},
        {"SIDE 1", [](Lwo2Writer& w) { w.begin_sub("SIDE").u2(1).end_sub(); }, {0, 0, 0}, 0, 0, 0},
        {"SIDE 3", [](Lwo2Writer& w) { w.begin_sub("SIDE").u2(3).end_sub(); }, {0, 0, 0}, 1, 0, 0},
        {"SMAN 0", [](Lwo2Writer& w) { w.begin_sub("SMAN").f4(0).end_sub(); }, {0, 0, 0}, 0, 0, 0},
        {"SMAN however small",
         [](Lwo2Writer& w) { w.begin_sub("SMAN").f4(1e-30f).end_sub(); },
         {0, 0, 0},
         0,
         1,
         0},
        {"SMAN -0.0 has a bit set",
         [](Lwo2Writer& w) { w.begin_sub("SMAN").f4(-0.0f).end_sub(); },
         {0, 0, 0},
         0,
         1,
         0},
        {"TRAN 0", [](Lwo2Writer& w) { w.begin_sub("TRAN").f4(0).vx(0).end_sub(); }, {0, 0, 0}, 0, 0, 0},
        {"TRAN 0.01",
         [](Lwo2Writer& w) { w.begin_sub("TRAN").f4(0.01f).vx(0).end_sub(); },
         {0, 0, 0},
         0,
         0,
         1},
        {"other sub-chunks are stepped over, odd ones with their pad",
         [](Lwo2Writer& w) {
             w.begin_sub("LUMI").f4(1).vx(0).end_sub().begin_sub("XYZW").u1(7).end_sub();
             w.begin_sub("SIDE").u2(3).end_sub();
         },
         {0, 0, 0},
         1,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ASSERT_EQ(walk(surface_file({}, c.add)), 0);
        const SurfaceRecord& s = object.surfaces[0];
        EXPECT_EQ(std::vector<int>(s.color, s.color + 3), std::vector<int>(c.color, c.color + 3));
        EXPECT_EQ(s.double_sided, c.double_sided);
        EXPECT_EQ(s.smooth, c.smooth);
        EXPECT_EQ(object.needs_normals, c.smooth);
        EXPECT_EQ(s.transparent, c.transparent);
    }
}

TEST_F(SurfaceTest, SurfacesAreFoundByTheirTagWithNamesCutAlike) {
    std::string long_name(250, 'x');
    Lwo2Surface red;
    red.name = long_name;
    red.color[0] = 1;
    red.color[1] = red.color[2] = 0;
    red.source = "Base surface"; // a source name is read and ignored
    Lwo2Surface stranger;
    stranger.name = "Nobody";
    stranger.sides = 3;
    Lwo2Writer w;
    w.tags({"A", long_name}).layer().points(lwo2_square_points()).polygons({{0, 1, 2}});
    w.surface(stranger).surface(red);
    ASSERT_EQ(walk(w.finish()), 0);
    EXPECT_EQ(std::string(object.surfaces[1].name), long_name.substr(0, TEXT_MAX));
    EXPECT_EQ(object.surfaces[1].color[0], 255);
    EXPECT_EQ(object.surfaces[1].double_sided, 0);
    EXPECT_EQ(object.surfaces[0].double_sided, 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SurfaceTest, ImageBlocksSetTheMapping) {
    image("objects/wood.tga");
    auto block = [](std::function<void(Lwo2Writer&)> body) {
        return [body](Lwo2Writer& w) {
            w.begin_sub("BLOK");
            w.begin_sub("IMAP").s0("\x80").begin_sub("CHAN").id4("COLR").end_sub().end_sub();
            body(w);
            w.end_sub();
        };
    };
    struct Case {
        const char* what;
        std::function<void(Lwo2Writer&)> add;
        int32_t projection, axis;
        float size[3];
        float center[3];
        const char* uv_map;
    } cases[] = {
        {"PROJ 0 then IMAG: planar",
         block([](Lwo2Writer& w) { w.begin_sub("PROJ").u2(0).end_sub().begin_sub("IMAG").vx(1).end_sub(); }),
         1,
         0,
         {0, 0, 0},
         {0, 0, 0},
         ""},
        {"PROJ 5: UV",
         block([](Lwo2Writer& w) { w.begin_sub("PROJ").u2(5).end_sub().begin_sub("IMAG").vx(1).end_sub(); }),
         6,
         0,
         {0, 0, 0},
         {0, 0, 0},
         ""},
        {"IMAG before PROJ",
         block([](Lwo2Writer& w) { w.begin_sub("IMAG").vx(1).end_sub().begin_sub("PROJ").u2(2).end_sub(); }),
         0,
         0,
         {0, 0, 0},
         {0, 0, 0},
         ""},
        {"AXIS, TMAP and VMAP",
         [](Lwo2Writer& w) {
             Lwo2ImageBlock b;
             b.projection = 0;
             b.axis = 1;
             b.size[0] = 2, b.size[1] = 3, b.size[2] = 4;
             b.center[0] = -1, b.center[1] = 0.5f, b.center[2] = 9;
             b.uv_map = "Texture";
             w.image_block(b);
         },
         1,
         1,
         {2, 3, 4},
         {-1, 0.5f, 9},
         "Texture"},
        {"a SIZE whose values the TMAP does not hold is not read",
         block([](Lwo2Writer& w) {
             w.begin_sub("TMAP")
                 .begin_sub("CNTR")
                 .f4(1)
                 .f4(2)
                 .f4(3)
                 .vx(0)
                 .end_sub()
                 .id4("SIZE")
                 .u2(12)
                 .end_sub();
             w.begin_sub("PROJ").u2(0).end_sub().begin_sub("IMAG").vx(1).end_sub();
         }),
         1,
         0,
         {0, 0, 0},
         {1, 2, 3},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ASSERT_EQ(load_at(surface_file({"wood.tga"}, c.add)), 0);
        const SurfaceRecord& s = object.surfaces[0];
        EXPECT_EQ(s.texture, &object.textures[0]);
        EXPECT_EQ(s.textured, 1);
        EXPECT_EQ(s.projection, c.projection);
        EXPECT_EQ(s.axis, c.axis);
        EXPECT_EQ(std::vector<float>(s.texture_size, s.texture_size + 3),
                  std::vector<float>(c.size, c.size + 3));
        EXPECT_EQ(std::vector<float>(s.texture_center, s.texture_center + 3),
                  std::vector<float>(c.center, c.center + 3));
        EXPECT_STREQ(s.uv_map_name, c.uv_map);
    }
}

// The order of the blocks decides which image is the colour and which the reflection.
TEST_F(SurfaceTest, BlockOrderDecidesImageAndReflectionImage) {
    image("objects/wood.tga");
    image("objects/chrome.tga");
    Lwo2ImageBlock colour;
    colour.projection = 0;
    colour.clip = 1;
    colour.size[0] = 5;
    Lwo2ImageBlock reflection;
    reflection.channel = "REFL";
    reflection.projection = 2;
    reflection.clip = 2;
    reflection.size[0] = 7;
    struct Case {
        const char* what;
        std::vector<Lwo2ImageBlock> blocks;
        int image, reflection_image, projection;
        float size_x;
    } cases[] = {
        {"colour first", {colour, reflection}, 0, 1, PROJECTION_PLANAR, 7},
        {"reflection first", {reflection, colour}, 1, 0, PROJECTION_SPHERICAL, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ASSERT_EQ(load_at(surface_file({"wood.tga", "chrome.tga"},
                                       [&](Lwo2Writer& w) {
                                           for (const Lwo2ImageBlock& b : c.blocks) w.image_block(b);
                                       })),
                  0);
        const SurfaceRecord& s = object.surfaces[0];
        EXPECT_EQ(s.texture, &object.textures[c.image]);
        EXPECT_EQ(s.reflection_texture, &object.textures[c.reflection_image]);
        EXPECT_EQ(s.projection, c.projection);
        EXPECT_EQ(s.reflective, 1);
        EXPECT_EQ(object.needs_normals, 1);
        EXPECT_EQ(s.texture_size[0], c.size_x); // the last block's TMAP
    }
}

TEST_F(SurfaceTest, BlocksNamingNoClipAttachNothing) {
    image("objects/wood.tga");
    for (uint32_t index : {0u, 2u, 0xFF00u}) {
        SCOPED_TRACE(index);
        reset();
        Lwo2ImageBlock b;
        b.clip = index;
        ASSERT_EQ(load_at(surface_file({"wood.tga"}, [&](Lwo2Writer& w) { w.image_block(b); })), 0);
        EXPECT_EQ(object.surfaces[0].texture, nullptr);
        EXPECT_EQ(object.surfaces[0].textured, 0);
    }
}

TEST_F(SurfaceTest, ABlockNamingAClipWithoutAStillImageFailsTheLoad) {
    Lwo2Writer w;
    w.tags({"A"}).layer().points(lwo2_square_points()).polygons({{0, 1, 2}});
    w.begin_chunk("CLIP")
        .u4(1)
        .begin_sub("ISEQ") // frame000.tga to frame010.tga, none of which is there
        .u1(3)
        .u1(0)
        .u2(0)
        .u2(0)
        .u2(0)
        .u2(10)
        .s0("frame")
        .s0(".tga")
        .end_sub();
    w.end_chunk();
    Lwo2Surface s;
    s.name = "A";
    s.blocks.push_back(Lwo2ImageBlock());
    w.surface(s);
    std::vector<uint8_t> bytes = w.finish();
    EXPECT_EQ(walk(bytes), -18);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0],
              "Warning : fixture.lwo: clip 1: none of the 11 images of its sequence can be used, "
              "the clip has none; the first: frame000.tga");
    EXPECT_EQ(log.lines[1], "Error : fixture.lwo has a problem with 1 texture !");
    EXPECT_EQ(load(bytes), -1);
}

TEST_F(SurfaceTest, StillNamesAreConvertedForTheRegistry) {
    struct Case {
        const char* stored;
        const char* converted;
    } cases[] = {
        {"images/wood.tga", "images\\wood.tga"},
        {"./wood.tga", "./wood.tga"},
        {"Q/wood.tga", "Q\\\\wood.tga"},
        {"Q:ASSIMP/models/earth.jpg", "Q:ASSIMP\\models\\earth.jpg"},
        {"maps/v1.5/wood.tga", "maps\\v1.5/wood.tga"}, // the walk stops at the first full stop
        {"wood.tga", "wood.tga"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char name[TEXT_SIZE];
        text_copy(name, sizeof name, c.stored);
        surface_clip_convert_name(name);
        EXPECT_STREQ(name, c.converted) << c.stored;
    }
    // The inserted backslash never pushes the text past its buffer: the last character goes.
    char longest[TEXT_SIZE];
    std::string stored = "Q/" + std::string(TEXT_MAX - 2, 'a');
    text_copy(longest, sizeof longest, stored.c_str());
    surface_clip_convert_name(longest);
    EXPECT_EQ(std::string(longest), "Q\\\\" + std::string(TEXT_MAX - 3, 'a'));
}

TEST_F(SurfaceTest, ImagesNamedByAnotherMachinesPathAreFoundNearTheObject) {
    const char* stored = "Z:Dev/content/gamedata/Wood.tga";
    struct Case {
        const char* what;
        std::vector<const char*> present;
        const char* found_at; // where the image was found, relative to the layout's folder
        const char* found_as; // or, for names the loader resolves under the content root, the name
    } cases[] = {
        {"beside the object",
         {"scenes/objects/Wood.tga", "scenes/objects/Images/Wood.tga"},
         "scenes/objects/Wood.tga",
         ""},
        {"in the object's Images folder, whatever the case",
         {"scenes/objects/IMAGES/wood.TGA"},
         "scenes/objects/Images/Wood.tga",
         ""},
        {"in the Images folder beside the object's",
         {"scenes/Images/Wood.tga"},
         "scenes/Images/Wood.tga",
         ""},
        {"under the content root", {"root/Wood.tga"}, "", "Wood.tga"},
        {"in the content root's Images folder", {"root/Images/Wood.tga"}, "", "Images/Wood.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir layout;
        for (const char* present : c.present) layout.write(present, tga_pixel());
        file_set_root(layout.at("root").c_str());
        reset();
        Lwo2ImageBlock b;
        b.projection = 0;
        std::vector<uint8_t> bytes = surface_file({stored}, [&](Lwo2Writer& w) { w.image_block(b); });
        std::string path = layout.write("scenes/objects/thing.lwo", bytes);
        ASSERT_EQ(object_load(&object, path.c_str(), 1.0f), 0);
        EXPECT_EQ(object.surfaces[0].texture, &object.textures[0]);
        std::string found = c.found_at[0] != '\0' ? layout.at(c.found_at) : c.found_as;
        EXPECT_EQ(log.lines,
                  (std::vector<std::string>{
                      "Warning : " + path +
                          " names the image Z:Dev\\content\\gamedata\\Wood.tga, which is not there",
                      "Warning : " + found + " is used in its place"}));
    }
}

TEST_F(SurfaceTest, ImagesAreLookedForInTheArchiveByTheSameNames) {
    ScopedEnv drive("TAVRIX_DRIVE_C", dir.path().c_str()); // nothing of the show is on disk
    Lwo2ImageBlock b;
    b.projection = 0;
    std::vector<uint8_t> object_bytes =
        surface_file({"Z:Dev/content/Wood.tga"}, [&](Lwo2Writer& w) { w.image_block(b); });
    std::vector<uint8_t> image_bytes = tga_pixel();
    ArchiveSource sources[2] = {};
    text_copy(sources[0].name, TEXT_SIZE, "\\Demo\\objs\\ship.lwo");
    sources[0].data = object_bytes.data();
    sources[0].size = static_cast<uint32_t>(object_bytes.size());
    text_copy(sources[1].name, TEXT_SIZE, "\\DEMO\\Objs\\images\\WOOD.TGA");
    sources[1].data = image_bytes.data();
    sources[1].size = static_cast<uint32_t>(image_bytes.size());
    uint8_t* archive = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(archive_write_image(sources, 2, &archive, &size), 0);
    ASSERT_EQ(archive_open_memory(archive, size), 0);
    EXPECT_EQ(object_load(&object, "\\Demo\\objs\\ship.lwo", 1.0f), 0);
    EXPECT_EQ(object.surfaces[0].texture, &object.textures[0]);
    EXPECT_EQ(object.textures[0].width, 1);
    EXPECT_EQ(log.lines.back(), "Warning : C:\\Demo\\objs\\Images\\Wood.tga is used in its place");
}

TEST_F(SurfaceTest, AnImageFoundNowhereFailsTheLoad) {
    Lwo2ImageBlock b;
    std::vector<uint8_t> bytes = surface_file({"Z:Dev/Wood.tga"}, [&](Lwo2Writer& w) { w.image_block(b); });
    EXPECT_EQ(load_at(bytes), -1);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back(),
              "Error : " + dir.at("objects/thing.lwo") + " cannot use the image Z:Dev\\Wood.tga !");
}

TEST_F(SurfaceTest, ImagesTheRegistryDoesNotReadFailTheLoad) {
    dir.write("objects/picture.png", tga_pixel());
    Lwo2ImageBlock b;
    EXPECT_EQ(load_at(surface_file({"picture.png"}, [&](Lwo2Writer& w) { w.image_block(b); })), -1);
    std::string image = dir.at("objects/picture.png");
    ASSERT_EQ(log.lines.size(), 4u); // where it was found (two lines), what it is, what cannot be done
    EXPECT_EQ(log.lines[2],
              "Error : " + image + " is not a TGA, JPEG, PNG, BMP, GIF, PSD, IFF ILBM or PBM image !");
    EXPECT_EQ(log.lines[3],
              "Error : " + dir.at("objects/thing.lwo") + " cannot use the image " + image + " !");
}

// The kind comes from the file's bytes: an image named without an extension loads as well.
TEST_F(SurfaceTest, ImagesOfEveryKindTheRegistryReadsLoad) {
    PngImage png;
    png.width = 3;
    png.height = 2;
    png.samples = std::vector<uint16_t>(3 * 2 * 3, 100);
    dir.write("objects/picture", png_writer_encode(png));
    Lwo2ImageBlock b;
    ASSERT_EQ(load_at(surface_file({"picture"}, [&](Lwo2Writer& w) { w.image_block(b); })), 0);
    EXPECT_EQ(object.textures[0].image_kind, IMAGE_PNG);
    EXPECT_EQ(object.textures[0].width, 3);
    EXPECT_EQ(object.surfaces[0].texture, &object.textures[0]);
}

// A clip record is registered once: a second STIL for it would link it into the registry twice.
TEST_F(SurfaceTest, ASecondImageForTheSameClipIsIgnored) {
    image("objects/wood.tga");
    image("objects/stone.tga");
    Lwo2Writer w;
    w.tags({"A"}).layer().points(lwo2_square_points()).polygons({{0, 1, 2}});
    w.still_clip(1, "wood.tga").still_clip(1, "stone.tga");
    ASSERT_EQ(load_at(w.finish()), 0);
    ASSERT_EQ(object.texture_count, 2);
    EXPECT_NE(std::string(object.textures[0].path).find("wood.tga"), std::string::npos);
    EXPECT_EQ(object.textures[0].next, nullptr);
    EXPECT_EQ(object.textures[1].path[0], '\0');
    ASSERT_EQ(log.lines.size(), 3u); // the first two name where wood.tga was found
    EXPECT_EQ(log.lines[2], "Warning : " + dir.at("objects/thing.lwo") +
                                " gives clip 1 a second image (stone.tga), which is ignored");
}

TEST_F(SurfaceTest, AUvMappedImageIsDrawnFromItsExpandedMap) {
    image("objects/wood.tga");
    Lwo2ImageBlock b;
    b.uv_map = "uv";
    Lwo2Writer w;
    w.tags({"A"}).layer().points(lwo2_square_points()).uv_map("uv", {{2, {1, 1}}}).polygons({{0, 1, 2, 3}});
    w.polygon_uv_map("uv", {{0, 0, 0.5f, 0.5f}}).still_clip(1, "wood.tga");
    Lwo2Surface s;
    s.name = "A";
    s.blocks.push_back(b);
    w.surface(s);
    ASSERT_EQ(load_at(w.finish()), 0);
    const SurfaceRecord& surface = object.surfaces[0];
    EXPECT_EQ(surface.projection, PROJECTION_UV);
    ASSERT_EQ(surface.uv_map, &object.uv_maps[0]);
    EXPECT_EQ(surface.uv_map->vertex_count, 6);
    EXPECT_EQ(indices(0), (std::vector<int32_t>{4, 1, 2, 5, 2, 3}));
    EXPECT_EQ(pair(surface.tex_coords, 2), (std::vector<float>{0, 0})); // the surface's own stay zero
}
