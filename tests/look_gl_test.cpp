// The LightWave look offscreen: shading and smoothing, lights and falloff, transparency, as golden
// images of their own, with the figures the pictures stand for checked by number where a golden
// image alone would not say which way a fault went.
#include "tests/support/render_fixture.h"

#include "render/look.h"
#include "render/look_program.h"
#include "render/look_world.h"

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

// The pixel (from the bottom left) a point of the file's axes lands on in the test's frame: the
// camera at the origin looking along +z with zoom 3.2 spans aspect / 3.2 either side at depth 1.
int column_of(float x, float z) {
    return static_cast<int>(std::lround(80.0f + x / (4.0f / 3.0f / 3.2f * z) * 80.0f));
}
int row_of(float y, float z) {
    return static_cast<int>(std::lround(60.0f + y / (z / 3.2f) * 60.0f));
}

// A wall of one white quad at depth 3 filling the frame, and no ambient light.
void scene_wall(LwsWriter* w) {
    scene_start(w);
    lws_value(w, "AmbientIntensity", 0.0f);
    scene_object(w, "wall", placed_at(0, 0, 3));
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
    draw(scene);
    std::vector<uint8_t> full = frame();
    expect_golden("look_faceted_sphere", full);
    expect_no_gl_error();
    // One facet is one colour: neighbouring pixels inside it are the same, a step across its edge.
    EXPECT_EQ(luminance(pixel(full, 60, 75)), luminance(pixel(full, 61, 75)));
    // The distant light's intensity scales what it lights; the ambient part stays.
    const int x = 62, y = 78;
    float ambient_only = 0.0f;
    std::vector<float> lit;
    for (float intensity : {1.0f, 0.5f, 0.25f, 0.0f}) {
        draw_edited(scene, [intensity](Frame* f) { f->lights[0].intensity = intensity; });
        std::vector<uint8_t> rgb = frame();
        lit.push_back(pixel(rgb, x, y)[0]);
    }
    ambient_only = lit[3];
    ASSERT_GT(lit[0] - ambient_only, 100.0f);
    EXPECT_NEAR(lit[1] - ambient_only, (lit[0] - ambient_only) * 0.5f, 1.5f);
    EXPECT_NEAR(lit[2] - ambient_only, (lit[0] - ambient_only) * 0.25f, 1.5f);
}

TEST_F(LookTest, ASmoothShinySphereBesideAFacetedOne) {
    ObjectSpec both;
    Mesh left = mesh_sphere(0.5f, 12, 8);
    Mesh right = mesh_sphere(0.5f, 12, 8);
    for (auto& p : left.points) p.x -= 0.6f;
    for (auto& p : right.points) p.x += 0.6f;
    both.mesh = mesh_join(left, right);
    both.surfaces = {surface_named("Faceted", 0.3f, 0.6f, 0.9f, false), surface_named("Smooth", 0.3f, 0.6f, 0.9f, true)};
    both.polygon_surfaces.assign(left.polygons.size(), 0);
    both.polygon_surfaces.resize(left.polygons.size() + right.polygons.size(), 1);
    write_object("spheres", both);
    LwsWriter w;
    scene_one_object(&w, "spheres");
    scene_light(&w, "Key", 1, 1, 1, 1, 1.0f, placed_at(-1, 1, 0));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    for (const char* name : {"Faceted", "Smooth"}) {
        SurfaceShading* s = shading_of(scene, name);
        ASSERT_NE(s, nullptr);
        s->specular = 0.6f;
        s->glossiness = 0.5f;
    }
    shading_of(scene, "Smooth")->color_highlights = 1.0f;
    draw(scene);
    std::vector<uint8_t> rgb = frame();
    expect_golden("look_smooth_and_faceted", rgb);
    expect_no_gl_error();
    // Colour highlights tint the smooth sphere's highlight by its colour: blue beats red there;
    // the faceted sphere's highlight stays white.
    int hx = 0, hy = 0;
    float best = 0;
    for (int y = 0; y < RENDER_TEST_HEIGHT; y++)
        for (int x = 80; x < RENDER_TEST_WIDTH; x++)
            if (luminance(pixel(rgb, x, y)) > best) best = luminance(pixel(rgb, x, y)), hx = x, hy = y;
    EXPECT_GT(pixel(rgb, hx, hy)[2], pixel(rgb, hx, hy)[0] + 40);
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
        draw(scene);
        std::vector<uint8_t> rgb = frame();
        EXPECT_EQ(luminance(pixel(rgb, 80, 60)) > 128.0f, c.drawn) << luminance(pixel(rgb, 80, 60));
        render_scene_release(scene);
    }
}

