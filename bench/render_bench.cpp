// Scene rendering against a raw replay of the same draw calls, at 800 x 600 offscreen.
//
// The reference scene has about 20,000 triangles in five objects, all moving on TCB keys: a
// sphere with a planar texture, a grid with a UV-mapped texture, a sphere blended towards a
// morph target, a grid bent by an endomorph and an additive transparent grid, lit by a distant,
// a point and a spot light. It is written as LWO2, TGA and LWS files into a temporary folder and
// loaded with scene_load, as the show loads its scenes.
//
// The raw replay is what the renderer's draw calls cost with nothing worked out per frame: after
// one rendered frame it copies the final arrays (morphed points and normals, UV-map vertices,
// texture coordinates, indices), reads back the projection, the modelview of every object and
// the lights' parameters, and then issues the same glDrawElements calls over those arrays with
// the same textures and state, no envelope evaluated, no matrix built, no morph mixed. Both draw
// the same frame (a fixed time_fraction: the renderer evaluates everything afresh on every call
// anyway), and the set-up checks that the two frames are identical pixel for pixel.
//
// Every frame ends with glFinish, so llvmpipe's rasterisation counts. Frame rates come from
// wall-clock time; the CPU column is the calling thread's time only (llvmpipe rasterises on
// threads of its own).
//
// The CPU time spent outside OpenGL is measured with a null pass: every surface's triangle count
// set to 0, so each glDrawElements draws nothing while the renderer still evaluates every
// envelope, builds every matrix, mixes the morphs and sets every state. The replay's null pass is
// the floor of the state calls; the difference of the two CPU columns is the renderer's own work
// (read the CPU column: on a shared machine the wall time of so short a pass is mostly waiting
// for a core). BM_MorphWork times the morph mixing alone, the largest part of that work.
//
// The LightWave look (render/look.h) draws the same scene in the same context beside the classic
// backend (Mesa's compatibility context offers OpenGL 4.5, so both fit in one): BM_LookRender
// times its frames alone, BM_LookAlternateFrames the classic backend's and the look's in turns,
// with the look's frame rate as a share of the classic one's (it must keep at least 70 %). The
// look draws what the surfaces' shading records hold, lit per fragment by the same three lights.
//
// Run from the Release build: build/bench/render_bench (SDL_VIDEODRIVER=offscreen is set when
// unset). BM_AlternateFrames gives our frame rate as a share of the replay's, measured frame by
// frame in turns, which holds up better on a shared machine than the separate runs.
#include "content/writer/render_content.h"
#include "content/writer/workdir.h"
#include "core/block.h"
#include "image/texture.h"
#include "object/morph.h"
#include "platform/gl_offscreen.h"
#include "render/classic.h"
#include "render/classic_object.h"
#include "render/classic_scene.h"
#include "render/look.h"
#include "render/look_gl.h"
#include "render/render.h"
#include "scene/scene_load.h"
#include "scene/view.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

constexpr int BENCH_WIDTH = 800;
constexpr int BENCH_HEIGHT = 600;
// Any moment of the two seconds: every envelope has a span to interpolate there.
constexpr float BENCH_TIME_FRACTION = 0.37f;

// One glDrawElements of the replay with everything it needs, copied out of a rendered frame.
struct ReplayDraw {
    int pass;      // DrawPass
    int lit;       // a smooth surface: lighting, normals, colour material
    int additive;  // a transparent surface: added to the frame
    int normalize; // GL_NORMALIZE, as the renderer decided for the object
    int cull;
    GLuint texture; // 0: none
    uint8_t color[3];
    int colored; // the surface colour is set (untextured or smooth surfaces)
    float modelview[16];
    std::vector<float> vertices;
    std::vector<float> normals;
    std::vector<float> tex_coords;
    std::vector<int32_t> indices;
};

struct ReplayLight {
    GLenum name;
    float ambient[4], diffuse[4], specular[4], position[4], spot_direction[3];
    float spot_exponent, spot_cutoff, attenuation[3];
};

