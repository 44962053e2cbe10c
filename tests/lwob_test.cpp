// LightWave 5 objects (FORM LWOB) through object_load into the same records as LWO2 objects:
// geometry and surface numbers, surface attributes, the images the player draws and the warning
// for what it does not, damaged files, and every LWOB object of the corpus.
#include "object/lwob.h"

#include "content/writer/corpus_locate.h"
#include "content/writer/ilbm_writer.h"
#include "content/writer/lwob_writer.h"
#include "content/writer/tga_writer.h"
#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Faces = std::vector<LwobPolygon>;

// SRFS, PNTS and POLS: the least an LWOB object needs.
Lwo2Writer lwob_geometry(const std::vector<std::string>& names, const std::vector<Lwo2Point>& points,
                         const Faces& faces) {
    Lwo2Writer w("LWOB");
    lwob_surface_names(&w, names);
    w.points(points);
    lwob_polygons(&w, faces);
    return w;
}

// A square with one surface "S" described by surface.
std::vector<uint8_t> lwob_square(LwobSurface surface) {
    surface.name = "S";
    Lwo2Writer w = lwob_geometry({"S"}, lwo2_square_points(), {lwob_face({0, 1, 2, 3})});
    lwob_surface(&w, surface);
    return w.finish();
}

LwobTexture planar(const std::string& image, uint16_t flags = 1 << 2) {
    LwobTexture texture;
    texture.image = image;
    texture.flags = flags;
    return texture;
}

// A path as the texture registry keeps it: capitals lowered, slashes as the loader wrote them.
std::string texture_key(std::string path) {
    char text[TEXT_SIZE];
    text_copy(text, sizeof text, path.c_str());
    texture_normalize_path(text);
    return text;
}

} // namespace

class LwobTest : public ObjectFixture {
  protected:
    TempDir dir;
    ScopedCwd cwd{dir.path()};

    void SetUp() override {
        ObjectFixture::SetUp();
        file_set_root("");
        TgaWriterOptions options;
        dir.write("Images/wood.tga", tga_writer_encode(tga_picture_filled(4, 4, 200, 100, 50, 255), options));
        dir.write("Images/sky.tga", tga_writer_encode(tga_picture_filled(2, 2, 0, 0, 255, 255), options));
    }
    int warnings() const {
        int count = 0;
        for (const std::string& line : log.lines) count += line.rfind("Warning : ", 0) == 0;
        return count;
    }
};

// The same cube as an LWOB and as an LWO2 file gives the same points, polygons and triangles.
TEST_F(LwobTest, LoadsIntoTheRecordsOfLwo2Objects) {
    std::string path = dir.write("cube.lwo", lwob_cube_file());
    ASSERT_EQ(object_load(&object, path.c_str(), 2.0f), 0);
    EXPECT_TRUE(log.lines.empty());
    std::unique_ptr<ObjectRecord> lwo2 = std::make_unique<ObjectRecord>();
    std::vector<uint8_t> lwo2_cube = lwo2_cube_file();
    ASSERT_EQ(object_load_bytes(lwo2.get(), "cube2.lwo", lwo2_cube.data(),
                                static_cast<uint32_t>(lwo2_cube.size()), 2.0f),
              0);
    ASSERT_EQ(object.point_count, 8);
    EXPECT_EQ(triple(object.points, 4), (std::vector<float>{-0.5f, -0.5f, -0.5f})); // z negated
    EXPECT_EQ(memcmp(object.points, lwo2->points, 8 * 3 * sizeof(float)), 0);
    ASSERT_EQ(object.polygon_count, 6);
    ASSERT_EQ(object.triangle_count, 12);
    for (int32_t t = 0; t < 12; t++) {
        EXPECT_EQ(triangle(t),
                  (std::vector<int32_t>(lwo2->triangles[t].corners, lwo2->triangles[t].corners + 3)));
    }
    ASSERT_EQ(object.surface_count, 1);
    EXPECT_STREQ(object.surfaces[0].name, "Default");
    EXPECT_EQ(object.surfaces[0].triangle_count, 12);
    EXPECT_EQ(object.cull_back_faces, 1);
    EXPECT_FLOAT_EQ(object.unit_scale, 2.0f);
    object_release(lwo2.get());
    EXPECT_EQ(object_release(&object), 0);
    EXPECT_EQ(block_held_count(), 0);
}

