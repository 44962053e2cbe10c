// The fixture of the rendering suites: a 160 x 120 offscreen frame and small scenes written in
// the test (objects by the LWO2 writer, images by the TGA writer, the scene as LWS text) into a
// temporary folder, loaded with scene_load as the show loads them, drawn after the run driver's
// per-frame set-up and compared with the golden images of tests/golden/ (tests/support/golden.h).
//
// Scenes start from scene_start: unit scale 2 (ViewZoomFactor 1, GridSize 5), FrameSize 160 120,
// zoom 3.2, a dark blue backdrop, frames 0 to 60 at 30 per second (2 seconds). The camera sits at
// the origin looking along +z of the file; at file depth 3 the frame spans about x -1.25..1.25
// and y -0.94..0.94.
#pragma once

#include "image/texture.h"
#include "platform/gl_offscreen.h"
#include "scene/render.h"
#include "scene/scene_load.h"
#include "storage/block.h"
#include "tests/support/golden.h"
#include "tests/support/lwo2_writer.h"
#include "tests/support/lws_writer.h"
#include "tests/support/test_support.h"
#include "tests/support/tga_writer.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

constexpr int RENDER_TEST_WIDTH = 160;
constexpr int RENDER_TEST_HEIGHT = 120;

struct Mesh {
    std::vector<Lwo2Point> points;
    std::vector<std::vector<uint32_t>> polygons;
};

// Everything an object file of a test holds, written in LightWave's chunk order.
struct ObjectSpec {
    Mesh mesh;
    std::vector<Lwo2Surface> surfaces;      // one tag each, in order; none: one plain "Default"
    std::vector<uint16_t> polygon_surfaces; // surface per polygon; empty: all surface 0
    std::vector<std::string> clips;         // image of clip 1, 2, ...
    std::vector<std::pair<std::string, std::vector<Lwo2PointValue>>> morphs;
    std::vector<std::pair<std::string, std::vector<Lwo2PointValue>>> uv_maps;
    std::string polygon_uv_map; // name of the map the per-polygon UVs belong to
    std::vector<Lwo2PolygonUv> polygon_uvs;
};

inline std::vector<uint8_t> object_spec_bytes(const ObjectSpec& spec) {
    std::vector<Lwo2Surface> surfaces = spec.surfaces;
    if (surfaces.empty()) {
        surfaces.emplace_back();
        surfaces.back().name = "Default";
    }
    std::vector<std::string> tags;
    for (const Lwo2Surface& s : surfaces) tags.push_back(s.name);
    Lwo2Writer w;
    w.tags(tags).layer().points(spec.mesh.points).bbox(spec.mesh.points);
    for (const auto& m : spec.morphs) w.morph_map(m.first, m.second);
    for (const auto& m : spec.uv_maps) w.uv_map(m.first, m.second);
    w.polygons(spec.mesh.polygons);
    std::vector<uint16_t> tags_of = spec.polygon_surfaces;
    tags_of.resize(spec.mesh.polygons.size(), 0);
    w.polygon_tags(tags_of);
    if (!spec.polygon_uvs.empty()) w.polygon_uv_map(spec.polygon_uv_map, spec.polygon_uvs);
    for (size_t i = 0; i < spec.clips.size(); i++) w.still_clip(static_cast<uint32_t>(i + 1), spec.clips[i]);
    for (const Lwo2Surface& s : surfaces) w.surface(s);
    return w.finish();
}

// A quad in the plane z = depth (file axes) from (x0, y0) to (x1, y1), its points listed
// clockwise as the camera sees them: LightWave's front side faces the camera.
inline Mesh mesh_quad(float x0, float y0, float x1, float y1, float depth = 0.0f) {
    return {{{x0, y0, depth}, {x0, y1, depth}, {x1, y1, depth}, {x1, y0, depth}}, {{0, 1, 2, 3}}};
}

// Both meshes in one: b's polygons renumbered after a's points.
inline Mesh mesh_join(const Mesh& a, const Mesh& b) {
    Mesh m = a;
    uint32_t base = static_cast<uint32_t>(a.points.size());
    m.points.insert(m.points.end(), b.points.begin(), b.points.end());
    for (std::vector<uint32_t> polygon : b.polygons) {
        for (uint32_t& p : polygon) p += base;
        m.polygons.push_back(polygon);
    }
    return m;
}