struct ReplayFrame {
    float projection[16];
    float ambient[4];
    std::vector<ReplayLight> lights;
    std::vector<ReplayDraw> draws;
    std::vector<GLsizei> counts; // per draw: 3 x triangles, or 0 for the null pass
};

struct BenchRecord {
    std::unique_ptr<TempDir> dir;
    Scene* scene;
    Frame* frame;
    ReplayFrame replay;
    int triangles;
    long differing_pixels;
    int look_open; // the LightWave look opened beside the classic backend
    std::vector<std::vector<int32_t>> triangle_counts; // per object, per surface
};

static BenchRecord bench;

// Keys two thirds of a second apart over the scene's two seconds, TCB, at the given values.
static LwsEnvelopeText bench_keys(std::vector<float> values) {
    LwsEnvelopeText e;
    for (size_t i = 0; i < values.size(); i++) {
        LwsKey key;
        key.value = values[i];
        key.time = 2.0f * static_cast<float>(i) / static_cast<float>(values.size() - 1);
        key.shape = 0;
        key.tension = 0.2f;
        e.keys.push_back(key);
    }
    return e;
}

// A motion around p: a small drift in x and y, a turn of heading and a rock in pitch, so that
// every channel is evaluated between keys.
static void bench_motion(LwsWriter* w, const char* keyword, const Placement& p, float turn,
                         float rock = 0.2f) {
    const float* x = p.position;
    std::vector<LwsEnvelopeText> channels = {
        bench_keys({x[0], x[0] + 0.05f, x[0] - 0.05f, x[0]}),
        bench_keys({x[1], x[1] - 0.04f, x[1] + 0.04f, x[1]}),
        bench_keys({x[2], x[2] + 0.1f, x[2]}),
        bench_keys(
            {p.rotation[0], p.rotation[0] + turn / 3, p.rotation[0] + 2 * turn / 3, p.rotation[0] + turn}),
        bench_keys({p.rotation[1], p.rotation[1] + rock, p.rotation[1] - rock, p.rotation[1]}),
        lws_constant(p.rotation[2]),
        lws_constant(1),
        lws_constant(1),
        lws_constant(1),
    };
    lws_motion(w, keyword, channels);
}

static ObjectSpec bench_smooth(const Mesh& mesh, const char* name, float r, float g, float b) {
    ObjectSpec spec;
    spec.mesh = mesh;
    spec.surfaces = {surface_named(name, r, g, b, true)};
    return spec;
}

