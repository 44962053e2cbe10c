// Object drawing and morphs offscreen: each surface kind as a golden image of a small scene, and
// the per-object OpenGL state that pixels do not show well.
#include "tests/support/render_fixture.h"

#include "render/classic_object.h"
#include "render/classic_scene.h"

#include <cstring>
#include <memory>

namespace {

const uint8_t ORANGE[3] = {240, 140, 20};
const uint8_t TEAL[3] = {20, 150, 160};
const uint8_t WHITE[3] = {255, 255, 255};
const uint8_t NAVY[3] = {20, 30, 90};

// Two quads side by side at file depth 0: the left one's points 0..3, the right one's 4..7.
Mesh two_quads() {
    return mesh_join(mesh_quad(-1.1f, -0.5f, -0.1f, 0.5f), mesh_quad(0.1f, -0.5f, 1.1f, 0.5f));
}

// A sky for sphere maps: light at the top, dark at the bottom, with a bright band across.
TgaPicture picture_sky() {
    TgaPicture p;
    p.width = p.height = 32;
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            uint8_t v = static_cast<uint8_t>(40 + y * 6);
            bool band = y >= 14 && y < 18;
            p.rgba.insert(p.rgba.end(), {band ? uint8_t(255) : uint8_t(v / 2), band ? uint8_t(240) : v,
                                         band ? uint8_t(120) : uint8_t(255), 255});
        }
    }
    return p;
}

} // namespace

class DrawTest : public RenderFixture {
  protected:
    // An opaque red quad behind, and in front of its right half the object "front", with the
    // scene lines that follow its motion (a dissolve, for example).
    Scene* overlap(const ObjectSpec& front, const std::vector<std::string>& front_lines = {}) {
        write_object("back", flat_quad(-0.9f, -0.6f, 0.5f, 0.6f, 0.9f, 0.1f, 0.1f));
        write_object("front", front);
        LwsWriter w;
        scene_start(&w);
        scene_object(&w, "back", placed_at(0, 0, 3.5f));
        scene_object(&w, "front", placed_at(0, 0, 3));
        for (const std::string& line : front_lines) lws_line(&w, line);
        scene_camera(&w);
        return load(&w);
    }
};

TEST_F(DrawTest, PlanarAndUvTextures) {
    // Left: planar along z, one checker repeat over the quad. Right: the UV map puts the picture
    // once over the quad, and a per-polygon UV at its lower right corner (point 7) stretches the
    // second triangle's corner to u = 2 in that polygon only. The right one is smooth, lit by a
    // distant light through the normals its map's vertices carry, the texture modulated.
    write_image("checker.tga", picture_checker(4, 4, 4, ORANGE, TEAL));
    ObjectSpec spec;
    spec.mesh = two_quads();
    spec.surfaces = {surface_named("Planar", 1, 1, 1), surface_named("Mapped", 1, 1, 1, true)};
    spec.surfaces[0].blocks = {image_block("COLR", 1, "", -0.6f, 0, 1)};
    spec.surfaces[1].blocks = {image_block("COLR", 1, "uv")};
    spec.polygon_surfaces = {0, 1};
    spec.clips = {"Images/checker.tga"};
    spec.uv_maps = {{"uv", {{4, {0, 0}}, {5, {0, 1}}, {6, {1, 1}}, {7, {1, 0}}}}};
    spec.polygon_uv_map = "uv";
    spec.polygon_uvs = {{7, 1, 2, 0}};
    write_object("textured", spec);
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "textured", placed_at(0, 0, 3));
    scene_light(&w, "Sun", 0, 1, 0.9f, 0.8f, 1, placed_at(0, 0, 0, 0.4f, 0.2f));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    draw(scene);
    expect_golden("texture_planar_uv", frame());
    expect_no_gl_error();
}

TEST_F(DrawTest, SphereMappedReflectionAndASecondImageReflectionLayer) {
    // Left: a reflective surface with one image shows it as a sphere map in its own pass. Right:
    // the first image by its projection, and the second added over it as a sphere-mapped layer.
    write_image("checker.tga", picture_checker(4, 4, 4, ORANGE, TEAL));
    write_image("sky.tga", picture_sky());
    ObjectSpec chrome;
    chrome.mesh = mesh_sphere(0.5f, 16, 10);
    chrome.surfaces = {surface_named("Chrome", 1, 1, 1)};
    Lwo2ImageBlock environment = image_block("REFL", 1);
    environment.projection = 2; // spherical
    chrome.surfaces[0].blocks = {environment};
    chrome.clips = {"Images/sky.tga"};
    write_object("chrome", chrome);
    ObjectSpec vane = chrome;
    vane.surfaces = {surface_named("Vane", 1, 1, 1)};
    vane.surfaces[0].blocks = {image_block("COLR", 1, "", 0, 0, 0.5f), image_block("REFL", 2)};
    vane.clips = {"Images/checker.tga", "Images/sky.tga"};
    write_object("vane", vane);
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "chrome", placed_at(-0.6f, 0, 3));
    scene_object(&w, "vane", placed_at(0.6f, 0, 3));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    const SurfaceRecord& two = scene->object_table[1]->surfaces[0];
    ASSERT_NE(two.reflection_texture, nullptr);
    ASSERT_EQ(scene->object_table[0]->surfaces[0].reflection_texture, nullptr);
    draw(scene);
    expect_golden("reflection_sphere_and_layer", frame());
    expect_no_gl_error();
}

