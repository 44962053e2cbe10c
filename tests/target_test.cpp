// Targets and align to path, as the frame record works them out: an item's heading and pitch turned
// towards another item's world place (TargetItem, LightWave 5's TargetObject), or along the
// tangent of its own path (HController or PController 2, PathAlignLookAhead), every frame, for
// every backend alike. The refusals a load makes of targets that cannot be followed.
#include "scene/frame.h"

#include "tests/support/scene_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr float PI = 3.14159265f;

// LightWave's item number of kind (1 object, 2 light, 3 camera), number from 0.
std::string item_number(int kind, int number) {
    char id[16];
    snprintf(id, sizeof id, "%d%07x", kind, number);
    return id;
}

void target_line(LwsWriter* w, int kind, int number) {
    lws_line(w, "TargetItem " + item_number(kind, number));
    lws_line(w, "HController 1");
    lws_line(w, "PController 1");
}

LwsKey key_at(float time, float value) {
    LwsKey key;
    key.time = time;
    key.value = value;
    return key;
}

// Position channels through the given (time, x, y, z) keys, linear, then a still turn and scale.
void path_motion(LwsWriter* w, const char* keyword, const std::vector<std::vector<float>>& keys,
                 float heading = 0.0f, float bank = 0.0f) {
    std::vector<LwsEnvelopeText> channels(9);
    for (const std::vector<float>& k : keys) {
        for (int i = 0; i < 3; i++) channels[i].keys.push_back(key_at(k[0], k[1 + i]));
    }
    channels[3] = lws_constant(heading);
    channels[4] = lws_constant(0.0f);
    channels[5] = lws_constant(bank);
    for (int i = 6; i < 9; i++) channels[i] = lws_constant(1.0f);
    lws_motion(w, keyword, channels);
}

// Where item b's origin is seen from the eye of the frame's camera.
std::vector<float> seen_by_camera(const Frame* frame, int32_t b) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float world[3];
    float eye[3];
    matrix_transform_point(frame->items[b].world, origin, world);
    matrix_transform_point(frame->camera.view, world, eye);
    return {eye[0], eye[1], eye[2]};
}

bool logged(const LogCapture& log, const std::string& part) {
    for (const std::string& line : log.lines) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}

} // namespace

class TargetTest : public SceneFixture {
  protected:
    Frame*& frame = frame_record;

    Scene* load_text(const std::string& text) {
        std::string path = dir.write("scene" + std::to_string(scenes.size()) + ".lws", text);
        Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
        scenes.push_back(scene);
        if (scene_load(scene, path.c_str(), nullptr) == 0) return scene;
        ADD_FAILURE() << "the scene did not load";
        return nullptr;
    }
};