static void bench_write_objects(const TempDir& dir) {
    const uint8_t orange[3] = {230, 140, 30}, teal[3] = {20, 150, 160};
    const uint8_t white[3] = {240, 240, 240}, navy[3] = {20, 30, 110};
    dir.write("Images/checker.tga",
              tga_writer_encode(picture_checker(8, 8, 32, orange, teal), TgaWriterOptions()));
    dir.write("Images/tiles.tga",
              tga_writer_encode(picture_checker(16, 16, 16, white, navy), TgaWriterOptions()));
    // 64 x 40 sphere: 64 x 38 quads and 2 x 64 pole triangles, 4,992 triangles.
    ObjectSpec globe = bench_smooth(mesh_sphere(0.6f, 64, 40), "Globe", 1, 1, 1);
    globe.surfaces[0].blocks = {image_block("COLR", 1, "", 0, 0, 1.2f)};
    globe.clips = {"Images/checker.tga"};
    // 50 x 50 grids: 5,000 triangles each.
    Mesh grid = mesh_grid(-0.6f, -0.45f, 0.6f, 0.45f, 50, 50);
    ObjectSpec flag = bench_smooth(grid, "Flag", 1, 1, 1);
    flag.surfaces[0].blocks = {image_block("COLR", 1, "uv")};
    flag.clips = {"Images/tiles.tga"};
    flag.uv_maps = {{"uv", {}}};
    for (uint32_t i = 0; i < grid.points.size(); i++) {
        const Lwo2Point& q = grid.points[i];
        flag.uv_maps[0].second.push_back({i, {(q.x + 0.6f) / 1.2f, (q.y + 0.45f) / 0.9f, 0}});
    }
    ObjectSpec blob = bench_smooth(mesh_sphere(0.55f, 64, 40), "Blob", 0.9f, 0.3f, 0.4f);
    ObjectSpec squashed = blob;
    for (Lwo2Point& q : squashed.mesh.points) q = {q.x * 1.3f, q.y * 0.6f, q.z * 1.1f};
    ObjectSpec sheet = bench_smooth(grid, "Sheet", 1, 1, 1);
    sheet.surfaces[0].blocks = {image_block("COLR", 1, "", 0, 0, 0.3f)};
    sheet.clips = {"Images/checker.tga"};
    sheet.morphs = {{"Wave", {}}};
    for (uint32_t i = 0; i < grid.points.size(); i++) {
        const Lwo2Point& q = grid.points[i];
        sheet.morphs[0].second.push_back({i, {0, 0, 0.25f * std::sin(8 * q.x) * std::cos(6 * q.y)}});
    }
    ObjectSpec glow;
    glow.mesh = mesh_grid(-0.5f, -0.3f, 0.5f, 0.3f, 10, 10);
    glow.surfaces = {surface_named("Glow", 0.3f, 0.25f, 0.1f)};
    glow.surfaces[0].transparency = 0.5f;
    auto write = [&dir](const char* name, const ObjectSpec& spec) {
        dir.write(std::string("Objects/") + name + ".lwo", object_spec_bytes(spec));
    };
    write("globe", globe);
    write("flag", flag);
    write("blob", blob);
    write("squashed", squashed);
    write("sheet", sheet);
    write("glow", glow);
}

static std::string bench_scene_text(void) {
    LwsWriter w;
    scene_start(&w, BENCH_WIDTH, BENCH_HEIGHT);
    lws_object(&w, "Objects/globe.lwo");
    bench_motion(&w, "ObjectMotion", placed_at(-0.85f, 0.5f, 4), 6.2832f);
    lws_object(&w, "Objects/flag.lwo");
    bench_motion(&w, "ObjectMotion", placed_at(-0.85f, -0.55f, 4, 0.3f), 0.6f);
    lws_object(&w, "Objects/blob.lwo");
    bench_motion(&w, "ObjectMotion", placed_at(0.85f, 0.5f, 4), 3.1416f);
    lws_line(&w, "MorphTarget 4");
    lws_enveloped(&w, "MorphAmount", bench_keys({0, 0.8f, 0.2f, 1}));
    lws_object(&w, "Objects/squashed.lwo");
    scene_place(&w, "ObjectMotion", placed_at(0.85f, 0.5f, 4));
    lws_object(&w, "Objects/sheet.lwo");
    bench_motion(&w, "ObjectMotion", placed_at(0.85f, -0.55f, 4, -0.3f, 0.4f), 0.6f);
    lws_morph_group(&w, "Default", {{"Wave", bench_keys({0, 1, -1, 0.5f})}});
    lws_object(&w, "Objects/glow.lwo");
    bench_motion(&w, "ObjectMotion", placed_at(0, 0, 3.5f), 1.0f);
    lws_light(&w, "Sun");
    bench_motion(&w, "LightMotion", placed_at(0, 0, 0, 0.5f, 0.4f), 1.0f);
    lws_triple(&w, "LightColor", 1, 0.95f, 0.85f);
    lws_value(&w, "LightIntensity", 0.8f);
    lws_line(&w, "LightType 0");
    scene_light(&w, "Lamp", 1, 0.4f, 0.6f, 1, 0.9f, placed_at(1.5f, 1, 2));
    lws_light(&w, "Spot");
    bench_motion(&w, "LightMotion", placed_at(-1.5f, -0.5f, 1.5f), 0.5f);
    lws_triple(&w, "LightColor", 1, 0.5f, 0.3f);
    lws_enveloped(&w, "LightIntensity", bench_keys({0.5f, 1, 0.7f}));
    lws_line(&w, "LightType 2");
    lws_camera(&w, "Camera");
    bench_motion(&w, "CameraMotion", placed_at(0, 0, -0.3f), 0.05f, 0.02f);
    return lws_finish(&w);
}