// Surface numbers count from 1; a negative one is followed by a count of detail polygons, which
// are read as polygons of their own; a polygon of surface 0 is never drawn.
TEST_F(LwobTest, SurfaceNumbersAndDetailPolygons) {
    LwobPolygon base = lwob_face({0, 1, 2, 3}, 1);
    base.details = {lwob_face({4, 5, 6}, 2), lwob_face({4, 6}, 2)};
    Faces faces = {lwob_face({0, 1, 2}, 2), base, lwob_face({1, 2, 3}, 0), lwob_face({3}, 1)};
    ASSERT_EQ(load(lwob_geometry({"A", "B"}, lwo2_square_points(3), faces).finish()), 0);
    ASSERT_EQ(object.polygon_count, 6);
    const int32_t surfaces[6] = {1, 0, 1, 1, -1, 0};
    for (int32_t p = 0; p < 6; p++) EXPECT_EQ(object.polygons[p].surface, surfaces[p]) << p;
    ASSERT_EQ(object.triangle_count, 7);
    EXPECT_EQ(triangle(1), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(triangle(2), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(triangle(3), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_EQ(triangle(4), (std::vector<int32_t>{4, 4, 6})); // a two-point detail
    EXPECT_EQ(triangle(6), (std::vector<int32_t>{3, 3, 3}));
    EXPECT_EQ(object.surfaces[0].triangle_count, 3);
    EXPECT_EQ(object.surfaces[1].triangle_count, 3);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "Warning : fixture.lwo names surface 0 (none) for 1 of its polygons, which are not drawn");
}

// A surface as LightWave 5 writes it, with one attribute changed.
static LwobSurface surface_with(uint16_t flags, uint16_t transparency, float smoothing, float diffuse) {
    LwobSurface surface;
    surface.flags = flags;
    surface.transparency = transparency;
    surface.smoothing = smoothing;
    surface.diffuse = diffuse;
    surface.color[0] = 255, surface.color[1] = 128, surface.color[2] = 7;
    return surface;
}

TEST_F(LwobTest, SurfaceAttributes) {
    struct Case {
        const char* what;
        LwobSurface surface;
        int smooth, double_sided, transparent, cull;
        uint8_t color[3]; // COLR 255 128 7 times the diffuse level
    } cases[] = {
        {"plain", surface_with(0, 0, 0, 1), 0, 0, 0, 1, {255, 128, 7}},
        {"FLAG smoothing", surface_with(1 << 2, 0, 0, 1), 1, 0, 0, 1, {255, 128, 7}},
        {"SMAN alone", surface_with(0, 0, 1.5625f, 1), 1, 0, 0, 1, {255, 128, 7}},
        {"FLAG double-sided", surface_with(1 << 8, 0, 0, 1), 0, 1, 0, 0, {255, 128, 7}},
        {"TRAN and VTRN", surface_with(0, 64, 0, 1), 0, 0, 1, 0, {255, 128, 7}},
        {"diffuse at half", surface_with(0, 0, 0, 0.5f), 0, 0, 0, 1, {127, 64, 3}},
        {"diffuse above 100 %", surface_with(0, 0, 0, 1.5f), 0, 0, 0, 1, {255, 192, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ASSERT_EQ(load(lwob_square(c.surface)), 0);
        const SurfaceRecord& s = object.surfaces[0];
        for (int i = 0; i < 3; i++) EXPECT_EQ(s.color[i], c.color[i]) << i;
        EXPECT_EQ(s.smooth, c.smooth);
        EXPECT_EQ(object.needs_normals, c.smooth);
        EXPECT_EQ(s.double_sided, c.double_sided);
        EXPECT_EQ(s.transparent, c.transparent);
        EXPECT_EQ(object.cull_back_faces, c.cull);
        EXPECT_EQ(s.texture, nullptr);
        EXPECT_TRUE(log.lines.empty());
    }
}

// A planar colour image map is drawn as an LWO2 planar block: its image through the clip path,
// the axis of TFLG, TSIZ and TCTR, and planar coordinates from preparation.
TEST_F(LwobTest, PlanarColourImageMapsAreDrawn) {
    LwobSurface surface;
    LwobTexture texture = planar("Images/wood.tga", 1 << 1); // the y axis
    texture.size[0] = 2, texture.size[2] = 4;
    texture.center[0] = 1;
    surface.textures = {texture, planar("Images/sky.tga")};
    std::string path = dir.write("square.lwo", lwob_square(surface));
    ASSERT_EQ(object_load(&object, path.c_str(), 1.0f), 0);
    const SurfaceRecord& s = object.surfaces[0];
    ASSERT_NE(s.texture, nullptr);
    EXPECT_STREQ(s.texture->path, "images\\wood.tga"); // as the registry normalises it
    EXPECT_EQ(s.projection, PROJECTION_PLANAR);
    EXPECT_EQ(s.axis, 1);
    EXPECT_EQ(s.textured, 1);
    EXPECT_EQ(s.texture_size[2], 4.0f);
    EXPECT_EQ(s.texture_center[0], 1.0f);
    EXPECT_EQ(s.reflection_texture, nullptr);
    // Point 2 at (1, 1, 0): u = (1 - 1) / 2 + 0.5, v = 0.5 + (0 - 0) / 4.
    EXPECT_EQ(pair(s.tex_coords, 2), (std::vector<float>{0.5f, 0.5f}));
    ASSERT_EQ(log.lines.size(), 1u); // the second colour map is the one not drawn
    EXPECT_EQ(log.lines[0],
              "Warning : " + path + ": surface S: a second Planar Image Map (colour texture) not drawn");
}

// LightWave 5 objects name their images by Amiga paths, often without extension: the volume is a
// drive (its folder, else the root), and a name without extension is tried as .iff, .ilbm, .tga
// and .jpg, as it stands and in the places the name search looks.
TEST_F(LwobTest, AmigaImageNamesWithoutExtensionAreFound) {
    IlbmPicture sky;
    sky.width = 2, sky.height = 1, sky.planes = 1;
    sky.values = {0, 1};
    sky.cmap = {0, 0, 255, 255, 255, 255};
    dir.write("Images/Sky.iff", ilbm_writer_encode(sky));
    dir.write("Images/Sea.jpg.iff", ilbm_writer_encode(sky));
    struct Case {
        const char* what;
        const char* stored;
        bool volume_mapped; // TAVRIX_DRIVE_WORK names the test's folder
        int status;
        const char* image; // the registry's path of the image drawn
        size_t warnings;
    } cases[] = {
        {"the volume's folder, with .iff", "Work:Images/Sky", true, 0, "work:\\images\\sky.iff", 0},
        {"the object's Images folder, with .iff", "Work:Images/Sky", false, 0, "", 2},
        {"a drive letter alike", "D:Pictures/Sky", false, 0, "", 2},
        {"an extension is never replaced", "Work:Images/Sea.jpg", true, -1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        ScopedEnv work("TAVRIX_DRIVE_WORK", c.volume_mapped ? dir.path().c_str() : nullptr);
        ScopedEnv d("TAVRIX_DRIVE_D", nullptr);
        LwobSurface surface;
        surface.textures = {planar(c.stored)};
        std::string path = dir.write("square.lwo", lwob_square(surface));
        ASSERT_EQ(object_load(&object, path.c_str(), 1.0f), c.status);
        if (c.status != 0) continue;
        const SurfaceRecord& s = object.surfaces[0];
        ASSERT_NE(s.texture, nullptr);
        std::string image = c.image[0] != '\0' ? c.image : texture_key(dir.at("Images/Sky.iff"));
        EXPECT_EQ(s.texture->path, image);
        EXPECT_EQ(s.texture->width, 2);
        EXPECT_EQ(log.lines.size(), c.warnings);
        if (c.warnings > 0) {
            EXPECT_EQ(log.lines.back(), "Warning : " + dir.at("Images/Sky.iff") + " is used in its place");
        }
    }
}

// What the player cannot draw leaves the surface in its base colour, with no image loaded (none
// of these files exists) and one warning naming the object, the surface and what is left out.
TEST_F(LwobTest, WhatThePlayerCannotDrawKeepsTheBaseColour) {
    auto texture = [](const std::string& channel, const std::string& type, const std::string& image,
                      uint16_t flags = 1 << 2) {
        LwobTexture t = planar(image, flags);
        t.channel = channel;
        t.type = type;
        return t;
    };
    struct Case {
        std::vector<LwobTexture> textures;
        const char* not_drawn;
    } cases[] = {
        {{texture("CTEX", "Cylindrical Image Map", "Images/none1.tga")},
         "Cylindrical Image Map (colour texture)"},
        {{texture("CTEX", "Spherical Image Map", "Images/none2.tga")},
         "Spherical Image Map (colour texture)"},
        {{texture("CTEX", "Fractal Noise", "")}, "Fractal Noise (colour texture)"},
        {{texture("TTEX", "Planar Image Map", "Images/none3.tga")},
         "Planar Image Map (transparency texture)"},
        {{texture("CTEX", "Planar Image Map", "Images/frame.iff (sequence)")},
         "Planar Image Map of an image sequence (colour texture)"},
        {{texture("CTEX", "Planar Image Map", "(none)")},
         "Planar Image Map without an image (colour texture)"},
        {{texture("CTEX", "Planar Image Map", "Images/none4.tga", 0)},
         "Planar Image Map without an axis (colour texture)"},
        {{texture("BTEX", "Ripples", ""), texture("DTEX", "Cubic Image Map", "x.tga")},
         "Ripples (bump texture); Cubic Image Map (diffuse texture)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.not_drawn);
        reset();
        LwobSurface surface;
        surface.textures = c.textures;
        ASSERT_EQ(load(lwob_square(surface)), 0);
        const SurfaceRecord& s = object.surfaces[0];
        EXPECT_EQ(s.texture, nullptr);
        EXPECT_EQ(s.textured, 0);
        EXPECT_EQ(s.projection, PROJECTION_NONE);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0],
                  std::string("Warning : fixture.lwo: surface S: ") + c.not_drawn + " not drawn");
    }
}

// RFLT 2 or 3 with an RIMG image reflects it as a sphere map, beside the colour image when there
// is one (whose layer follows RIMG in the file) or as the surface's image alone.
TEST_F(LwobTest, SphericalReflectionMaps) {
    struct Case {
        const char* what;
        int mode;
        bool colour;
        int reflective;
    } cases[] = {
        {"map alone", 2, false, 1},
        {"rays and map, beside a colour map", 3, true, 1},
        {"ray tracing only: the image is not used", 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        LwobSurface surface;
        surface.reflection_mode = c.mode;
        surface.reflection_image = "Images/sky.tga";
        if (c.colour) surface.textures = {planar("Images/wood.tga")};
        std::string path = dir.write("shiny.lwo", lwob_square(surface));
        ASSERT_EQ(object_load(&object, path.c_str(), 1.0f), 0);
        const SurfaceRecord& s = object.surfaces[0];
        EXPECT_EQ(s.reflective, c.reflective);
        EXPECT_EQ(object.needs_normals, c.reflective);
        const TextureRecord* reflection = c.colour ? s.reflection_texture : s.texture;
        if (c.reflective) {
            ASSERT_NE(reflection, nullptr);
            EXPECT_STREQ(reflection->path, "images\\sky.tga");
            EXPECT_EQ(s.projection, c.colour ? PROJECTION_PLANAR : PROJECTION_SPHERICAL);
        } else {
            EXPECT_EQ(s.texture, nullptr);
        }
        if (c.colour) {
            ASSERT_NE(s.texture, nullptr);
            EXPECT_STREQ(s.texture->path, "images\\wood.tga");
        }
        EXPECT_TRUE(log.lines.empty());
    }
}

// Each kind of damage, cut into an otherwise valid file: the load ends with -1 and one line that
// names the file and what is wrong, and once the record is released nothing is held.
TEST_F(LwobTest, DamagedFilesAreRefused) {
    auto with = [](auto&& add) {
        Lwo2Writer w = lwob_geometry({"S"}, lwo2_square_points(), {lwob_face({0, 1, 2, 3})});
        add(w);
        return w.finish();
    };
    std::vector<uint8_t> truncated = lwob_cube_file();
    truncated.resize(truncated.size() - 10);
    Lwo2Writer polygon_past_chunk("LWOB");
    lwob_surface_names(&polygon_past_chunk, {"S"});
    polygon_past_chunk.points(lwo2_square_points());
    polygon_past_chunk.begin_chunk("POLS").u2(4).u2(0).u2(1).u2(2).end_chunk();
    Lwo2Writer nothing("LWOB");
    lwob_surface_names(&nothing, {"S"});
    const std::string bad_polygons =
        "Error : fixture.lwo has a bad polyCount definitions ! (Nurbs & Bones are not supported..)";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"a chunk runs past the end of the file", truncated,
         "Error : fixture.lwo is damaged (the SURF chunk runs past the end of the file) !"},
        {"a polygon runs past its chunk", polygon_past_chunk.finish(),
         "Error : fixture.lwo is damaged (the POLS chunk ends inside a polygon) !"},
        {"a surface name without its NUL", with([](Lwo2Writer& w) {
             w.chunk("SRFS", {'A', 0, 'B', 'C'});
         }),
         "Error : fixture.lwo is damaged (a name of the SRFS chunk has no end) !"},
        {"a short COLR", with([](Lwo2Writer& w) {
             w.begin_chunk("SURF").s0("S").begin_sub("COLR").u1(9).end_sub().end_chunk();
         }),
         "Error : fixture.lwo is damaged (the COLR sub-chunk ends in the middle of a value) !"},
        {"a sub-chunk runs past its chunk",
         with([](Lwo2Writer& w) { w.begin_chunk("SURF").s0("S").id4("FLAG").u2(40).u2(0).end_chunk(); }),
         "Error : fixture.lwo is damaged (the FLAG sub-chunk runs past the end of what holds it) !"},
        {"a texture type without its NUL", with([](Lwo2Writer& w) {
             w.begin_chunk("SURF").s0("S").begin_sub("CTEX").id4("Plan").end_sub().end_chunk();
         }),
         "Error : fixture.lwo is damaged (the CTEX sub-chunk ends in the middle of a value) !"},
        {"a second point list", with([](Lwo2Writer& w) { w.points(lwo2_square_points(2)); }),
         "Error : fixture.lwo is damaged (a second PNTS chunk in one layer) !"},
        {"a polygon names a missing point",
         lwob_geometry({"S"}, lwo2_square_points(), {lwob_face({0, 1, 9})}).finish(),
         "Error : fixture.lwo is damaged (polygon 0 names point 9 of 4) !"},
        {"neither points nor polygons", nothing.finish(), bad_polygons},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        EXPECT_EQ(load(c.bytes), -1);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], c.message);
        EXPECT_EQ(object_release(&object), 0);
        EXPECT_EQ(block_held_count(), 0);
    }
}

// An image the player draws must load: a missing one fails the object as an LWO2 clip does.
TEST_F(LwobTest, AMissingImageThatWouldBeDrawnFailsTheLoad) {
    LwobSurface surface;
    surface.textures = {planar("Images/missing.tga")};
    EXPECT_EQ(load(lwob_square(surface)), -1);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back(), "Error : fixture.lwo cannot use the image Images\\missing.tga !");
    LwoReader reader = {};
    reader.object = &object;
    EXPECT_EQ(lwob_walk(&reader), -2);
    FileBuffer lwo2 = {};
    std::vector<uint8_t> bytes = lwo2_cube_file();
    text_copy(lwo2.path, sizeof lwo2.path, "cube.lwo");
    lwo2.data = bytes.data();
    lwo2.size = static_cast<uint32_t>(bytes.size());
    reader.file = &lwo2;
    EXPECT_EQ(lwob_walk(&reader), -19);
    EXPECT_EQ(log.lines.back(), "Error : cube.lwo is not a LWOB file (LightWave 5) !");
}

