// The frame record without any renderer: small scenes written in the test, loaded as the show loads
// them and evaluated on the CPU alone.
#include "scene/frame.h"

#include "tests/support/scene_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float PI = 3.14159265f;

std::vector<float> origin_of(const Matrix4& m) {
    return {m.m[12], m.m[13], m.m[14]};
}

void expect_near(const std::vector<float>& got, const std::vector<float>& want, float tolerance = 1e-4f) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], want[i], tolerance) << "coordinate " << i;
}

} // namespace

class FrameTest : public SceneFixture {
  protected:
    Frame*& frame = frame_record;
    Scene* load(LwsWriter* w) { return load_scene(w); }
};

TEST_F(FrameTest, WorldMatricesFollowTheParentChainInDrawingAxes) {
    // A null turned a quarter by its heading at file (1, 0, 0) carries a child one unit ahead of it
    // (file z 1): LightWave turns the child's place to +x, so it stands at file (2, 0, 0). The unit
    // scale of the test scenes is 2.
    LwsWriter w;
    scene_start(&w);
    lws_null_object(&w, "Parent");
    scene_place(&w, "ObjectMotion", placed_at(1, 0, 0, PI / 2));
    lws_null_object(&w, "Child");
    scene_place(&w, "ObjectMotion", placed_at(0, 0, 1));
    lws_parent(&w, 1, 0);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(evaluate(scene), 0);
    ASSERT_EQ(frame->item_count, 2);
    EXPECT_EQ(frame->items[0].parent, -1);
    EXPECT_EQ(frame->items[1].parent, 0);
    EXPECT_EQ(frame->items[1].depth, 1);
    expect_near(origin_of(frame->items[0].world), {2, 0, 0});
    expect_near(origin_of(frame->items[1].world), {4, 0, 0});
    EXPECT_EQ(frame->object_count, 0); // null objects are placed, never drawn
}

TEST_F(FrameTest, LoopsAreIgnoredAndDeepChainsKeepTheirNearestAncestors) {
    struct Case {
        const char* what;
        int nulls;       // Null k is parented to Null k + 1
        int last_parent; // the item the last null names as its parent; -1: none
        int32_t depth0;  // ancestors applied to Null 0
    } cases[] = {
        {"two nulls naming each other", 2, 0, 0},
        {"a null naming itself", 1, 0, 0},
        {"three nulls looping through the last two", 3, 1, 0},
        {"a chain of three", 3, -1, 2},
        {"a chain of 250 keeps 200 ancestors", 250, -1, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LwsWriter w;
        scene_start(&w);
        scene_null_chain(&w, c.nulls, c.last_parent);
        Scene* scene = load(&w);
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(evaluate(scene), 0);
        EXPECT_EQ(frame->items[0].depth, c.depth0);
        // Each applied ancestor moves the item 2 drawing units on.
        expect_near(origin_of(frame->items[0].world), {2.0f * static_cast<float>(c.depth0 + 1), 0, 0});
        if (c.depth0 == 0) {
            for (int32_t i = 0; i < frame->item_count; i++) EXPECT_EQ(frame->items[i].parent, -1) << i;
        }
    }
}

TEST_F(FrameTest, TheCameraLightsAndAspectAtAGlance) {
    // A camera two units back (file z -1) under a null at file (0, 1, 0); a distant light turned
    // by a quarter heading shines along +x; a point light's world place takes its parent too.
    LwsWriter w;
    scene_start(&w, 0, 0); // no frame size: the view's aspect
    lws_null_object(&w, "Rig");
    scene_place(&w, "ObjectMotion", placed_at(0, 1, 0));
    scene_light(&w, "Sun", 0, 1, 1, 1, 0.5f, placed_at(0, 0, 0, PI / 2));
    scene_light(&w, "Lamp", 1, 1, 0.5f, 0.25f, 2, placed_at(1, 0, 0));
    lws_parent(&w, 1, 0);
    scene_camera(&w, placed_at(0, 0, -1));
    lws_parent(&w, 1, 0);
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(evaluate(scene, 0.0f, 200, 100), 0);
    EXPECT_FLOAT_EQ(frame->camera.aspect, 2.0f);
    EXPECT_FLOAT_EQ(frame->camera.half_width, 2.0f / 3.2f);
    expect_near({frame->camera.position[0], frame->camera.position[1], frame->camera.position[2]}, {0, 2, 2});
    ASSERT_EQ(frame->light_count, 2);
    const FrameLight& sun = frame->lights[0];
    EXPECT_EQ(sun.type, LIGHT_DISTANT);
    EXPECT_EQ(sun.number, 0);
    EXPECT_FLOAT_EQ(sun.intensity, 0.5f);
    expect_near({sun.world_direction[0], sun.world_direction[1], sun.world_direction[2]}, {1, 0, 0});
    const FrameLight& lamp = frame->lights[1];
    EXPECT_EQ(lamp.number, 1);
    expect_near({lamp.world_position[0], lamp.world_position[1], lamp.world_position[2]}, {2, 2, 0});
    EXPECT_FLOAT_EQ(lamp.color[1], 0.5f);
    EXPECT_FLOAT_EQ(frame->ambient[0], 0.25f);

    // Without a view size either, a frame is 4:3.
    ASSERT_EQ(evaluate(scene, 0.0f, 0, 0), 0);
    EXPECT_FLOAT_EQ(frame->camera.aspect, 4.0f / 3.0f);
}

// The LightWave look's light values come through as the scene gives them (LightWave's defaults
// where it gives none), the range a distance scaled by the scene's unit scale (2 here) like
// positions.
TEST_F(FrameTest, LightConesFalloffAndRange) {
    struct Case {
        const char* name;
        int file_type;
        std::vector<std::string> lines;
        int32_t type;
        float cone, edge; // degrees
        int32_t falloff;
        float range;
    } cases[] = {
        {"spot", 2, {"LightConeAngle 40", "LightEdgeAngle 10", "LightFalloffType 1", "LightRange 3"}, LIGHT_SPOT, 40,
         10, FALLOFF_LINEAR, 6},
        {"point, defaults", 1, {}, LIGHT_POINT, 30, 5, FALLOFF_NONE, 2},
        {"area", 4, {"LightFalloffType 3", "LightRange 0.5"}, LIGHT_AREA, 30, 5, FALLOFF_INVERSE_SQUARED, 1},
    };
    LwsWriter w;
    scene_start(&w);
    for (const Case& c : cases) {
        scene_light(&w, c.name, c.file_type, 1, 1, 1, 1, placed_at(0, 0, 0));
        for (const std::string& line : c.lines) lws_line(&w, line);
    }
    scene_camera(&w, placed_at(0, 0, -1));
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(evaluate(scene), 0);
    ASSERT_EQ(frame->light_count, 3);
    for (int i = 0; i < 3; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const FrameLight& light = frame->lights[i];
        EXPECT_EQ(light.type, c.type);
        EXPECT_FLOAT_EQ(light.cone_angle * DEGREES_PER_RADIAN, c.cone);
        EXPECT_FLOAT_EQ(light.edge_angle * DEGREES_PER_RADIAN, c.edge);
        EXPECT_EQ(light.falloff_type, c.falloff);
        EXPECT_FLOAT_EQ(light.range, c.range);
    }
}

TEST_F(FrameTest, OpacityIsOneMinusTheDissolveClampedAndOnlyDrawnObjectsAreListed) {
    dir.write("Objects/tile.lwo", object_spec_bytes(flat_quad(-0.3f, -0.3f, 0.3f, 0.3f, 1, 1, 1)));
    struct Case {
        const char* dissolve; // "" for none
        float opacity;
    } cases[] = {{"", 1.0f}, {"ObjectDissolve 0.25", 0.75f}, {"ObjectDissolve 1.5", 0.0f}, {"ObjectDissolve -1", 1.0f}};
    LwsWriter w;
    scene_start(&w);
    for (const Case& c : cases) {
        scene_object(&w, "tile", placed_at(0, 0, 3));
        if (c.dissolve[0] != '\0') lws_line(&w, c.dissolve);
    }
    lws_null_object(&w, "Null");
    lws_line(&w, "ObjectDissolve 0.5");
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(evaluate(scene), 0);
    ASSERT_EQ(frame->object_count, 4);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(cases[i].dissolve);
        EXPECT_EQ(frame->objects[i].opacity, cases[i].opacity);
        EXPECT_EQ(frame->objects[i].points, scene->object_table[i]->points); // no morph: its own shape
    }
}