// Our frame as the show draws it (render_view: the evaluation, the clear, the depth test,
// scene_render), or the evaluation and scene_render alone, and the wait for the last pixel.
static void bench_render(int clear) {
    SceneView view = {bench.scene, BENCH_TIME_FRACTION, 0.0f, 0, 0, BENCH_WIDTH, BENCH_HEIGHT, 0,
                      VIEW_CAMERA_START, nullptr, {}, 0.0f};
    if (clear) {
        render_view(&view, bench.frame);
    } else {
        scene_evaluate(bench.scene, frame_scene_time(bench.scene, BENCH_TIME_FRACTION), &view, bench.frame);
        scene_render(bench.frame);
    }
    render_finish();
}

// What the look leaves bound that the classic backend's client arrays and culling would trip on.
static void bench_look_leave(void) {
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFrontFace(GL_CCW);
    glDisable(GL_CULL_FACE);
}

// The look's frame: the same evaluation, drawn by the look, and the wait for the last pixel.
static void bench_look_render(void) {
    SceneView view = {bench.scene, BENCH_TIME_FRACTION, 0.0f, 0, 0, BENCH_WIDTH, BENCH_HEIGHT, 0,
                      VIEW_CAMERA_START, nullptr, {}, 0.0f};
    scene_evaluate(bench.scene, frame_scene_time(bench.scene, BENCH_TIME_FRACTION), &view, bench.frame);
    look_backend()->draw_frame(bench.frame);
    glFinish();
    bench_look_leave();
}

// The clear and depth test of scene_view_draw, for the replay.
static void bench_clear(void) {
    const float* b = bench.scene->backdrop_color;
    glClearColor(b[0], b[1], b[2], 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
}

static void bench_copy(std::vector<float>* out, const float* values, size_t count) {
    if (values != nullptr) out->assign(values, values + count);
}

// The draw of one surface as the renderer issued it in the frame just rendered.
static ReplayDraw bench_capture_draw(const FrameObject* drawn, const SurfaceRecord* s, const float* modelview) {
    const ObjectRecord* o = drawn->object;
    ReplayDraw d{};
    d.pass = s->transparent ? DRAW_PASS_BLENDED : DRAW_PASS_OPAQUE;
    d.lit = s->smooth;
    d.additive = s->transparent;
    const float* scale = drawn->transform.scale;
    d.normalize = !(scale[0] == 1.0f && scale[1] == 1.0f && scale[2] == 1.0f && o->morph_count <= 0);
    d.cull = o->cull_back_faces;
    int uv = s->projection == PROJECTION_UV && s->uv_map != nullptr && s->uv_map->vertices != nullptr;
    d.texture = s->textured && s->texture != nullptr ? classic_texture_name(s->texture->picture) : 0;
    d.colored = s->projection == PROJECTION_NONE || s->smooth;
    for (int i = 0; i < 3; i++) d.color[i] = s->color[i];
    for (int i = 0; i < 16; i++) d.modelview[i] = modelview[i];
    size_t points = static_cast<size_t>(uv ? s->uv_map->vertex_count : o->point_count);
    bench_copy(&d.vertices, uv ? s->uv_map->vertices : drawn->points, 3 * points);
    if (d.lit) bench_copy(&d.normals, uv ? s->uv_map->vertex_normals : drawn->normals, 3 * points);
    if (d.texture != 0) bench_copy(&d.tex_coords, uv ? s->uv_map->tex_coords : s->tex_coords, 2 * points);
    d.indices.assign(s->indices, s->indices + 3 * s->triangle_count);
    return d;
}

static void bench_capture_lights(ReplayFrame* r) {
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, r->ambient);
    for (int32_t n = 0; n < bench.frame->light_count; n++) {
        ReplayLight l{};
        l.name = static_cast<GLenum>(GL_LIGHT0 + bench.frame->lights[n].number);
        glGetLightfv(l.name, GL_AMBIENT, l.ambient);
        glGetLightfv(l.name, GL_DIFFUSE, l.diffuse);
        glGetLightfv(l.name, GL_SPECULAR, l.specular);
        glGetLightfv(l.name, GL_POSITION, l.position);
        glGetLightfv(l.name, GL_SPOT_DIRECTION, l.spot_direction);
        glGetLightfv(l.name, GL_SPOT_EXPONENT, &l.spot_exponent);
        glGetLightfv(l.name, GL_SPOT_CUTOFF, &l.spot_cutoff);
        glGetLightfv(l.name, GL_CONSTANT_ATTENUATION, &l.attenuation[0]);
        glGetLightfv(l.name, GL_LINEAR_ATTENUATION, &l.attenuation[1]);
        glGetLightfv(l.name, GL_QUADRATIC_ATTENUATION, &l.attenuation[2]);
        r->lights.push_back(l);
    }
}