// A sphere of quads between rings of latitude, triangles at the poles, front sides outwards.
inline Mesh mesh_sphere(float radius, int slices, int stacks) {
    Mesh m;
    const float pi = 3.14159265f;
    m.points.push_back({0, radius, 0});
    for (int i = 1; i < stacks; i++) {
        float polar = pi * static_cast<float>(i) / static_cast<float>(stacks);
        for (int j = 0; j < slices; j++) {
            float around = 2.0f * pi * static_cast<float>(j) / static_cast<float>(slices);
            m.points.push_back({radius * sinf(polar) * cosf(around), radius * cosf(polar),
                                radius * sinf(polar) * sinf(around)});
        }
    }
    m.points.push_back({0, -radius, 0});
    auto ring = [slices](int i, int j) { return static_cast<uint32_t>(1 + (i - 1) * slices + (j % slices)); };
    uint32_t bottom = static_cast<uint32_t>(m.points.size() - 1);
    for (int j = 0; j < slices; j++) {
        m.polygons.push_back({0, ring(1, j + 1), ring(1, j)});
        for (int i = 1; i + 1 < stacks; i++)
            m.polygons.push_back({ring(i, j), ring(i, j + 1), ring(i + 1, j + 1), ring(i + 1, j)});
        m.polygons.push_back({ring(stacks - 1, j + 1), bottom, ring(stacks - 1, j)});
    }
    return m;
}

inline Lwo2Surface surface_named(const char* name, float r, float g, float b, bool smooth = false) {
    Lwo2Surface s;
    s.name = name;
    s.color[0] = r;
    s.color[1] = g;
    s.color[2] = b;
    s.smoothing = smooth ? 1.0f : 0.0f;
    return s;
}

// One flat (unlit) quad of one colour.
inline ObjectSpec flat_quad(float x0, float y0, float x1, float y1, float r, float g, float b) {
    ObjectSpec spec;
    spec.mesh = mesh_quad(x0, y0, x1, y1);
    spec.surfaces = {surface_named("Flat", r, g, b)};
    return spec;
}

// A picture of w x h squares of side cell, alternating two colours, for textures whose placement
// shows in the frame; the bottom-left square has colour a.
inline TgaPicture picture_checker(int w, int h, int cell, const uint8_t a[3], const uint8_t b[3]) {
    TgaPicture p;
    p.width = w * cell;
    p.height = h * cell;
    for (int y = 0; y < p.height; y++) {
        for (int x = 0; x < p.width; x++) {
            const uint8_t* c = ((x / cell + y / cell) % 2 == 0) ? a : b;
            p.rgba.insert(p.rgba.end(), {c[0], c[1], c[2], 255});
        }
    }
    return p;
}

// An image block on channel ("COLR", "REFL") of clip; planar along z over the given centre and
// size when uv_map is empty, else through that UV map.
inline Lwo2ImageBlock image_block(const char* channel, uint32_t clip, const std::string& uv_map = "",
                                  float cx = 0, float cy = 0, float size = 1) {
    Lwo2ImageBlock b;
    b.channel = channel;
    b.clip = clip;
    b.uv_map = uv_map;
    b.projection = uv_map.empty() ? 0 : 5;
    b.axis = 2;
    b.center[0] = cx;
    b.center[1] = cy;
    b.size[0] = b.size[1] = b.size[2] = size;
    return b;
}

struct Placement {
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0}; // heading, pitch, bank in radians
    float scale[3] = {1, 1, 1};
};

inline Placement placed_at(float x, float y, float z, float heading = 0, float pitch = 0, float bank = 0) {
    Placement p;
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    p.rotation[0] = heading;
    p.rotation[1] = pitch;
    p.rotation[2] = bank;
    return p;
}

inline void scene_start(LwsWriter* w) {
    lws_begin(w);
    lws_timing(w, 0, 60, 1, 30);
    lws_grid(w, 1.0f, 5.0f);
    lws_pair(w, "FrameSize", RENDER_TEST_WIDTH, RENDER_TEST_HEIGHT);
    lws_value(w, "ZoomFactor", 3.2f);
    lws_triple(w, "BackdropColor", 0.05f, 0.05f, 0.2f);
    lws_triple(w, "AmbientColor", 1, 1, 1);
    lws_value(w, "AmbientIntensity", 0.25f);
}