TEST_F(LookTest, TwelveLightsAllLightTheScene) {
    // Beyond the classic backend's eight: each of twelve point lights close to the wall, with a
    // linear falloff that ends before the next one, lights its own patch.
    write_object("wall", flat_quad(-2, -2, 2, 2, 1, 1, 1));
    LwsWriter w;
    scene_wall(&w);
    const float colors[3][3] = {{1, 0.3f, 0.3f}, {0.3f, 1, 0.3f}, {0.4f, 0.5f, 1}};
    std::vector<std::pair<float, float>> places;
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 4; column++) {
            float x = -0.9f + 0.6f * static_cast<float>(column);
            float y = -0.6f + 0.6f * static_cast<float>(row);
            places.push_back({x, y});
            const float* c = colors[(row + column) % 3];
            scene_light(&w, "Lamp", 1, c[0], c[1], c[2], 1.0f, placed_at(x, y, 2.8f));
        }
    }
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    draw_edited(scene, [](Frame* f) {
        for (int32_t n = 0; n < f->light_count; n++) {
            f->lights[n].falloff_type = FALLOFF_LINEAR;
            f->lights[n].range = 0.8f; // the scene's unit scale 2: 0.4 from the wall, 1.2 apart
        }
    });
    std::vector<uint8_t> rgb = frame();
    expect_golden("look_twelve_lights", rgb);
    expect_no_gl_error();
    for (size_t i = 0; i < places.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_GT(luminance(pixel(rgb, column_of(places[i].first, 3), row_of(places[i].second, 3))), 40.0f);
    }
    EXPECT_EQ(luminance(pixel(rgb, column_of(-0.6f, 3), row_of(-0.3f, 3))), 0.0f); // between four lamps
}

TEST_F(LookTest, FalloffKindsDimAPointLightByItsDistance) {
    // A white point light 1 unit before the wall's middle, 2 in the frame at the scene's unit
    // scale 2 (the frame's ranges are scaled alike): the middle is lit by the falloff's value at
    // distance 2, facing the light squarely (Lambert 1).
    struct Case {
        const char* name;
        int32_t falloff;
        float range;
        float expected; // 0..1 of white
    } cases[] = {
        {"none", FALLOFF_NONE, 2.0f, 0.6f},
        {"linear", FALLOFF_LINEAR, 8.0f, 0.6f * 0.75f},
        {"linear, beyond its range", FALLOFF_LINEAR, 1.6f, 0.0f},
        {"inverse", FALLOFF_INVERSE, 1.0f, 0.6f * 0.5f},
        {"inverse squared", FALLOFF_INVERSE_SQUARED, 1.0f, 0.6f * 0.25f},
    };
    write_object("wall", flat_quad(-2, -2, 2, 2, 1, 1, 1));
    LwsWriter w;
    scene_wall(&w);
    scene_light(&w, "Lamp", 1, 1, 1, 1, 0.6f, placed_at(0, 0, 2));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw_edited(scene, [&c](Frame* f) {
            f->lights[0].falloff_type = c.falloff;
            f->lights[0].range = c.range;
        });
        std::vector<uint8_t> rgb = frame();
        EXPECT_NEAR(pixel(rgb, 80, 60)[1], c.expected * 255.0f, 1.5f);
    }
}

TEST_F(LookTest, ASpotLightsItsConeWithASoftEdgeAndADistantLightShinesAlongItsDirection) {
    write_object("wall", flat_quad(-2, -2, 2, 2, 1, 1, 1));
    LwsWriter w;
    scene_wall(&w);
    scene_light(&w, "Spot", 2, 1, 0.9f, 0.6f, 1.0f, placed_at(-0.3f, 0, 0));
    scene_light(&w, "Sun", 0, 0.2f, 0.3f, 1.0f, 0.3f, placed_at(0, 0, 0, 0, 0.3f));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    // A 12-degree cone (at depth 3: a radius of 0.64) whose outer 6 degrees fade.
    const float cone = 12.0f * 3.14159265f / 180.0f;
    const float edge = 6.0f * 3.14159265f / 180.0f;
    draw_edited(scene, [&](Frame* f) {
        f->lights[0].cone_angle = cone;
        f->lights[0].edge_angle = edge;
    });
    std::vector<uint8_t> rgb = frame();
    expect_golden("look_spot_and_distant", rgb);
    expect_no_gl_error();
    float centre = pixel(rgb, column_of(-0.3f, 3), 60)[0];
    float soft = pixel(rgb, column_of(-0.3f + 3.0f * std::tan(cone - edge * 0.5f), 3), 60)[0];
    float outside = pixel(rgb, column_of(-0.3f + 3.0f * std::tan(cone + 0.02f), 3), 60)[0];
    EXPECT_GT(centre, 200.0f);
    EXPECT_GT(soft, outside + 30.0f);
    EXPECT_LT(soft, centre - 30.0f);
    // Outside the cone only the dim blue distant light is left, tilted down onto the wall.
    const uint8_t* sun = pixel(rgb, column_of(0.9f, 3), 60);
    EXPECT_GT(sun[2], sun[0]);
    EXPECT_GT(sun[2], 40);
}