// Renders one frame and keeps everything its draw calls used. The scene has no hierarchy, so an
// object's modelview is the camera's view times the object's own placement; the lights were
// placed under the camera's view and read back in eye coordinates, so the replay sets them under
// an identity modelview.
static void bench_capture(void) {
    bench_render(1);
    ReplayFrame* r = &bench.replay;
    glGetFloatv(GL_PROJECTION_MATRIX, r->projection);
    bench_capture_lights(r);
    bench.triangles = 0;
    for (int pass = DRAW_PASS_OPAQUE; pass <= DRAW_PASS_BLENDED; pass++) {
        for (int32_t n = 0; n < bench.frame->object_count; n++) {
            const FrameObject* drawn = &bench.frame->objects[n];
            const ObjectRecord* o = drawn->object;
            float modelview[16];
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            classic_camera_apply(bench.frame);
            object_transform_apply(&drawn->transform, drawn->factor);
            glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
            for (int32_t i = 0; i < o->surface_count; i++) {
                const SurfaceRecord* s = &o->surfaces[i];
                if ((s->transparent ? DRAW_PASS_BLENDED : DRAW_PASS_OPAQUE) != pass) continue;
                r->draws.push_back(bench_capture_draw(drawn, s, modelview));
                r->counts.push_back(3 * s->triangle_count);
                bench.triangles += s->triangle_count;
            }
        }
    }
}

static void bench_replay_lights(const ReplayFrame* r) {
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, r->ambient);
    for (const ReplayLight& l : r->lights) {
        glLightfv(l.name, GL_AMBIENT, l.ambient);
        glLightfv(l.name, GL_DIFFUSE, l.diffuse);
        glLightfv(l.name, GL_SPECULAR, l.specular);
        glLightfv(l.name, GL_POSITION, l.position);
        glLightfv(l.name, GL_SPOT_DIRECTION, l.spot_direction);
        glLightf(l.name, GL_SPOT_EXPONENT, l.spot_exponent);
        glLightf(l.name, GL_SPOT_CUTOFF, l.spot_cutoff);
        glLightf(l.name, GL_CONSTANT_ATTENUATION, l.attenuation[0]);
        glLightf(l.name, GL_LINEAR_ATTENUATION, l.attenuation[1]);
        glLightf(l.name, GL_QUADRATIC_ATTENUATION, l.attenuation[2]);
        glEnable(l.name);
    }
    // The renderer's default material, which colour material then overrides per surface.
    const GLfloat black[4] = {0, 0, 0, 1}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1},
                  ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    glMaterialfv(GL_FRONT, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT, GL_EMISSION, black);
    glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
}