TEST_F(FrameTest, MorphedShapesAreKeptFromFrameToFrameWithoutAllocating) {
    ObjectSpec spec = flat_quad(-0.5f, -0.5f, 0.5f, 0.0f, 0.3f, 0.9f, 0.4f);
    spec.morphs = {{"Stretch", {{1, {0, 0.8f, 0}}, {2, {0, 0.8f, 0}}}}};
    dir.write("Objects/stretchy.lwo", object_spec_bytes(spec));
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "stretchy", placed_at(0, 0, 3));
    lws_morph_group(&w, "Default", {{"Stretch", lws_constant(0.25f)}});
    Scene* scene = load(&w);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(evaluate(scene), 0);
    const float* first = frame->objects[0].points;
    ASSERT_NE(first, scene->object_table[0]->points);
    EXPECT_FLOAT_EQ(first[3 * 1 + 1], 0.2f);
    int32_t held = block_held_count();
    for (int i = 0; i < 3; i++) ASSERT_EQ(evaluate(scene, 0.5f * static_cast<float>(i)), 0);
    EXPECT_EQ(block_held_count(), held);
    EXPECT_EQ(frame->objects[0].points, first);
    EXPECT_EQ(scene->object_table[0]->points[3 * 1 + 1], 0.0f); // the rest shape is never written
}

TEST_F(FrameTest, MissingArgumentsAreRefused) {
    SceneView view = {};
    Scene scene = {};
    EXPECT_EQ(scene_evaluate(nullptr, 0.0f, &view, frame), -2);
    EXPECT_EQ(scene_evaluate(&scene, 0.0f, nullptr, frame), -2);
    EXPECT_EQ(scene_evaluate(&scene, 0.0f, &view, nullptr), -2);
    // An empty scene: no items, seen from the origin with the default zoom.
    ASSERT_EQ(scene_evaluate(&scene, 0.0f, &view, frame), 0);
    EXPECT_EQ(frame->camera.item, -1);
    EXPECT_EQ(frame->camera.zoom, SCENE_DEFAULT_ZOOM);
    frame_destroy(nullptr);
}
