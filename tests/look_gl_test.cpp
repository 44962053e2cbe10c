// The LightWave look offscreen: shading and smoothing, lights and falloff, transparency, as golden
// images of their own, with the figures the pictures stand for checked by number where a golden
// image alone would not say which way a fault went.
#include "tests/support/render_fixture.h"

#include "render/look.h"

#include <algorithm>

namespace {

ObjectSpec sphere_of(const char* surface, float r, float g, float b, bool smooth, int slices = 12, int stacks = 8) {
    ObjectSpec spec;
    spec.mesh = mesh_sphere(0.7f, slices, stacks);
    spec.surfaces = {surface_named(surface, r, g, b, smooth)};
    return spec;
}

// The scene of one object at depth 3 in front of the camera, with dim grey ambient light.
void scene_one_object(LwsWriter* w, const char* object, float ambient = 0.05f) {
    scene_start(w);
    lws_triple(w, "AmbientColor", 1, 1, 1);
    lws_value(w, "AmbientIntensity", ambient);
    scene_object(w, object, placed_at(0, 0, 3));
}

float luminance(const uint8_t* p) {
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
}

} // namespace

using LookTest = LookRenderFixture;

TEST_F(LookTest, AFacetedSphereIsShadedFacetByFacetAndDarkensWithItsLight) {
    write_object("sphere", sphere_of("Clay", 0.9f, 0.6f, 0.3f, false));
    LwsWriter w;
    scene_one_object(&w, "sphere");
    scene_light(&w, "Sun", 0, 1, 1, 1, 1.0f, placed_at(0, 0, 0, 0.5f, 0.4f));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    shade_surfaces(scene);
    draw(scene);
    expect_golden("look_faceted_sphere", frame());
    expect_no_gl_error();
}

TEST_F(LookTest, SingleSidedSurfacesAreCulledAtTheirBacksDoubleSidedOnesAreNot) {
    struct Case {
        const char* name;
        bool facing;     // the quad's front faces the camera
        bool two_sided;
        bool drawn;
    } cases[] = {
        {"front", true, false, true},
        {"back", false, false, false},
        {"back, double-sided", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectSpec spec = flat_quad(-0.5f, -0.5f, 0.5f, 0.5f, 1, 1, 1);
        if (!c.facing)
            for (auto& polygon : spec.mesh.polygons) std::reverse(polygon.begin(), polygon.end());
        spec.surfaces[0].sides = c.two_sided ? 3 : 1;
        write_object("quad", spec);
        LwsWriter w;
        scene_one_object(&w, "quad", 1.0f);
        scene_camera(&w);
        Scene* scene = load(&w);
        ASSERT_NE(scene, nullptr);
        shade_surfaces(scene);
        draw(scene);
        std::vector<uint8_t> rgb = frame();
        EXPECT_EQ(luminance(pixel(rgb, 80, 60)) > 128.0f, c.drawn) << luminance(pixel(rgb, 80, 60));
        render_scene_release(scene);
    }
}