TEST_F(LookTest, TransparentSurfacesBlendByTheirAmountOverWhatIsBehind) {
    // Unlit surfaces (luminosity 1, diffuse 0) so that the blend is the colours' own: a blue quad
    // before a red one, listed first so that drawing order alone would hide the red behind it.
    ObjectSpec front = flat_quad(-1.0f, -0.5f, 0.2f, 0.5f, 0, 0, 1);
    front.surfaces[0].name = "Glass";
    write_object("front", front);
    ObjectSpec back = flat_quad(-0.4f, -0.7f, 1.0f, 0.7f, 1, 0, 0);
    back.surfaces[0].name = "Paint";
    write_object("back", back);
    struct Case {
        const char* name;
        float transparency;
        float opacity; // the object's dissolve, 1 - opacity
    } cases[] = {
        {"opaque", 0.0f, 1.0f},
        {"a quarter", 0.25f, 1.0f},
        {"half", 0.5f, 1.0f},
        {"clear", 1.0f, 1.0f},
        {"half, dissolved by half", 0.5f, 0.5f},
    };
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "front", placed_at(0, 0, 2.5f));
    scene_object(&w, "back", placed_at(0, 0, 3));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    for (const char* name : {"Glass", "Paint"}) {
        shading_of(scene, name)->luminosity = 1.0f;
        shading_of(scene, name)->diffuse = 0.0f;
    }
    const int x = column_of(-0.1f, 2.5f), y = 60; // where the two overlap
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shading_of(scene, "Glass")->transparency = c.transparency;
        draw_edited(scene, [&c](Frame* f) { f->objects[0].opacity = c.opacity; });
        std::vector<uint8_t> rgb = frame();
        if (c.transparency == 0.5f && c.opacity == 1.0f) expect_golden("look_transparency", rgb);
        float covers = (1.0f - c.transparency) * c.opacity;
        EXPECT_NEAR(pixel(rgb, x, y)[2], 255.0f * covers, 1.5f);
        EXPECT_NEAR(pixel(rgb, x, y)[0], 255.0f * (1.0f - covers), 1.5f);
    }
    expect_no_gl_error();
}

TEST_F(LookTest, EachBaseChannelShadesTheWallAsLightWaveDoes) {
    // A wall facing a distant light that shines straight along the view: Lambert 1 everywhere,
    // and at the middle the highlight's reflected ray meets the eye (cosine 1).
    struct Case {
        const char* name;
        void (*shade)(SurfaceShading* s);
        float expected[3]; // the middle pixel, 0..255
    } cases[] = {
        {"diffuse by amount", [](SurfaceShading* s) { s->diffuse = 0.5f; }, {127.5f, 63.75f, 25.5f}},
        {"luminosity lights an unlit surface",
         [](SurfaceShading* s) {
             s->diffuse = 0;
             s->luminosity = 1;
         },
         {255, 127.5f, 51}},
        {"a white highlight on top of the diffuse colour",
         [](SurfaceShading* s) {
             s->diffuse = 0.2f;
             s->specular = 0.5f;
         },
         {51 + 127.5f, 25.5f + 127.5f, 10.2f + 127.5f}},
        {"colour highlights tint the highlight by the colour",
         [](SurfaceShading* s) {
             s->diffuse = 0;
             s->specular = 1;
             s->color_highlights = 1;
         },
         {255, 127.5f, 51}},
        {"a full reflection shows the backdrop",
         [](SurfaceShading* s) { s->reflection = 1; },
         {0.1f * 255, 0.1f * 255, 0.3f * 255}},
        {"translucency gives no light from the front", [](SurfaceShading* s) { s->translucency = 1; },
         {255, 127.5f, 51}},
    };
    ObjectSpec wall = flat_quad(-2, -2, 2, 2, 1, 0.5f, 0.2f);
    wall.surfaces[0].name = "Wall";
    write_object("wall", wall);
    LwsWriter w;
    scene_wall(&w);
    lws_triple(&w, "BackdropColor", 0.1f, 0.1f, 0.3f);
    scene_light(&w, "Sun", 0, 1, 1, 1, 1.0f, placed_at(0, 0, 0));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    SurfaceShading plain = *shading_of(scene, "Wall");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *shading_of(scene, "Wall") = plain;
        c.shade(shading_of(scene, "Wall"));
        draw(scene);
        std::vector<uint8_t> rgb = frame();
        for (int k = 0; k < 3; k++) EXPECT_NEAR(pixel(rgb, 80, 60)[k], std::fmin(c.expected[k], 255.0f), 1.5f) << k;
        expect_no_gl_error();
    }
}

