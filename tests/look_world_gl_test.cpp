// The LightWave look's gradient backdrop and fog offscreen: the gradient's pixels against the
// formula of render/look_world.h, three objects fading into the fog by their distance, and frames
// without the backdrop's and fog's lines keeping their programs (the look's other golden images
// stay as they were).
#include "tests/support/render_fixture.h"

#include "render/look_world.h"

#include <cmath>

namespace {

ObjectSpec ball(float r, float g, float b) {
    ObjectSpec spec;
    spec.mesh = mesh_sphere(0.7f, 16, 10);
    spec.surfaces = {surface_named("Ball", r, g, b, true)};
    return spec;
}

// Three red balls at depths 3, 6 and 12 (file units) in front of a level camera, a gradient
// backdrop, and linear fog from 2 to 14 into grey.
void scene_fogged(LwsWriter* w, int fog_type) {
    scene_start(w);
    lws_line(w, "SolidBackdrop 0");
    lws_triple(w, "ZenithColor", 0.0f, 0.1f, 0.6f);
    lws_triple(w, "SkyColor", 0.7f, 0.85f, 1.0f);
    lws_triple(w, "GroundColor", 0.4f, 0.3f, 0.2f);
    lws_triple(w, "NadirColor", 0.1f, 0.05f, 0.0f);
    lws_value(w, "SkySqueezeAmount", 2.0f);
    lws_value(w, "GroundSqueezeAmount", 2.0f);
    lws_value(w, "FogType", static_cast<float>(fog_type));
    lws_value(w, "FogMinDistance", 2.0f);
    lws_value(w, "FogMaxDistance", 14.0f);
    lws_value(w, "FogMinAmount", 0.0f);
    lws_value(w, "FogMaxAmount", 1.0f);
    lws_triple(w, "FogColor", 0.6f, 0.6f, 0.6f);
    lws_line(w, "BackdropFog 0");
    scene_object(w, "near", placed_at(-0.9f, 0, 3));
    scene_object(w, "middle", placed_at(0.4f, 0, 6));
    scene_object(w, "far", placed_at(3.0f, 0, 12));
    scene_light(w, "Sun", 0, 1, 1, 1, 1.0f, placed_at(0, 0, 0, 0.3f, 0.3f));
    scene_camera(w);
}

float distance_to(const uint8_t* p, const float color[3]) {
    float sum = 0.0f;
    for (int i = 0; i < 3; i++) {
        float d = p[i] / 255.0f - color[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

} // namespace

using LookWorldTest = LookRenderFixture;

TEST_F(LookWorldTest, AGradientBackdropWithFogFadingThreeObjectsByDistance) {
    for (const char* name : {"near", "middle", "far"}) write_object(name, ball(0.9f, 0.1f, 0.1f));
    LwsWriter w;
    scene_fogged(&w, FOG_LINEAR);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    draw(scene);
    std::vector<uint8_t> rgb = frame();
    expect_no_gl_error();
    expect_golden("look_gradient_fog", rgb);
    // The backdrop's pixels are the formula's colour along their direction: the camera at the
    // origin looking along -z (drawing axes) with zoom 3.2.
    const FrameWorld* world = &frame_record->world;
    struct Pixel {
        int x, y;
    } pixels[] = {{2, 118}, {80, 117}, {2, 2}, {158, 30}};
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << ", " << p.y);
        float dir[3] = {((p.x + 0.5f) / 80.0f - 1.0f) * frame_record->camera.half_width,
                        ((p.y + 0.5f) / 60.0f - 1.0f) * frame_record->camera.half_height, -1.0f};
        float want[3];
        look_world_gradient(world, dir, want);
        EXPECT_LT(distance_to(pixel(rgb, p.x, p.y), want), 3.0f / 255.0f);
    }
    // The balls' centres: the farther, the nearer the fog's grey.
    const int columns[3] = {static_cast<int>(std::lround(80.0f + -0.9f / (4.0f / 3.0f / 3.2f * 3.0f) * 80.0f)),
                            static_cast<int>(std::lround(80.0f + 0.4f / (4.0f / 3.0f / 3.2f * 6.0f) * 80.0f)),
                            static_cast<int>(std::lround(80.0f + 3.0f / (4.0f / 3.0f / 3.2f * 12.0f) * 80.0f))};
    float to_fog[3];
    for (int i = 0; i < 3; i++) to_fog[i] = distance_to(pixel(rgb, columns[i], 60), world->fog_color);
    EXPECT_GT(to_fog[0], to_fog[1]);
    EXPECT_GT(to_fog[1], to_fog[2]);
    // The far ball's front at about 11.3 of the fog's 2 to 14: some 0.78 fog, what is left of the
    // red about a fifth of its distance from the grey.
    EXPECT_LT(to_fog[2], 0.25f);
}

TEST_F(LookWorldTest, BackdropFogTakesTheGradientBehind) {
    write_object("near", ball(0.9f, 0.1f, 0.1f));
    write_object("middle", ball(0.9f, 0.1f, 0.1f));
    write_object("far", ball(0.9f, 0.1f, 0.1f));
    LwsWriter w;
    scene_fogged(&w, FOG_LINEAR);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    draw_edited(scene, [](Frame* f) {
        f->world.backdrop_fog = 1;
        f->world.fog_max_distance = f->world.fog_min_distance + 0.001f; // all past it: all fog
    });
    std::vector<uint8_t> rgb = frame();
    // The far ball vanishes into the gradient: its centre is the backdrop's colour there.
    int column = static_cast<int>(std::lround(80.0f + 3.0f / (4.0f / 3.0f / 3.2f * 12.0f) * 80.0f));
    float dir[3] = {((column + 0.5f) / 80.0f - 1.0f) * frame_record->camera.half_width,
                    (60.5f / 60.0f - 1.0f) * frame_record->camera.half_height, -1.0f};
    float want[3];
    look_world_gradient(&frame_record->world, dir, want);
    EXPECT_LT(distance_to(pixel(rgb, column, 60), want), 4.0f / 255.0f);
    expect_no_gl_error();
}