inline void scene_place(LwsWriter* w, const char* motion_keyword, const Placement& p) {
    lws_still_motion(w, motion_keyword, p.position, p.rotation, p.scale);
}

inline void scene_object(LwsWriter* w, const std::string& name, const Placement& p) {
    lws_object(w, "Objects/" + name + ".lwo");
    scene_place(w, "ObjectMotion", p);
}

inline void scene_camera(LwsWriter* w, const Placement& p = Placement()) {
    lws_camera(w, "Camera");
    scene_place(w, "CameraMotion", p);
}

// LightType as the file writes it: 0 distant, 1 point, 2 spot.
inline void scene_light(LwsWriter* w, const std::string& name, int file_type, float r, float g, float b,
                        float intensity, const Placement& p) {
    lws_light(w, name);
    scene_place(w, "LightMotion", p);
    lws_triple(w, "LightColor", r, g, b);
    lws_value(w, "LightIntensity", intensity);
    lws_line(w, "LightType " + std::to_string(file_type));
}

class RenderFixture : public ::testing::Test {
  protected:
    TempDir dir;
    LogCapture log;
    ScopedCwd cwd{dir.path()};
    std::vector<Scene*> scenes;

    void SetUp() override {
        block_free_all();
        ASSERT_EQ(texture_init(), 0);
        ASSERT_EQ(gl_offscreen_open(RENDER_TEST_WIDTH, RENDER_TEST_HEIGHT), 0);
        glViewport(0, 0, RENDER_TEST_WIDTH, RENDER_TEST_HEIGHT);
    }
    void TearDown() override {
        for (Scene* scene : scenes) scene_release(scene);
        texture_delete_all();
        block_free_all();
        gl_offscreen_close();
    }

    void write_object(const std::string& name, const ObjectSpec& spec) {
        dir.write("Objects/" + name + ".lwo", object_spec_bytes(spec));
    }
    void write_image(const std::string& file_name, const TgaPicture& picture) {
        dir.write("Images/" + file_name, tga_writer_encode(picture, TgaWriterOptions()));
    }

    // Loads the scene text as the show does (and uploads its textures); null, with the log's
    // lines reported, when it does not load.
    Scene* load(LwsWriter* w) {
        std::string path = dir.write("scene" + std::to_string(scenes.size()) + ".lws", lws_finish(w));
        Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        scenes.push_back(scene);
        int status = scene_load(scene, path.c_str(), nullptr);
        if (status != 0) {
            std::string lines;
            for (const std::string& line : log.lines) lines += line + "\n";
            ADD_FAILURE() << "scene_load gave " << status << ":\n" << lines;
            return nullptr;
        }
        texture_upload_all();
        return scene;
    }

    // One frame as the run driver draws it: the backdrop and depth set-up, the per-frame fields,
    // scene_render.
    static void draw(Scene* scene, float time_fraction = 0.0f, float scroll_offset = 0.0f,
                     int lines_mode = 0) {
        const float* b = scene->backdrop_color;
        glClearColor(b[0], b[1], b[2], 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDepthFunc(GL_LEQUAL);
        glDepthRange(0.0, 1.0);
        glEnable(GL_DEPTH_TEST);
        scene->time_fraction = time_fraction;
        scene->scroll_offset = scroll_offset;
        scene->lines_mode = lines_mode;
        EXPECT_EQ(scene_render(scene), 0);
    }

    // The frame as it stands, bottom row first, 3 bytes a pixel.
    static std::vector<uint8_t> frame() {
        std::vector<uint8_t> rgb(static_cast<size_t>(RENDER_TEST_WIDTH) * RENDER_TEST_HEIGHT * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, RENDER_TEST_WIDTH, RENDER_TEST_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    static const uint8_t* pixel(const std::vector<uint8_t>& rgb, int x, int y) {
        return &rgb[(static_cast<size_t>(y) * RENDER_TEST_WIDTH + static_cast<size_t>(x)) * 3];
    }

    static void expect_golden(const std::string& name, const std::vector<uint8_t>& rgb) {
        GoldenResult result = golden_compare(name, RENDER_TEST_WIDTH, RENDER_TEST_HEIGHT, rgb);
        EXPECT_TRUE(result.same) << result.message;
        if (result.same && !result.message.empty()) std::printf("%s\n", result.message.c_str());
    }

    void expect_no_gl_error() { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }
};