TEST_F(LookTest, TranslucencyLetsALightBehindTheWallThrough) {
    write_object("wall", flat_quad(-2, -2, 2, 2, 1, 1, 1));
    LwsWriter w;
    scene_wall(&w);
    scene_light(&w, "Behind", 1, 1, 1, 1, 1.0f, placed_at(0, 0, 4));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    for (float translucency : {0.0f, 0.5f}) {
        SCOPED_TRACE(translucency);
        scene->object_table[0]->surfaces[0].shading.translucency = translucency;
        draw(scene);
        EXPECT_NEAR(pixel(frame(), 80, 60)[0], 255.0f * translucency, 1.5f);
    }
}

TEST_F(LookTest, AColourFilterTintsWhatShowsThroughBySurfaceColour) {
    ObjectSpec glass = flat_quad(-0.5f, -0.5f, 0.5f, 0.5f, 1, 0, 0);
    glass.surfaces[0].name = "Glass";
    write_object("glass", glass);
    write_object("wall", flat_quad(-2, -2, 2, 2, 1, 1, 1));
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "glass", placed_at(0, 0, 2.5f));
    scene_object(&w, "wall", placed_at(0, 0, 3));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    for (int32_t n = 0; n < scene->object_count; n++) {
        SurfaceShading* s = &scene->object_table[n]->surfaces[0].shading;
        s->diffuse = 0;
        s->luminosity = 1;
    }
    SurfaceShading* s = shading_of(scene, "Glass");
    s->transparency = 0.5f;
    for (float filter : {0.0f, 1.0f}) {
        SCOPED_TRACE(filter);
        s->color_filter = filter;
        draw(scene);
        std::vector<uint8_t> rgb = frame();
        const uint8_t* middle = pixel(rgb, 80, 60);
        // Red glass covering half: half its red, and half the white wall tinted by the filter.
        EXPECT_NEAR(middle[0], 255.0f, 1.5f);
        EXPECT_NEAR(middle[1], 127.5f * (1.0f - filter), 1.5f);
    }
}

TEST_F(LookTest, OutlinesDrawThePolygonsEdgesNotTheirTriangles) {
    write_object("quad", flat_quad(-0.5f, -0.5f, 0.5f, 0.5f, 1, 1, 1));
    LwsWriter w;
    scene_one_object(&w, "quad", 1.0f);
    lws_triple(&w, "BackdropColor", 0, 0, 0);
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    draw(scene, 0.0f, 0.0f, 1);
    std::vector<uint8_t> rgb = frame();
    expect_no_gl_error();
    int left = column_of(-0.5f, 3), right = column_of(0.5f, 3);
    int bottom = row_of(-0.5f, 3), top = row_of(0.5f, 3);
    auto lit_near = [&](int x, int y) {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (pixel(rgb, x + dx, y + dy)[0] > 128) return true;
        return false;
    };
    EXPECT_TRUE(lit_near(left, 60));
    EXPECT_TRUE(lit_near(right, 60));
    EXPECT_TRUE(lit_near(80, top));
    EXPECT_TRUE(lit_near(80, bottom));
    // The quad's middle lies on the cut between its two triangles: no line there.
    EXPECT_FALSE(lit_near(80, 60));
    EXPECT_FALSE(lit_near((left + 80) / 2, (bottom + 60) / 2));
}

// The file's x (or y) at depth 3 whose projection is the middle of pixel column (or row) c: the
// frame's 160 x 120 pixels span 2.5 x 1.875 there, 64 pixels a unit, its middle at (80, 60).
float across(int c, int middle) {
    return (static_cast<float>(c - middle) + 0.5f) / 64.0f;
}