// Every LightWave 5 object of the corpus (whatever its name ends with) loads, and its points,
// polygons (detail polygons included), triangles and surfaces match its own chunks, counted here
// without the reader.
namespace {

struct LwobCounts {
    int32_t points = 0, polygons = 0, triangles = 0, surfaces = 0;
};

uint32_t lwob_be(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; i++) value = (value << 8) | b[at + static_cast<size_t>(i)];
    return value;
}

LwobCounts lwob_counts(const std::vector<uint8_t>& b) {
    LwobCounts counts;
    size_t polygons_at = 0, polygons_end = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        size_t size = lwob_be(b, at + 4, 4), data = at + 8;
        if (id == "PNTS") counts.points = static_cast<int32_t>(size / 12);
        if (id == "SRFS") {
            counts.surfaces = 0;
            for (size_t p = data; p < data + size; counts.surfaces++) {
                size_t length = 0;
                while (b[p + length] != 0) length++;
                p += length + 1 + ((length + 1) % 2);
            }
        }
        if (id == "POLS") polygons_at = data, polygons_end = data + size;
        at = data + size + (size % 2);
    }
    for (size_t at = polygons_at; at < polygons_end; counts.polygons++) {
        uint32_t n = lwob_be(b, at, 2);
        at += 2 + 2 * n;
        int16_t surface = static_cast<int16_t>(lwob_be(b, at, 2));
        at += surface < 0 ? 4 : 2;
        counts.triangles += n >= 3 ? static_cast<int32_t>(n) - 2 : (n > 0 ? 1 : 0);
    }
    return counts;
}

} // namespace

TEST_F(LwobTest, EveryCorpusObjectLoads) {
    fs::path root = corpus_locate_dir();
    if (root.empty()) GTEST_SKIP() << "no corpus beside the repository";
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::vector<uint8_t> bytes = read_file_bytes(entry.path().string());
        if (bytes.size() >= 12 && std::string(bytes.begin() + 8, bytes.begin() + 12) == "LWOB")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 6u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        reset();
        ASSERT_EQ(object_load(&object, file.string().c_str(), 1.0f), 0);
        LwobCounts counts = lwob_counts(read_file_bytes(file.string()));
        EXPECT_EQ(object.point_count, counts.points);
        EXPECT_EQ(object.polygon_count, counts.polygons);
        EXPECT_EQ(object.triangle_count, counts.triangles);
        EXPECT_EQ(object.surface_count, counts.surfaces);
        int32_t drawn = 0;
        for (int32_t s = 0; s < object.surface_count; s++) drawn += object.surfaces[s].triangle_count;
        EXPECT_EQ(drawn, object.triangle_count);
        for (const std::string& line : log.lines)
            EXPECT_EQ(line.rfind("Error", 0), std::string::npos) << line;
    }
}
