// Scene rendering offscreen: lights, camera, hierarchy and projection, as golden images where
// pixels show them and as OpenGL state where they do not.
#include "tests/support/render_fixture.h"

#include "object/draw.h"

#include <cstring>

namespace {

// A smooth white sphere of radius 0.6 in front of the camera.
ObjectSpec white_sphere() {
    ObjectSpec spec;
    spec.mesh = mesh_sphere(0.6f, 16, 10);
    spec.surfaces = {surface_named("White", 1, 1, 1, true)};
    return spec;
}

} // namespace

using RenderTest = RenderFixture;

TEST_F(RenderTest, EachLightTypeAndTheAmbientTerm) {
    struct Case {
        const char* golden;
        int file_type; // -1: no light, the ambient term alone
        float color[3];
        float intensity;
        Placement place;
    } cases[] = {
        {"light_ambient", -1, {0, 0, 0}, 0, Placement()},
        {"light_point", 1, {1, 0.8f, 0.5f}, 0.9f, placed_at(-1.5f, 1.5f, 6)},
        {"light_spot", 2, {0.5f, 1, 0.5f}, 0.9f, placed_at(1.5f, -1.5f, -4)},
        {"light_distant", 0, {0.6f, 0.7f, 1}, 0.5f, placed_at(0, 0, 0, 0.5f, 0.4f)},
    };
    write_object("sphere", white_sphere());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        LwsWriter w;
        scene_start(&w);
        lws_triple(&w, "AmbientColor", 0.3f, 0.4f, 1.0f);
        lws_value(&w, "AmbientIntensity", c.file_type < 0 ? 0.5f : 0.1f);
        scene_object(&w, "sphere", placed_at(0, 0, 3));
        if (c.file_type >= 0)
            scene_light(&w, "Light", c.file_type, c.color[0], c.color[1], c.color[2], c.intensity, c.place);
        scene_camera(&w);
        Scene* scene = load(&w);
        ASSERT_NE(scene, nullptr);
        draw(scene);
        expect_golden(c.golden, frame());
        expect_no_gl_error();
    }
}

TEST_F(RenderTest, ASmoothSurfaceKeepsItsColourFromFrameToFrame) {
    // The default material is set again every frame while the surface's colour is still the
    // current one: the surface must not fall back to the default grey on the second frame.
    ObjectSpec red = white_sphere();
    red.surfaces = {surface_named("Red", 1, 0, 0, true)};
    write_object("sphere", red);
    LwsWriter w;
    scene_start(&w);
    lws_value(&w, "AmbientIntensity", 1.0f);
    scene_object(&w, "sphere", placed_at(0, 0, 3));
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    draw(scene);
    std::vector<uint8_t> first = frame();
    EXPECT_EQ(pixel(first, 80, 60)[0], 255);
    EXPECT_EQ(pixel(first, 80, 60)[1], 0);
    for (int i = 0; i < 2; i++) {
        draw(scene);
        EXPECT_EQ(frame(), first) << "frame " << i + 2;
    }
}