// A field of dots (one-point polygons) on a luminous surface and lines (two-point polygons) on a
// lit one, each one pixel wide where its points project, whichever way a line runs (lines and
// dots have no back to cull) and in the outline mode too; lit as if facing the eye.
TEST_F(LookTest, OnePointPolygonsAreDotsAndTwoPointPolygonsLines) {
    ObjectSpec spec;
    std::vector<std::pair<int, int>> dots;
    for (int row = 0; row < 4; row++)
        for (int column = 0; column < 7; column++)
            dots.push_back({12 + 22 * column + (row % 2) * 9, 70 + 13 * row});
    for (const auto& d : dots) {
        spec.mesh.polygons.push_back({static_cast<uint32_t>(spec.mesh.points.size())});
        spec.mesh.points.push_back({across(d.first, 80), across(d.second, 60), 0});
    }
    // Lines between pixel middles (x0, y0) to (x1, y1): across, upwards, a diagonal, listed
    // either way round.
    const int lines[3][4] = {{20, 40, 140, 40}, {150, 10, 150, 50}, {110, 32, 30, 8}};
    for (const auto& l : lines) {
        auto first = static_cast<uint32_t>(spec.mesh.points.size());
        spec.mesh.points.push_back({across(l[0], 80), across(l[1], 60), 0});
        spec.mesh.points.push_back({across(l[2], 80), across(l[3], 60), 0});
        spec.mesh.polygons.push_back({first, first + 1});
    }
    spec.surfaces = {surface_named("Stars", 0.85f, 0.9f, 1.0f), surface_named("Wires", 1.0f, 0.6f, 0.2f)};
    spec.polygon_surfaces.assign(dots.size(), 0);
    spec.polygon_surfaces.resize(dots.size() + 3, 1);
    write_object("sky", spec);
    LwsWriter w;
    scene_start(&w);
    lws_value(&w, "AmbientIntensity", 0.0f);
    lws_triple(&w, "BackdropColor", 0.02f, 0.02f, 0.08f);
    scene_object(&w, "sky", placed_at(0, 0, 3));
    scene_light(&w, "Sun", 0, 1, 1, 1, 1.0f, placed_at(0, 0, 0)); // along the view
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    SurfaceShading* stars = shading_of(scene, "Stars");
    stars->diffuse = 0.0f;
    stars->luminosity = 1.0f;
    for (int lines_mode : {0, 1}) {
        SCOPED_TRACE(lines_mode);
        draw(scene, 0.0f, 0.0f, lines_mode);
        std::vector<uint8_t> rgb = frame();
        expect_no_gl_error();
        if (lines_mode == 0) expect_golden("look_points_and_lines", rgb);
        auto lit = [&](int x, int y) { return luminance(pixel(rgb, x, y)) > 60.0f; };
        for (const auto& d : dots) {
            SCOPED_TRACE(testing::Message() << "dot at " << d.first << ", " << d.second);
            EXPECT_NEAR(pixel(rgb, d.first, d.second)[2], 255.0f, 1.5f); // luminous: its colour
            int around = 0;
            for (int dy = -2; dy <= 2; dy++)
                for (int dx = -2; dx <= 2; dx++) around += lit(d.first + dx, d.second + dy);
            EXPECT_EQ(around, 1); // one pixel
        }
        // The line across: every pixel between its ends on its row, none above or below. Lit
        // facing the eye (Lambert: the cosine between the eye's ray and the light along the
        // view), unlit in the outline mode: its colour.
        for (int x = 22; x < 138; x++) {
            SCOPED_TRACE(x);
            float eye_ray = std::hypot(std::hypot(across(x, 80), across(40, 60)), 3.0f);
            float lambert = lines_mode ? 1.0f : 3.0f / eye_ray;
            EXPECT_NEAR(pixel(rgb, x, 40)[0], 255.0f * lambert, 1.5f);
            EXPECT_NEAR(pixel(rgb, x, 40)[1], 0.6f * 255.0f * lambert, 1.5f);
            EXPECT_FALSE(lit(x, 39) || lit(x, 41));
        }
        for (int y = 12; y < 48; y++) EXPECT_TRUE(lit(150, y) && !lit(149, y) && !lit(151, y)) << y;
        // The diagonal: one pixel of each column between its ends, near its row.
        for (int x = 32; x < 108; x++) {
            float y = 8.0f + (32.0f - 8.0f) * static_cast<float>(x - 30) / 80.0f;
            int count = 0;
            for (int dy = -3; dy <= 3; dy++) count += lit(x, static_cast<int>(std::lround(y)) + dy);
            EXPECT_EQ(count, 1) << x;
        }
    }
}

TEST_F(LookTest, AMorphedShapeMovesTheMeshFrameByFrame) {
    // The quad's endomorph moves it 0.6 to the right, fully at the end of the scene.
    ObjectSpec quad = flat_quad(-0.8f, -0.3f, -0.2f, 0.3f, 1, 1, 1);
    quad.morphs = {{"Slide", {}}};
    for (uint32_t i = 0; i < quad.mesh.points.size(); i++) quad.morphs[0].second.push_back({i, {1.2f, 0, 0}});
    write_object("quad", quad);
    LwsWriter w;
    scene_one_object(&w, "quad", 1.0f);
    LwsEnvelopeText ramp;
    LwsKey start, end;
    end.time = 2.0f;
    end.value = 1.0f;
    ramp.keys = {start, end};
    lws_morph_group(&w, "Default", {{"Slide", ramp}});
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    const int rest = column_of(-0.5f, 3), moved = column_of(0.7f, 3);
    for (float fraction : {0.0f, 1.0f, 0.0f}) {
        SCOPED_TRACE(fraction);
        draw(scene, fraction);
        std::vector<uint8_t> rgb = frame();
        EXPECT_EQ(pixel(rgb, rest, 60)[0] > 128, fraction == 0.0f);
        EXPECT_EQ(pixel(rgb, moved, 60)[0] > 128, fraction == 1.0f);
    }
}