TEST_F(DrawTest, AScrollingTextureMovesByTheScrollOffset) {
    // "scup" in the name scrolls the texture up: at offset 0.25 the checker has moved by a
    // quarter of its height, one cell.
    write_image("water_scup.tga", picture_checker(4, 4, 4, NAVY, WHITE));
    ObjectSpec spec = flat_quad(-0.8f, -0.8f, 0.8f, 0.8f, 1, 1, 1);
    spec.surfaces[0].blocks = {image_block("COLR", 1, "", 0, 0, 1.6f)};
    spec.clips = {"Images/water_scup.tga"};
    write_object("water", spec);
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "water", placed_at(0, 0, 3));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->object_table[0]->surfaces[0].texture->scroll, SCROLL_UP);
    draw(scene, 0.0f, 0.0f);
    std::vector<uint8_t> still = frame();
    expect_golden("scroll_0", still);
    draw(scene, 0.0f, 0.25f);
    std::vector<uint8_t> moved = frame();
    expect_golden("scroll_0_25", moved);
    EXPECT_NE(still, moved);
    expect_no_gl_error();
}

TEST_F(DrawTest, TransparentSurfacesAreAddedInTheSecondPass) {
    ObjectSpec glass = flat_quad(-0.2f, -0.4f, 0.9f, 0.4f, 0.1f, 0.5f, 0.2f);
    glass.surfaces[0].transparency = 0.5f;
    Scene* scene = overlap(glass);
    ASSERT_NE(scene, nullptr);
    draw(scene);
    std::vector<uint8_t> rgb = frame();
    expect_golden("transparent_additive", rgb);
    // Over the red quad the green is added to it (GL_ONE, GL_ONE), not blended by alpha.
    const uint8_t* over = pixel(rgb, 95, 60);
    // The colour bytes are the file's fractions x 255, cut: 229 + 25 red, 25 + 127 green.
    EXPECT_EQ(int(over[0]), 254);
    EXPECT_EQ(int(over[1]), 152);
    expect_no_gl_error();
}

TEST_F(DrawTest, ADissolveOfHalfBlendsTheWholeObjectByHalf) {
    Scene* scene = overlap(flat_quad(-0.2f, -0.4f, 0.9f, 0.4f, 0.1f, 0.3f, 1), {"ObjectDissolve 0.5"});
    ASSERT_NE(scene, nullptr);
    draw(scene);
    expect_golden("dissolve_half", frame());
    ASSERT_EQ(frame_record->object_count, 2);
    EXPECT_EQ(frame_record->objects[1].opacity, 0.5f);
    EXPECT_EQ(frame_record->objects[0].opacity, 1.0f); // no dissolve
    expect_no_gl_error();
}

TEST_F(DrawTest, AMorphTargetBlendAtHalf) {
    // A square blended halfway towards a diamond of the same four points; the diamond itself,
    // being a morph target, is not drawn.
    write_object("square", flat_quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.9f, 0.8f, 0.2f));
    ObjectSpec diamond = flat_quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0.9f);
    diamond.mesh.points = {{-0.8f, 0, 0}, {0, 0.8f, 0}, {0.8f, 0, 0}, {0, -0.8f, 0}};
    write_object("diamond", diamond);
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "square", placed_at(0, 0, 3));
    lws_line(&w, "MorphTarget 2");
    lws_value(&w, "MorphAmount", 0.5f);
    scene_object(&w, "diamond", placed_at(0, 0, 3));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->object_table[1]->is_morph_target, 1);
    draw(scene);
    expect_golden("morph_target_half", frame());
    ASSERT_EQ(frame_record->object_count, 1); // the target is not drawn
    const float* p = frame_record->objects[0].points;
    EXPECT_EQ(std::vector<float>(p, p + 3), (std::vector<float>{-0.65f, -0.25f, 0}));
    EXPECT_EQ(scene->object_table[0]->points[0], -0.5f); // the rest shape stays

    // A target beyond the object table (set behind the loader's back) blends nothing: the rest
    // shape itself is drawn.
    scene->item_table[0]->morph_target = 3;
    draw(scene);
    EXPECT_EQ(frame_record->objects[0].points, scene->object_table[0]->points);
    expect_no_gl_error();
}