static void bench_enable(GLenum capability, int on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

static void bench_client(GLenum array, int on) {
    if (on)
        glEnableClientState(array);
    else
        glDisableClientState(array);
}

static void bench_replay_state(const ReplayDraw& d) {
    bench_enable(GL_NORMALIZE, d.normalize);
    bench_enable(GL_CULL_FACE, d.cull);
    bench_enable(GL_LIGHTING, d.lit);
    bench_enable(GL_POLYGON_SMOOTH, d.lit);
    bench_client(GL_NORMAL_ARRAY, d.lit);
    bench_enable(GL_BLEND, d.additive);
    if (d.additive) glBlendFunc(GL_ONE, GL_ONE);
    bench_enable(GL_TEXTURE_2D, d.texture != 0);
    bench_client(GL_TEXTURE_COORD_ARRAY, d.texture != 0);
    if (d.texture != 0) {
        glBindTexture(GL_TEXTURE_2D, d.texture);
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, d.lit ? GL_MODULATE : GL_DECAL);
        glTexCoordPointer(2, GL_FLOAT, 0, d.tex_coords.data());
    }
    if (d.colored) {
        if (d.lit) {
            const GLfloat rgba[4] = {d.color[0] / 255.0f, d.color[1] / 255.0f, d.color[2] / 255.0f, 1.0f};
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, rgba);
        }
        bench_enable(GL_COLOR_MATERIAL, d.lit);
        glColor3ub(d.color[0], d.color[1], d.color[2]);
    }
    glVertexPointer(3, GL_FLOAT, 0, d.vertices.data());
    if (d.lit) glNormalPointer(GL_FLOAT, 0, d.normals.data());
}