TEST_F(LookTest, AReflectionImageIsTheSurroundingsAReflectiveSurfaceShows) {
    write_image("sky.tga", tga_picture_filled(8, 8, 40, 200, 90, 255));
    ObjectSpec wall = flat_quad(-2, -2, 2, 2, 1, 1, 1);
    wall.clips = {"Images/sky.tga"};
    wall.surfaces[0].blocks.push_back(image_block("REFL", 1));
    write_object("wall", wall);
    LwsWriter w;
    scene_wall(&w);
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    // The classic record keeps a surface's only image as its first, whatever its channel.
    SurfaceRecord* surface = &scene->object_table[0]->surfaces[0];
    ASSERT_NE(surface->texture, nullptr);
    surface->shading.reflection_texture = surface->texture;
    // The environment alone: the block's own layer on the reflection channel would scale the
    // amount by the picture's luminance.
    surface->shading.layer_count = 0;
    surface->shading.reflection = 0.5f;
    surface->shading.luminosity = 1.0f;
    surface->shading.diffuse = 0.0f;
    draw(scene);
    std::vector<uint8_t> rgb = frame();
    const uint8_t* middle = pixel(rgb, 80, 60);
    // Half the white surface, half the picture.
    EXPECT_NEAR(middle[0], 0.5f * (255 + 40), 1.5f);
    EXPECT_NEAR(middle[1], 0.5f * (255 + 200), 1.5f);
    EXPECT_NEAR(middle[2], 0.5f * (255 + 90), 1.5f);
    expect_no_gl_error();
}

TEST(LookShaderTest, EveryVariantBuildsAsGlsl330CoreAndAsGlslEs300) {
    struct Case {
        const char* name;
        int profile;
        int es;
    } cases[] = {{"OpenGL 3.3 core", GL_OFFSCREEN_CORE, 0}, {"OpenGL ES 3.0", GL_OFFSCREEN_ES, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        ASSERT_EQ(gl_offscreen_open_profile(16, 16, c.profile), 0);
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(strncmp(version, "OpenGL ES", 9) == 0, c.es == 1) << version;
        // No flag, each flag alone and all of them: every piece of code the variants hold, and
        // their meeting, at a cost that does not grow with the number of combinations.
        std::vector<int32_t> variants = {0, LOOK_VARIANT_COUNT - 1};
        for (int32_t flag = 1; flag < LOOK_VARIANT_COUNT; flag <<= 1) variants.push_back(flag);
        // Fog, in the bit above the others, alone and with all of them.
        variants.push_back(LOOK_VARIANT_FOG);
        variants.push_back((LOOK_VARIANT_COUNT - 1) | LOOK_VARIANT_FOG);
        for (int32_t variant : variants) {
            SCOPED_TRACE(variant);
            LookProgram program;
            EXPECT_EQ(look_program_create(&program, c.es, variant), 0);
            look_program_release(&program);
        }
        // The gradient backdrop's own program (a failure is said in the log).
        look_world_open(c.es);
        look_world_close();
        for (const std::string& line : log.lines) ADD_FAILURE() << line;
        gl_offscreen_close();
    }
}

TEST_F(LookTest, LinearAndAreaLightsShineAsPointLightsAtTheirCentreSaidOncePerScene) {
    // LightType 1 point, 3 linear, 4 area, each a scene of its own drawn twice.
    write_object("wall", flat_quad(-2, -2, 2, 2, 1, 1, 1));
    std::vector<uint8_t> point;
    for (int file_type : {1, 3, 4}) {
        SCOPED_TRACE(file_type);
        LwsWriter w;
        scene_wall(&w);
        scene_light(&w, "Lamp", file_type, 1, 1, 1, 0.7f, placed_at(0.3f, 0, 2));
        scene_camera(&w);
        Scene* scene = load(&w);
        ASSERT_NE(scene, nullptr);
        draw(scene);
        draw(scene);
        if (file_type == 1) point = frame();
        EXPECT_TRUE(frame() == point);
    }
    int said = 0;
    for (const std::string& line : log.lines) said += line.find("drawn as point lights at their centre") != std::string::npos;
    EXPECT_EQ(said, 2);
}

TEST_F(LookTest, TransparentSurfacesAreBlendedFarthestFirst) {
    // Two half-transparent unlit quads over a black backdrop, the nearer listed first: drawn
    // back to front the nearer blue keeps half its own colour and passes on a quarter of the red.
    ObjectSpec near_quad = flat_quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, 0, 1);
    near_quad.surfaces[0].name = "Blue";
    write_object("near", near_quad);
    ObjectSpec far_quad = flat_quad(-0.5f, -0.5f, 0.5f, 0.5f, 1, 0, 0);
    far_quad.surfaces[0].name = "Red";
    write_object("far", far_quad);
    LwsWriter w;
    scene_start(&w);
    lws_triple(&w, "BackdropColor", 0, 0, 0);
    scene_object(&w, "near", placed_at(0, 0, 2.5f));
    scene_object(&w, "far", placed_at(0, 0, 3));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    for (const char* name : {"Blue", "Red"}) {
        SurfaceShading* s = shading_of(scene, name);
        s->diffuse = 0;
        s->luminosity = 1;
        s->transparency = 0.5f;
    }
    draw(scene);
    std::vector<uint8_t> rgb = frame();
    EXPECT_NEAR(pixel(rgb, 80, 60)[2], 127.5f, 1.5f);
    EXPECT_NEAR(pixel(rgb, 80, 60)[0], 63.75f, 1.5f);
}