TEST_F(DrawTest, AnEndomorphWeightMovesThePointsByItsShareOfTheMap) {
    // The map "Stretch" (named by its form alone) lifts the top edge by 0.8; the scene's
    // "Default.Stretch" at weight 0.5 lifts it by 0.4.
    ObjectSpec spec = flat_quad(-0.5f, -0.5f, 0.5f, 0.0f, 0.3f, 0.9f, 0.4f);
    spec.morphs = {{"Stretch", {{1, {0, 0.8f, 0}}, {2, {0, 0.8f, 0}}}}};
    write_object("stretchy", spec);
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "stretchy", placed_at(0, 0, 3));
    lws_morph_group(&w, "Default", {{"Stretch", lws_constant(0.5f)}});
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    draw(scene);
    expect_golden("endomorph_half", frame());
    const FrameObject* drawn = &frame_record->objects[0];
    EXPECT_EQ(drawn->weights[0], 0.5f);
    EXPECT_EQ(drawn->points[3 * 1 + 1], 0.4f);
    EXPECT_EQ(drawn->points[3 * 0 + 1], -0.5f);
    EXPECT_EQ(scene->object_table[0]->points[3 * 1 + 1], 0.0f); // the rest shape stays
    expect_no_gl_error();
}

TEST_F(DrawTest, LinesModeFollowsEachScenesOwnSetting) {
    // The outlined sphere, then a filled quad of another scene in the same frame (as the overlay
    // scene is drawn): the second scene is filled whatever the first asked for.
    ObjectSpec sphere;
    sphere.mesh = mesh_sphere(0.6f, 12, 8);
    sphere.surfaces = {surface_named("Wire", 0.9f, 0.9f, 0.3f)};
    write_object("sphere", sphere);
    write_object("tile", flat_quad(0.5f, -0.9f, 1.1f, -0.4f, 0.3f, 0.8f, 0.9f));
    LwsWriter a;
    scene_start(&a);
    scene_object(&a, "sphere", placed_at(0, 0, 3));
    scene_camera(&a);
    Scene* outlined = load(&a);
    LwsWriter b;
    scene_start(&b);
    scene_object(&b, "tile", placed_at(0, 0, 3));
    Scene* filled = load(&b);
    ASSERT_NE(outlined, nullptr);
    ASSERT_NE(filled, nullptr);
    draw(outlined, 0, 0, 1);
    SceneView over = view_of(filled, 0, 0, 0, 1);
    EXPECT_EQ(render_view(&over, frame_record), 0);
    expect_golden("lines_mode", frame());
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    expect_no_gl_error();
}

TEST_F(DrawTest, BackFacesAreCulledOnlyForSingleSidedObjects) {
    // Left: single-sided, facing the camera. Middle: single-sided, turned away: culled.
    // Right: turned away but double-sided: seen.
    write_object("facing", flat_quad(-0.3f, -0.3f, 0.3f, 0.3f, 0.9f, 0.9f, 0.9f));
    ObjectSpec away = flat_quad(-0.3f, -0.3f, 0.3f, 0.3f, 0.9f, 0.3f, 0.3f);
    away.mesh.polygons = {{3, 2, 1, 0}};
    write_object("away", away);
    ObjectSpec both = away;
    both.surfaces[0].sides = 3;
    both.surfaces[0].color[0] = 0.3f;
    both.surfaces[0].color[1] = 0.9f;
    write_object("both", both);
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "facing", placed_at(-0.8f, 0, 3));
    scene_object(&w, "away", placed_at(0, 0, 3));
    scene_object(&w, "both", placed_at(0.8f, 0, 3));
    scene_camera(&w);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    draw(scene);
    std::vector<uint8_t> rgb = frame();
    expect_golden("back_face_culling", rgb);
    EXPECT_EQ(int(pixel(rgb, 80, 60)[0]), 13); // the backdrop where the culled quad is
    expect_no_gl_error();
}

// An object without surfaces as a frame holds it: object_draw sets its per-object state and draws
// nothing.
struct BareObject {
    ObjectRecord object = {};
    FrameObject drawn = {};
    BareObject() {
        drawn.object = &object;
        drawn.transform.scale[0] = drawn.transform.scale[1] = drawn.transform.scale[2] = 1.0f;
        drawn.opacity = 1.0f;
    }
};