TEST_F(TargetTest, TheCameraTurnsTowardsItsTargetWhereverItIs) {
    // A camera with its own heading, pitch and bank looks at a null; the null's place decides the
    // heading and pitch, the bank stays the camera's. Through a parent: the null is the child of
    // a hub, or the camera is.
    struct Case {
        const char* what;
        Placement target;   // the target null's placement (its parent's when parented)
        int target_child;   // 1: the target is a child at file (0, 0, 5) of a hub placed at target
        Placement camera;   // the camera's own placement (its parent's when camera_child)
        int camera_child;   // 1: the camera is a child at its parent's origin of a hub placed at camera
        float heading;      // degrees, of the camera's own channels' place (local to its parent)
        float pitch;
    } cases[] = {
        {"ahead", placed_at(0, 0, 5), 0, placed_at(0, 0, 0, 1, 1, 0.5f), 0, 0, 0},
        {"right", placed_at(5, 0, 0), 0, placed_at(0, 0, 0, 1, 1, 0.5f), 0, 90, 0},
        {"left and below", placed_at(-5, -5, 0), 0, placed_at(0, 0, 0), 0, -90, 45},
        {"above and ahead", placed_at(0, 5, 5), 0, placed_at(0, 0, 0), 0, 0, -45},
        {"straight above, the heading its own", placed_at(0, 5, 0), 0, placed_at(0, 0, 0, 0.5f), 0,
         0.5f * DEGREES_PER_RADIAN, -90},
        {"behind", placed_at(0, 0, -5), 0, placed_at(0, 0, 0), 0, 180, 0},
        {"from a camera elsewhere", placed_at(3, 0, 3), 0, placed_at(3, 0, -2), 0, 0, 0},
        {"a child of a turned hub", placed_at(0, 0, 5, PI / 2), 1, placed_at(0, 0, 0), 0, 45, 0},
        {"the camera a child of a turned hub", placed_at(5, 0, 0), 0, placed_at(0, 0, 0, PI / 2), 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LwsWriter w;
        scene_start(&w);
        int target = 0;
        if (c.target_child) {
            lws_null_object(&w, "Hub");
            scene_place(&w, "ObjectMotion", c.target);
            lws_null_object(&w, "Target");
            scene_place(&w, "ObjectMotion", placed_at(0, 0, 5));
            lws_parent(&w, 1, 0);
            target = 1;
        } else {
            lws_null_object(&w, "Target");
            scene_place(&w, "ObjectMotion", c.target);
        }
        int camera_parent = -1;
        if (c.camera_child) {
            camera_parent = target + 1;
            lws_null_object(&w, "CameraHub");
            scene_place(&w, "ObjectMotion", c.camera);
        }
        lws_camera(&w, "Camera");
        scene_place(&w, "CameraMotion", c.camera_child ? placed_at(0, 0, 0, 0, 0, 0.5f) : c.camera);
        if (camera_parent >= 0) lws_parent(&w, 1, camera_parent);
        target_line(&w, 1, target);
        Scene* scene = load_scene(&w);
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(evaluate(scene), 0);
        ASSERT_GE(frame->camera.item, 0);
        const ItemTransform& t = frame->items[frame->camera.item].transform;
        EXPECT_NEAR(t.heading, c.heading, 1e-3f);
        EXPECT_NEAR(t.pitch, c.pitch, 1e-3f);
        EXPECT_NEAR(t.bank, c.camera_child ? 0.5f * DEGREES_PER_RADIAN : c.camera.rotation[2] * DEGREES_PER_RADIAN,
                    1e-3f);
        // The target is then straight ahead of the eye: on its -z axis, whatever the bank.
        std::vector<float> seen = seen_by_camera(frame, target);
        EXPECT_NEAR(seen[0], 0.0f, 1e-3f);
        EXPECT_NEAR(seen[1], 0.0f, 1e-3f);
        EXPECT_LT(seen[2], 0.0f);
    }
}

TEST_F(TargetTest, AnObjectFollowsAMovingTargetAndALightTargetsByItsNumber) {
    // The null moves from file x -5 to 5 over a second, 5 ahead of the object and the light: the
    // object's heading sweeps from -45 to 45 degrees, and the light (named by its own kind's number
    // in TargetItem, a camera targeting it) shines at the null.
    LwsWriter w;
    scene_start(&w);
    lws_null_object(&w, "Mover");
    path_motion(&w, "ObjectMotion", {{0, -5, 0, 5}, {1, 5, 0, 5}});
    lws_null_object(&w, "Watcher");
    scene_place(&w, "ObjectMotion", placed_at(0, 0, 0));
    target_line(&w, 1, 0);
    lws_light(&w, "Spot");
    scene_place(&w, "LightMotion", placed_at(0, 0, 0));
    target_line(&w, 1, 0);
    lws_camera(&w, "Camera");
    scene_place(&w, "CameraMotion", placed_at(0, 0, -5));
    target_line(&w, 2, 0);
    Scene* scene = load_scene(&w);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->item_table[3]->target_index, 3); // the light's entry, from 1
    const float times[] = {0.0f, 0.5f, 1.0f};
    const float headings[] = {-45.0f, 0.0f, 45.0f};
    for (int n = 0; n < 3; n++) {
        SCOPED_TRACE(times[n]);
        ASSERT_EQ(evaluate(scene, times[n]), 0);
        EXPECT_NEAR(frame->items[1].transform.heading, headings[n], 1e-3f);
        ASSERT_EQ(frame->light_count, 1);
        float to[3];
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        matrix_transform_point(frame->items[0].world, origin, to);
        float length = std::sqrt(to[0] * to[0] + to[1] * to[1] + to[2] * to[2]);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(frame->lights[0].world_direction[i], to[i] / length, 1e-4f);
        EXPECT_NEAR(frame->items[3].transform.heading, 0.0f, 1e-3f); // the camera looks at the light
    }
}