TEST_F(LookTest, ManyLightSetUpsNeverLeaveASurfaceUndrawn) {
    // Programs are built for the shape of a frame's lights (how many of each kind, falloff): a
    // show of many set-ups times its surfaces' variants asks for more programs than the cache
    // holds. Nine lights 1 before the wall's middle, 0 to 3 distant, plain and falloff ones, on
    // five variants of the wall's surface: 316 needs; every frame must still show the wall, and
    // the last one as the first did.
    write_object("wall", flat_quad(-2, -2, 2, 2, 1, 1, 1));
    LwsWriter w;
    scene_wall(&w);
    for (int n = 0; n < 9; n++) scene_light(&w, "Lamp" + std::to_string(n), 1, 1, 1, 1, 0.2f, placed_at(0, 0, 2));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    SurfaceShading* shading = &scene->object_table[0]->surfaces[0].shading;
    auto set_up = [&](int variant, int distant, int plain, int other) -> int {
        shading->specular = (variant & 1) ? 0.5f : 0.0f;
        shading->translucency = (variant & 2) ? 0.5f : 0.0f;
        shading->reflection = (variant & 4) ? 0.5f : 0.0f;
        draw_edited(scene, [=](Frame* f) {
            f->light_count = distant + plain + other;
            for (int32_t n = 0; n < f->light_count; n++) {
                f->lights[n].type = n < distant ? LIGHT_DISTANT : LIGHT_POINT;
                f->lights[n].falloff_type = n < distant + plain ? FALLOFF_NONE : FALLOFF_LINEAR;
                f->lights[n].range = 100.0f;
            }
        });
        return pixel(frame(), 80, 60)[0];
    };
    // The backdrop's red is 13; one light of 0.2 lights the wall to 51, half of it where half
    // is reflection.
    const int first = set_up(0, 1, 1, 1);
    ASSERT_GT(first, 100);
    for (int variant = 0; variant < 5; variant++)
        for (int shape = 1; shape < 64; shape++) {
            SCOPED_TRACE(variant * 64 + shape);
            ASSERT_GT(set_up(variant, shape & 3, (shape >> 2) & 3, shape >> 4), 25);
        }
    EXPECT_NEAR(set_up(0, 1, 1, 1), first, 1);
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("not drawn"), std::string::npos) << line;
}

TEST_F(LookTest, AnEnvelopeOnTheLuminosityLightsTheSurfaceByTheFramesTime) {
    // A white wall that only its luminosity lights, animated from 0 at 0 s to 1 at 1 s (LINE),
    // written as LightWave writes it: the envelope's index after LUMI's value.
    Lwo2Writer o;
    std::vector<Lwo2Point> corners = {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}};
    o.tags({"Glow"}).layer().points(corners).bbox(corners).polygons({{0, 1, 2, 3}}).polygon_tags({0});
    o.begin_chunk("ENVL").vx(1).begin_sub("PRE ").u2(1).end_sub();
    o.begin_sub("KEY ").f4(0).f4(0).end_sub().begin_sub("KEY ").f4(1).f4(1).end_sub();
    o.begin_sub("SPAN").id4("LINE").end_sub().begin_sub("POST").u2(1).end_sub().end_chunk();
    o.begin_chunk("SURF").s0("Glow").s0("");
    o.begin_sub("COLR").f4(1).f4(1).f4(1).vx(0).end_sub().begin_sub("DIFF").f4(0).vx(0).end_sub();
    o.begin_sub("LUMI").f4(0.3f).vx(1).end_sub().begin_sub("SIDE").u2(3).end_sub().end_chunk();
    dir.write("Objects/wall.lwo", o.finish());
    LwsWriter w;
    scene_wall(&w);
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    struct Case {
        float time;
        float expected; // the middle pixel's red, 0..255
    } cases[] = {{0.0f, 0.0f}, {0.5f, 127.5f}, {1.0f, 255.0f}, {3.0f, 255.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        draw_edited(scene, [&c](Frame* f) { f->time = c.time; });
        std::vector<uint8_t> rgb = frame();
        EXPECT_NEAR(pixel(rgb, 80, 60)[0], c.expected, 1.5f);
        expect_no_gl_error();
    }
    // The record keeps the file's value: the envelope's is the frame's alone.
    EXPECT_FLOAT_EQ(shading_of(scene, "Glow")->luminosity, 0.3f);
}