TEST_F(DrawTest, NormalsAreRenormalisedOnlyForOtherScalesOrMorphedObjects) {
    struct Case {
        const char* what;
        float scale[3];
        int32_t morph_count;
        bool normalize;
    } cases[] = {
        {"unit scale, no morph maps", {1, 1, 1}, 0, false},
        {"scaled along x", {2, 1, 1}, 0, true},
        {"scaled a little along z", {1, 1, 1.0001f}, 0, true},
        {"morph maps", {1, 1, 1}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BareObject o;
        memcpy(o.drawn.transform.scale, c.scale, sizeof c.scale);
        o.object.morph_count = c.morph_count;
        if (c.normalize)
            glDisable(GL_NORMALIZE); // the opposite of what the draw must leave
        else
            glEnable(GL_NORMALIZE);
        for (int pass : {0, 1}) {
            EXPECT_EQ(object_draw(&o.drawn, 0.0f, pass), 0);
            EXPECT_EQ(glIsEnabled(GL_NORMALIZE), c.normalize ? GL_TRUE : GL_FALSE) << "pass " << pass;
        }
    }
    expect_no_gl_error();
}

TEST_F(DrawTest, MorphTargetsAndMissingObjectsAreNotDrawn) {
    BareObject o;
    o.object.is_morph_target = 1;
    o.object.cull_back_faces = 1;
    glDisable(GL_CULL_FACE);
    EXPECT_EQ(object_draw(&o.drawn, 0.0f, 0), -14);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)); // no state set for it either
    EXPECT_EQ(object_draw(nullptr, 0.0f, 0), -2);
    FrameObject empty = {};
    EXPECT_EQ(object_draw(&empty, 0.0f, 0), -2);
    EXPECT_EQ(object_transform_apply(nullptr, 1.0f), -2);

    // Culling and the depth state per pass; any other pass draws nothing and returns 0.
    o.object.is_morph_target = 0;
    EXPECT_EQ(object_draw(&o.drawn, 0.0f, 0), 0);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint face = 0, depth_func = 0;
    GLboolean depth_mask = GL_FALSE;
    glGetIntegerv(GL_CULL_FACE_MODE, &face);
    glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    EXPECT_EQ(face, GL_FRONT);
    EXPECT_EQ(depth_func, GL_LESS);
    EXPECT_EQ(depth_mask, GL_TRUE);
    EXPECT_EQ(object_draw(&o.drawn, 0.0f, 1), 0);
    glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    EXPECT_EQ(depth_func, GL_LEQUAL);
    EXPECT_EQ(depth_mask, GL_TRUE); // given back after the pass
    EXPECT_EQ(object_draw(&o.drawn, 0.0f, 2), 0);
    expect_no_gl_error();
}

TEST_F(DrawTest, SurfacesWithoutTextureCoordinatesAreDrawnWithoutMovingAnything) {
    // Left: an image block without a projection (no PROJ) on a scrolling image: it shows the
    // texture at (0, 0), one colour, and neither it nor the object moves with the scroll.
    // Right: a UV-mapped block naming a map the object lacks: the base colour, no texture.
    write_image("glow_scup.tga", tga_picture_filled(8, 8, ORANGE[0], ORANGE[1], ORANGE[2], 255));
    ObjectSpec spec;
    spec.mesh = two_quads();
    spec.surfaces = {surface_named("Plain", 1, 1, 1), surface_named("Lost", 0.2f, 0.8f, 0.3f)};
    spec.surfaces[0].blocks = {image_block("COLR", 1)};
    spec.surfaces[0].blocks[0].projection = -1;
    spec.surfaces[1].blocks = {image_block("COLR", 1, "nowhere")};
    spec.polygon_surfaces = {0, 1};
    spec.clips = {"Images/glow_scup.tga"};
    write_object("odd", spec);
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "odd", placed_at(0, 0, 3));
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    const ObjectRecord* o = scene->object_table[0];
    ASSERT_EQ(o->surfaces[0].projection, PROJECTION_NONE);
    ASSERT_EQ(o->surfaces[0].textured, 1);
    ASSERT_EQ(o->surfaces[1].projection, PROJECTION_UV);
    ASSERT_EQ(o->surfaces[1].uv_map, nullptr);
    draw(scene, 0, 0.0f);
    std::vector<uint8_t> still = frame();
    draw(scene, 0, 0.5f);
    EXPECT_EQ(frame(), still);
    const uint8_t* left = pixel(still, 45, 60);
    EXPECT_EQ(std::vector<int>(left, left + 3), (std::vector<int>{ORANGE[0], ORANGE[1], ORANGE[2]}));
    const uint8_t* right = pixel(still, 115, 60);
    EXPECT_EQ(std::vector<int>(right, right + 3), (std::vector<int>{51, 204, 76}));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    expect_no_gl_error();
}