TEST_F(TargetTest, AlignToPathFollowsTheTangentOfTheItsOwnPath) {
    struct Case {
        const char* what;
        std::vector<std::vector<float>> keys; // time, x, y, z
        const char* look_ahead;               // PathAlignLookAhead, or null for none
        float time;
        float heading;
        float pitch;
    } cases[] = {
        {"a straight path along +x", {{0, 0, 0, 0}, {1, 10, 0, 0}}, "0.033", 0.5f, 90, 0},
        {"a straight path up and back", {{0, 0, 0, 0}, {1, 0, 10, -10}}, nullptr, 0.25f, 180, -45},
        {"a bent path, its first leg", {{0, 0, 0, 0}, {1, 0, 0, 10}, {2, 10, 0, 10}}, "0.1", 0.5f, 0, 0},
        {"a bent path, its second leg", {{0, 0, 0, 0}, {1, 0, 0, 10}, {2, 10, 0, 10}}, "0.1", 1.5f, 90, 0},
        {"a bent path, the look-ahead over the bend", {{0, 0, 0, 0}, {1, 0, 0, 10}, {2, 10, 0, 10}}, "0.2",
         0.9f, 45, 0},
        // Standing still at the end (and for all its look steps): its own heading stays.
        {"past the path's end", {{0, 0, 0, 0}, {1, 10, 0, 0}}, "0.033", 1.5f, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LwsWriter w;
        scene_start(&w);
        lws_null_object(&w, "Flyer");
        path_motion(&w, "ObjectMotion", c.keys, 30.0f / DEGREES_PER_RADIAN);
        if (c.look_ahead != nullptr) lws_line(&w, std::string("PathAlignLookAhead ") + c.look_ahead);
        lws_line(&w, "PathAlignMaxLookSteps 10");
        lws_line(&w, "HController 2");
        lws_line(&w, "PController 2");
        Scene* scene = load_scene(&w);
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(evaluate(scene, c.time), 0);
        EXPECT_NEAR(frame->items[0].transform.heading, c.heading, 1e-2f);
        EXPECT_NEAR(frame->items[0].transform.pitch, c.pitch, 1e-2f);
    }
}

TEST_F(TargetTest, TheDefaultPathLinesAloneTurnNothing) {
    // LightWave writes the PathAlign lines for every item: without the controller they change
    // nothing, the item keeps its own heading.
    LwsWriter w;
    scene_start(&w);
    lws_null_object(&w, "Mover");
    path_motion(&w, "ObjectMotion", {{0, 0, 0, 0}, {1, 10, 0, 0}}, 0.25f);
    lws_line(&w, "PathAlignLookAhead 0.033");
    lws_line(&w, "PathAlignMaxLookSteps 10");
    lws_line(&w, "PathAlignReliableDist 0.001");
    Scene* scene = load_scene(&w);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(evaluate(scene, 0.5f), 0);
    EXPECT_NEAR(frame->items[0].transform.heading, 0.25f * DEGREES_PER_RADIAN, 1e-4f);
}

TEST_F(TargetTest, TargetsThatCannotBeFollowedAreRefusedAtLoad) {
    struct Case {
        const char* what;
        std::vector<std::string> targets; // per null (three nulls, the last the child of the first):
                                          // its TargetItem, or "" for none
        std::vector<int32_t> kept;        // each null's target_index after the load
        const char* warning;
    } cases[] = {
        {"no such item", {"10000009", "", ""}, {0, 0, 0}, "does not have"},
        {"no such camera", {"30000000", "", ""}, {0, 0, 0}, "targets camera 1"},
        {"itself", {"", "10000001", ""}, {0, 0, 0}, "itself"},
        {"two nulls targeting each other", {"10000001", "10000000", ""}, {0, 1, 0}, "a loop"},
        {"its own child", {"10000002", "", ""}, {0, 0, 0}, "a loop"},
        {"a child targeting its parent is fine", {"", "", "10000000"}, {0, 0, 1}, nullptr},
        {"not an item number", {"12", "", ""}, {0, 0, 0}, "not an eight-digit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        LwsWriter w;
        scene_start(&w);
        for (int n = 0; n < 3; n++) {
            lws_null_object(&w, "Null" + std::to_string(n));
            scene_place(&w, "ObjectMotion", placed_at(static_cast<float>(n), 0, 1));
            if (n == 2) lws_parent(&w, 1, 0);
            if (!c.targets[n].empty()) lws_line(&w, "TargetItem " + c.targets[n]);
        }
        Scene* scene = load_scene(&w);
        ASSERT_NE(scene, nullptr);
        for (int n = 0; n < 3; n++) EXPECT_EQ(scene->item_table[n]->target_index, c.kept[n]) << "null " << n;
        if (c.warning != nullptr) {
            EXPECT_TRUE(logged(log, c.warning)) << c.warning;
        }
        ASSERT_EQ(evaluate(scene), 0);
    }
}

TEST_F(TargetTest, LightWave5TargetObjectCountsObjectsFromOne) {
    std::string text = "LWSC\r\n1\r\n\r\nFramesPerSecond 30\r\n"
                       "AddNullObject Target\r\n"
                       "ObjectMotion (unnamed)\r\n  9\r\n  1\r\n  4 0 0 0 0 0 1 1 1\r\n  0 0 0 0 0\r\nEndBehavior 1\r\n"
                       "AddNullObject Bad\r\nTargetObject 7\r\n"
                       "ShowCamera 1 2\r\n"
                       "CameraMotion (unnamed)\r\n  9\r\n  1\r\n  0 0 0 0 0 0 1 1 1\r\n  0 0 0 0 0\r\nEndBehavior 1\r\n"
                       "TargetObject 1\r\n\r\n";
    Scene* scene = load_text(text);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(logged(log, "targets object 7"));
    EXPECT_EQ(scene->item_table[1]->target_index, 0);
    ASSERT_EQ(evaluate(scene), 0);
    ASSERT_GE(frame->camera.item, 0);
    EXPECT_EQ(scene->item_table[frame->camera.item]->target_index, 1);
    EXPECT_NEAR(frame->items[frame->camera.item].transform.heading, 90.0f, 1e-3f);
}