// The captured frame again: fixed matrices and lights, the same arrays, states and draw calls.
static void bench_replay(int clear) {
    const ReplayFrame* r = &bench.replay;
    if (clear) bench_clear();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(r->projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    bench_replay_lights(r);
    glCullFace(GL_FRONT);
    glDisable(GL_DITHER);
    glEnable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    // The renderer leaves sphere mapping on after its reflection pass; nothing here uses it.
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    for (int pass = DRAW_PASS_OPAQUE; pass <= DRAW_PASS_BLENDED; pass++) {
        glDepthMask(pass == DRAW_PASS_OPAQUE ? GL_TRUE : GL_FALSE);
        glDepthFunc(pass == DRAW_PASS_OPAQUE ? GL_LESS : GL_LEQUAL);
        for (size_t i = 0; i < r->draws.size(); i++) {
            const ReplayDraw& d = r->draws[i];
            if (d.pass != pass) continue;
            bench_replay_state(d);
            glLoadMatrixf(d.modelview);
            glDrawElements(GL_TRIANGLES, r->counts[i], GL_UNSIGNED_INT, d.indices.data());
        }
    }
    glDepthMask(GL_TRUE);
    for (const ReplayLight& l : r->lights) glDisable(l.name);
    glFinish();
}

static std::vector<uint8_t> bench_read_frame(void) {
    std::vector<uint8_t> rgb(static_cast<size_t>(BENCH_WIDTH) * BENCH_HEIGHT * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, BENCH_WIDTH, BENCH_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// Sets every surface's triangle count to 0 (the null pass) or back.
static void bench_set_null_pass(int null_pass) {
    for (size_t i = 0; i < bench.replay.counts.size(); i++)
        bench.replay.counts[i] = null_pass ? 0 : static_cast<GLsizei>(bench.replay.draws[i].indices.size());
    for (int32_t n = 0; n < bench.scene->object_count; n++) {
        ObjectRecord* o = bench.scene->object_table[n];
        for (int32_t i = 0; i < o->surface_count; i++)
            o->surfaces[i].triangle_count = null_pass ? 0 : bench.triangle_counts[n][i];
    }
}

// Pictures become textures of both backends.
static int bench_upload_both(int32_t picture, int32_t width, int32_t height, const uint8_t* pixels) {
    int classic = classic_backend()->texture_create(picture, width, height, pixels);
    if (bench.look_open) look_backend()->texture_create(picture, width, height, pixels);
    return classic;
}

static void bench_open_look(void) {
    bench.look_open = look_backend()->open() == 0;
    if (!bench.look_open) std::fprintf(stderr, "render_bench: the LightWave look cannot draw in this context\n");
    bench_look_leave();
}

// Writes and loads the scene, captures the replay and compares one frame of each.
static int bench_open(void) {
    bench.dir = std::make_unique<TempDir>();
    bench_write_objects(*bench.dir);
    std::string path = bench.dir->write("reference.lws", bench_scene_text());
    ScopedCwd cwd(bench.dir->path());
    if (texture_init() != 0 || gl_offscreen_open(BENCH_WIDTH, BENCH_HEIGHT) != 0 || render_open() != 0) return -1;
    render_viewport(BENCH_WIDTH, BENCH_HEIGHT);
    bench.frame = frame_create();
    if (bench.frame == nullptr) return -1;
    bench.scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    if (bench.scene == nullptr || scene_load(bench.scene, path.c_str(), nullptr) != 0) {
        std::fprintf(stderr, "render_bench: the reference scene %s does not load\n", path.c_str());
        return -1;
    }
    bench_open_look();
    texture_upload_all(bench_upload_both);
    texture_free_pixels();
    for (int32_t n = 0; n < bench.scene->object_count; n++) {
        const ObjectRecord* o = bench.scene->object_table[n];
        bench.triangle_counts.emplace_back();
        for (int32_t i = 0; i < o->surface_count; i++)
            bench.triangle_counts[n].push_back(o->surfaces[i].triangle_count);
    }
    // Warm-up frames, so that state that only settles on the second frame (texture environment,
    // tracked material) is the same on both sides.
    for (int i = 0; i < 3; i++) bench_render(1);
    bench_capture();
    for (int i = 0; i < 3; i++) bench_replay(1);
    std::vector<uint8_t> replayed = bench_read_frame();
    bench_render(1);
    std::vector<uint8_t> ours = bench_read_frame();
    bench.differing_pixels = 0;
    for (size_t i = 0; i < ours.size(); i += 3)
        bench.differing_pixels +=
            ours[i] != replayed[i] || ours[i + 1] != replayed[i + 1] || ours[i + 2] != replayed[i + 2];
    std::printf(
        "Reference scene: %d triangles drawn, %zu draw calls, %d lights, %dx%d; replay differs from our "
        "frame in %ld of %d pixels\n",
        bench.triangles, bench.replay.draws.size(), static_cast<int>(bench.replay.lights.size()), BENCH_WIDTH,
        BENCH_HEIGHT, bench.differing_pixels, BENCH_WIDTH * BENCH_HEIGHT);
    return 0;
}

static void bench_close(void) {
    if (bench.look_open) look_backend()->close();
    if (bench.scene != nullptr) scene_release(bench.scene);
    texture_delete_all();
    frame_destroy(bench.frame);
    render_close();
    block_free_all();
    gl_offscreen_close();
    bench.dir.reset();
}

static void bench_counters(benchmark::State& state) {
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = bench.triangles;
}

static void BM_SceneRender(benchmark::State& state) {
    for (auto _ : state) bench_render(1);
    bench_counters(state);
}
BENCHMARK(BM_SceneRender)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

static void BM_RawReplay(benchmark::State& state) {
    for (auto _ : state) bench_replay(1);
    bench_counters(state);
}
BENCHMARK(BM_RawReplay)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The null passes: no clear, every draw call empty.
static void BM_SceneRenderNullPass(benchmark::State& state) {
    bench_set_null_pass(1);
    for (auto _ : state) bench_render(0);
    bench_set_null_pass(0);
}
BENCHMARK(BM_SceneRenderNullPass)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

static void BM_RawReplayNullPass(benchmark::State& state) {
    bench_set_null_pass(1);
    for (auto _ : state) bench_replay(0);
    bench_set_null_pass(0);
}
BENCHMARK(BM_RawReplayNullPass)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

// The per-frame morph work of the scene on its own: the endomorphed grid rebuilt from its rest
// shape and map, and the sphere blended towards its target, points and normals.
static void BM_MorphWork(benchmark::State& state) {
    std::vector<ObjectRecord*> endomorphed;
    std::vector<std::pair<ObjectRecord*, ObjectRecord*>> blended;
    size_t most = 0;
    for (const SceneItem* item = bench.scene->objects; item != nullptr; item = item->next) {
        if (item->object == nullptr) continue;
        if (item->object->morph_count > 0) endomorphed.push_back(item->object);
        ObjectRecord* target = item->morph_target > 0 ? scene_morph_target(bench.scene, item) : nullptr;
        if (target != nullptr) blended.emplace_back(item->object, target);
        most = std::max(most, static_cast<size_t>(item->object->point_count));
    }
    std::vector<float> points(3 * most), normals(3 * most);
    float weights[OBJECT_MORPH_CAPACITY];
    for (float& w : weights) w = BENCH_TIME_FRACTION;
    for (auto _ : state) {
        for (ObjectRecord* o : endomorphed) object_apply_morphs(o, weights, points.data(), normals.data());
        for (const auto& [o, target] : blended)
            object_morph_blend(o, target, BENCH_TIME_FRACTION, points.data(), normals.data());
    }
    state.SetLabel(std::to_string(endomorphed.size()) + " endomorphed, " + std::to_string(blended.size()) +
                   " blended");
}
BENCHMARK(BM_MorphWork)->Unit(benchmark::kMicrosecond);

// Two ways of drawing the frame in turns, each timed on its own and each going first every other
// time, so that load from elsewhere on the machine and whatever one frame leaves to the next fall
// on both alike. The seconds each side took in all, into seconds.
template <typename First, typename Second>
static void bench_alternate(benchmark::State& state, First first, Second second, double seconds[2]) {
    using Clock = std::chrono::steady_clock;
    seconds[0] = seconds[1] = 0.0;
    int turn = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; k++) {
            int side = (turn + k) % 2;
            Clock::time_point start = Clock::now();
            if (side == 0)
                first();
            else
                second();
            seconds[side] += std::chrono::duration<double>(Clock::now() - start).count();
        }
        turn ^= 1;
    }
}

// Our frame and the replay's in turns. The counters are the two frame rates and ours as a
// percentage of the replay's.
static void BM_AlternateFrames(benchmark::State& state) {
    double seconds[2]; // ours, replay
    bench_alternate(state, [] { bench_render(1); }, [] { bench_replay(1); }, seconds);
    double frames = static_cast<double>(state.iterations());
    state.counters["ours_fps"] = frames / seconds[0];
    state.counters["replay_fps"] = frames / seconds[1];
    state.counters["ours_pct_of_replay"] = 100.0 * seconds[1] / seconds[0];
}
BENCHMARK(BM_AlternateFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);

static void BM_LookRender(benchmark::State& state) {
    if (!bench.look_open) {
        state.SkipWithError("the LightWave look cannot draw here");
        return;
    }
    for (auto _ : state) bench_look_render();
    bench_counters(state);
}
BENCHMARK(BM_LookRender)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The classic backend's frame and the look's in turns (bench_alternate).
static void BM_LookAlternateFrames(benchmark::State& state) {
    if (!bench.look_open) {
        state.SkipWithError("the LightWave look cannot draw here");
        return;
    }
    double seconds[2]; // classic, look
    bench_alternate(state, [] { bench_render(1); }, [] { bench_look_render(); }, seconds);
    double frames = static_cast<double>(state.iterations());
    state.counters["classic_fps"] = frames / seconds[0];
    state.counters["look_fps"] = frames / seconds[1];
    state.counters["look_pct_of_classic"] = 100.0 * seconds[0] / seconds[1];
}
BENCHMARK(BM_LookAlternateFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    int status = bench_open();
    if (status == 0) benchmark::RunSpecifiedBenchmarks();
    bench_close();
    benchmark::Shutdown();
    return status == 0 ? 0 : 1;
}