TEST_F(LookTest, VertexPaintIsLaidOverTheSurfaceColourByItsAlphaAndTheIntensity) {
    // A grey wall that only its luminosity lights, every corner painted alike, so the middle
    // pixel is the blend: LightWave lays a vertex colour over the surface colour by its alpha
    // (an RGB map's is 1) times the VCOL intensity; a point without a value keeps the surface
    // colour, and the alpha never makes the surface see-through.
    struct Case {
        const char* name;
        const char* map_type;  // the VMAP's
        const char* vcol_type; // what VCOL says, which LightWave does not keep to the map's
        std::vector<float> paint; // per corner; empty: a map that lists no point
        float intensity;
        bool animated;            // the intensity's envelope: 0 at 0 s to 1 at 1 s, drawn at 0.5 s
        const char* vcol_map;     // the map VCOL names
        float expected[3];        // the middle pixel, 0..255
    } cases[] = {
        {"alpha 0 keeps the surface colour", "RGBA", "RGBA", {1, 0, 0, 0}, 1, false, "paint", {127.5f, 127.5f, 127.5f}},
        {"alpha 1 is the map's colour", "RGBA", "RGBA", {1, 0, 0, 1}, 1, false, "paint", {255, 0, 0}},
        {"half alpha is half way", "RGBA", "RGBA", {1, 0, 0, 0.5f}, 1, false, "paint", {191.25f, 63.75f, 63.75f}},
        {"an RGB map at half intensity", "RGB ", "RGB ", {0, 0, 1}, 0.5f, false, "paint", {63.75f, 63.75f, 191.25f}},
        {"VCOL typed RGB names an RGBA map", "RGBA", "RGB ", {0, 1, 0, 1}, 1, false, "paint", {0, 255, 0}},
        {"a map that lists no point", "RGB ", "RGB ", {}, 1, false, "paint", {127.5f, 127.5f, 127.5f}},
        {"a map the object does not have", "RGB ", "RGB ", {1, 0, 0}, 1, false, "other", {127.5f, 127.5f, 127.5f}},
        {"an envelope on the intensity", "RGB ", "RGB ", {1, 0, 0}, 0, true, "paint", {191.25f, 63.75f, 63.75f}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t dimension = std::string(c.map_type) == "RGBA" ? 4 : 3;
        Lwo2Writer o;
        std::vector<Lwo2Point> corners = {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}};
        o.tags({"Paint"}).layer().points(corners).bbox(corners);
        o.begin_chunk("VMAP").id4(c.map_type).u2(dimension).s0("paint");
        for (uint32_t k = 0; !c.paint.empty() && k < 4; k++) {
            o.vx(k);
            for (float value : c.paint) o.f4(value);
        }
        o.end_chunk().polygons({{0, 1, 2, 3}}).polygon_tags({0});
        if (c.animated) {
            o.begin_chunk("ENVL").vx(1).begin_sub("KEY ").f4(0).f4(0).end_sub().begin_sub("KEY ").f4(1).f4(1).end_sub();
            o.begin_sub("SPAN").id4("LINE").end_sub().end_chunk();
        }
        o.begin_chunk("SURF").s0("Paint").s0("");
        o.begin_sub("COLR").f4(0.5f).f4(0.5f).f4(0.5f).vx(0).end_sub().begin_sub("DIFF").f4(0).vx(0).end_sub();
        o.begin_sub("LUMI").f4(1).vx(0).end_sub();
        o.begin_sub("VCOL").f4(c.intensity).vx(c.animated ? 1 : 0).id4(c.vcol_type).s0(c.vcol_map).end_sub();
        o.end_chunk();
        std::string object = "paint" + std::to_string(n++);
        dir.write("Objects/" + object + ".lwo", o.finish());
        LwsWriter w;
        scene_start(&w);
        lws_value(&w, "AmbientIntensity", 0.0f);
        scene_object(&w, object.c_str(), placed_at(0, 0, 3));
        scene_camera(&w);
        Scene* scene = load(&w);
        ASSERT_NE(scene, nullptr);
        draw_edited(scene, [&c](Frame* f) { f->time = c.animated ? 0.5f : 0.0f; });
        std::vector<uint8_t> rgb = frame();
        for (int k = 0; k < 3; k++) EXPECT_NEAR(pixel(rgb, 80, 60)[k], c.expected[k], 1.5f) << k;
        expect_no_gl_error();
    }
}
