// The viewer's cameras: C takes a scene's cameras in turn and then the free camera, the free
// camera starts where the camera before it stood, the mouse and Home move it only while it looks,
// and an object given alone plays in a scene that stands its layers as modelled, framed on the
// free camera and turning until the mouse moves it.
#include "app/viewer_camera.h"

#include "app/notice.h"
#include "content/writer/lwo2_layers.h"
#include "platform/window.h"
#include "scene/object_alone.h"
#include "scene/view.h"
#include "tests/support/scene_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr int32_t LEFT = 1 << (WINDOW_BUTTON_LEFT - 1);
constexpr int32_t MIDDLE = 1 << (WINDOW_BUTTON_MIDDLE - 1);

WindowPointer drag(int32_t buttons, int32_t dx, int32_t dy, int32_t shift = 0) {
    WindowPointer p = {};
    p.kind = WINDOW_POINTER_MOVE;
    p.dx = dx;
    p.dy = dy;
    p.buttons = buttons;
    p.shift = shift;
    return p;
}

WindowPointer wheel(float notches) {
    WindowPointer p = {};
    p.kind = WINDOW_POINTER_WHEEL;
    p.wheel = notches;
    return p;
}

// Layer 0 ("Base", pivot (1, 0, 0)) and layer 1 ("Top", child of the base, pivot (0, 2, 0)), each a
// triangle beside its pivot.
std::vector<uint8_t> two_layer_object() {
    Lwo2Writer w;
    w.tags({"Default"});
    Lwo2Layer base;
    base.number = 0;
    base.name = "Base";
    base.parent = -1;
    base.pivot[0] = 1;
    lwo2_layer_geometry(w, base, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
    Lwo2Layer top;
    top.number = 1;
    top.name = "Top";
    top.parent = 0;
    top.pivot[1] = 2;
    lwo2_layer_geometry(w, top, {{0, 2, 1}, {1, 2, 1}, {0, 3, 1}}, {{0, 1, 2}});
    return w.finish();
}

} // namespace

class ViewerCameraTest : public SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        viewer_camera_reset();
        notice_reset();
        write_object("card", flat_quad(-1, -1, 1, 1, 1, 1, 1));
    }

    // Two cameras, "Camera" at the origin with a zoom of 3.2 and "Camera (2)" at file x 5 with a
    // zoom of 6.4 (an envelope through 6.4 when asked), each its own line, and a card in front.
    Scene* two_camera_scene(int current_camera = -1, bool zoom_envelope = false) {
        LwsWriter w;
        scene_start(&w);
        scene_object(&w, "card", placed_at(0, 0, 6));
        scene_camera(&w, placed_at(0, 0, 0));
        lws_value(&w, "ZoomFactor", 3.2f);
        lws_camera(&w, "Camera (2)");
        scene_place(&w, "CameraMotion", placed_at(5, 0, 0));
        if (zoom_envelope)
            lws_enveloped(&w, "ZoomFactor", lws_constant(6.4f));
        else
            lws_value(&w, "ZoomFactor", 6.4f);
        if (current_camera >= 0) lws_line(&w, "CurrentCamera " + std::to_string(current_camera));
        return load_scene(&w);
    }

    // The view of scene with a share of its play passed as the run driver makes it, evaluated into
    // the frame record.
    SceneView look(Scene* scene, float fraction = 0.0f) {
        SceneView view = {};
        view.scene = scene;
        view.time_fraction = fraction;
        view.width = 160;
        view.height = 120;
        viewer_camera_view(&view);
        EXPECT_EQ(scene_evaluate(scene, 0, &view, frame_record), 0);
        return view;
    }

    // The newest notice, said at tick.
    std::string press_c(int32_t tick) {
        notice_reset();
        viewer_camera_next(tick);
        const char* text = notice_text(tick, 0);
        return text != nullptr ? text : "";
    }
};

// First, second, free, first; the eye is each camera's (file x 5 is drawing x 10 at unit scale
// 2), and the free camera starts at the camera that looked before it.
TEST_F(ViewerCameraTest, CTakesTheScenesCamerasInTurnThenTheFreeCamera) {
    Scene* scene = two_camera_scene();
    ASSERT_NE(scene, nullptr);
    look(scene);
    EXPECT_FLOAT_EQ(frame_record->camera.position[0], 0);
    EXPECT_FLOAT_EQ(frame_record->camera.zoom, 3.2f);
    // Each camera looks with its own zoom; the free camera keeps the one it started at.
    struct Step {
        const char* notice;
        int32_t looking;
        float eye_x;
        int32_t free;
        float zoom;
    } steps[] = {
        {"Camera 2 of 2: Camera (2)", 1, 10, 0, 6.4f},
        {"Free camera", -1, 10, 1, 6.4f},
        {"Camera 1 of 2: Camera", 0, 0, 0, 3.2f},
    };
    int32_t tick = 200;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.notice);
        EXPECT_EQ(press_c(tick), step.notice);
        look(scene);
        EXPECT_EQ(viewer_camera_looking(), step.looking);
        EXPECT_EQ(frame_record->camera.free, step.free);
        EXPECT_NEAR(frame_record->camera.position[0], step.eye_x, 1e-3f);
        EXPECT_FLOAT_EQ(frame_record->camera.zoom, step.zoom);
        tick += 100;
    }
    // Chosen again, the free camera is where it was left, not back at the camera before it.
    viewer_camera_next(tick);
    viewer_camera_next(tick);
    look(scene);
    ASSERT_NE(viewer_camera_free(), nullptr);
    WindowPointer pan = drag(MIDDLE, 40, 0);
    viewer_camera_pointer(&pan);
    const FreeCamera left = *viewer_camera_free();
    for (int i = 0; i < 3; i++) viewer_camera_next(tick);
    look(scene);
    ASSERT_NE(viewer_camera_free(), nullptr);
    EXPECT_EQ(viewer_camera_free()->target[0], left.target[0]);
    EXPECT_EQ(viewer_camera_free()->heading, left.heading);
}

// CurrentCamera names the camera a scene starts with, for the viewer and for a view that asks
// for no camera (the capture, the tools); one beyond the cameras names the first.
TEST_F(ViewerCameraTest, CurrentCameraNamesTheCameraTheSceneStartsWith) {
    for (int current : {0, 1, 7}) {
        SCOPED_TRACE(current);
        viewer_camera_reset();
        Scene* scene = two_camera_scene(current);
        ASSERT_NE(scene, nullptr);
        ASSERT_EQ(evaluate(scene), 0);
        float eye = current == 1 ? 10.0f : 0.0f;
        EXPECT_NEAR(frame_record->camera.position[0], eye, 1e-4f);
        look(scene);
        EXPECT_NEAR(frame_record->camera.position[0], eye, 1e-4f);
        EXPECT_EQ(press_c(200), current == 1 ? "Free camera" : "Camera 2 of 2: Camera (2)");
    }
}

// A camera's ZoomFactor is its own; the scene's stays the last one read, as a constant or as an
// envelope of its own.
TEST_F(ViewerCameraTest, EachCameraKeepsItsOwnZoom) {
    for (bool enveloped : {false, true}) {
        SCOPED_TRACE(enveloped);
        Scene* scene = two_camera_scene(1, enveloped);
        ASSERT_NE(scene, nullptr);
        const SceneCamera* second = scene->cameras->next->camera;
        EXPECT_EQ(scene->cameras->camera->has_zoom, 1);
        EXPECT_EQ(second->has_zoom, 1);
        ASSERT_EQ(evaluate(scene), 0);
        EXPECT_FLOAT_EQ(frame_record->camera.zoom, 6.4f);
        EXPECT_FLOAT_EQ(scene->zoom_factor, enveloped ? 3.2f : 6.4f);
        ASSERT_EQ(scene->zoom_envelope != nullptr, enveloped);
        if (!enveloped) continue;
        ASSERT_NE(second->zoom_envelope, scene->zoom_envelope);
        ASSERT_EQ(scene->zoom_envelope->key_count, 1);
        EXPECT_FLOAT_EQ(scene->zoom_envelope->keys->value, 6.4f);
        EXPECT_FLOAT_EQ(second->zoom_envelope->keys->value, 6.4f);
    }
}

// Drags and the wheel, turned into the free camera's moves.
TEST(ViewerCameraMove, DragsAndTheWheelBecomeMoves) {
    const float half_height = 0.25f; // zoom 4
    const int32_t height = 100;      // so a pixel is 0.005 of the distance at the target
    WindowPointer press = {};
    press.kind = WINDOW_POINTER_DOWN;
    press.button = WINDOW_BUTTON_LEFT;
    press.buttons = LEFT;
    struct Case {
        const char* what;
        WindowPointer pointer;
        ViewerMove move;
    } cases[] = {
        {"left drag", drag(LEFT, 10, -5), {VIEWER_MOVE_ORBIT, -4.0f, -2.0f}},
        {"middle drag", drag(MIDDLE, 10, -5), {VIEWER_MOVE_PAN, -0.05f, -0.025f}},
        {"shift and left drag", drag(LEFT, -20, 4, 1), {VIEWER_MOVE_PAN, 0.1f, 0.02f}},
        {"wheel away", wheel(2), {VIEWER_MOVE_DOLLY, 0.85f * 0.85f, 0}},
        {"wheel towards", wheel(-1), {VIEWER_MOVE_DOLLY, 1 / 0.85f, 0}},
        {"move without buttons", drag(0, 10, 10), {VIEWER_MOVE_NONE, 0, 0}},
        {"press", press, {VIEWER_MOVE_NONE, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerMove move = viewer_camera_move(&c.pointer, half_height, height);
        EXPECT_EQ(move.kind, c.move.kind);
        EXPECT_NEAR(move.a, c.move.a, 1e-5f);
        EXPECT_NEAR(move.b, c.move.b, 1e-5f);
    }
}

// The mouse and Home move the free camera only while it looks; with a scene camera Home is the
// transport's and the mouse is not taken.
TEST_F(ViewerCameraTest, TheMouseAndHomeMoveOnlyTheFreeCamera) {
    Scene* scene = two_camera_scene();
    ASSERT_NE(scene, nullptr);
    look(scene);
    WindowPointer turn = drag(LEFT, 10, 0);
    EXPECT_EQ(viewer_camera_pointer(&turn), 0);
    EXPECT_EQ(viewer_camera_home(), 0);
    EXPECT_EQ(viewer_camera_free(), nullptr);

    viewer_camera_next(200);
    viewer_camera_next(200);
    look(scene);
    ASSERT_NE(viewer_camera_free(), nullptr);
    const FreeCamera start = *viewer_camera_free();
    EXPECT_EQ(viewer_camera_pointer(&turn), 1);
    EXPECT_NEAR(viewer_camera_free()->heading, start.heading - 4.0f, 1e-4f);
    EXPECT_NEAR(viewer_camera_free()->distance, start.distance, 1e-5f);
    WindowPointer nearer = wheel(1);
    EXPECT_EQ(viewer_camera_pointer(&nearer), 1);
    EXPECT_NEAR(viewer_camera_free()->distance, start.distance * 0.85f, 1e-4f);
    WindowPointer pan = drag(MIDDLE, 0, 30);
    EXPECT_EQ(viewer_camera_pointer(&pan), 1);
    EXPECT_GT(viewer_camera_free()->target[1], start.target[1] + 0.1f);

    // Home frames the card again: its centre (drawing (0, 0, -12)) is the target.
    EXPECT_EQ(viewer_camera_home(), 1);
    look(scene);
    const float* target = viewer_camera_free()->target;
    EXPECT_NEAR(target[0], 0, 1e-4f);
    EXPECT_NEAR(target[1], 0, 1e-4f);
    EXPECT_NEAR(target[2], -12, 1e-4f);
}

// Another scene starts with its own camera again.
TEST_F(ViewerCameraTest, AnotherSceneStartsWithItsOwnCamera) {
    Scene* first = two_camera_scene();
    Scene* second = two_camera_scene();
    ASSERT_NE(second, nullptr);
    look(first);
    viewer_camera_next(100);
    viewer_camera_next(100);
    look(first);
    ASSERT_NE(viewer_camera_free(), nullptr);
    look(second);
    EXPECT_EQ(viewer_camera_free(), nullptr);
    EXPECT_EQ(viewer_camera_looking(), 0);
}

// The same scene loaded again from its file keeps the free camera where it was.
TEST_F(ViewerCameraTest, TheSameSceneLoadedAgainKeepsTheCamera) {
    Scene* first = two_camera_scene();
    ASSERT_NE(first, nullptr);
    look(first);
    viewer_camera_next(100);
    viewer_camera_next(100);
    look(first);
    WindowPointer pan = drag(MIDDLE, 40, 0);
    viewer_camera_pointer(&pan);
    const FreeCamera left = *viewer_camera_free();
    Scene* again = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    scenes.push_back(again);
    ASSERT_EQ(scene_load(again, first->path, nullptr), 0);
    look(again);
    ASSERT_NE(viewer_camera_free(), nullptr);
    EXPECT_EQ(viewer_camera_free()->target[0], left.target[0]);
    EXPECT_EQ(frame_record->camera.free, 1);
}

// An object alone (named .dat: it is found by its header) stands every layer where it was
// modelled, with the pivots and parents a scene loading its layers gives them, lit by one distant
// light and ambient light, without a camera.
TEST_F(ViewerCameraTest, AnObjectAloneStandsItsLayersAsModelled) {
    dir.write("Objects/pair.dat", two_layer_object());
    Scene* alone = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    scenes.push_back(alone);
    ASSERT_EQ(scene_load(alone, dir.at("Objects/pair.dat").c_str(), nullptr), 0);
    EXPECT_EQ(alone->object_alone, 1);
    EXPECT_EQ(alone->cameras, nullptr);
    ASSERT_NE(alone->lights, nullptr);
    EXPECT_EQ(alone->lights->light->type, LIGHT_DISTANT);
    EXPECT_GT(alone->ambient_intensity, 0.0f);
    EXPECT_NEAR(scene_play_length(alone), OBJECT_ALONE_SECONDS * 1000, 1);

    LwsWriter w;
    lws_begin(&w);
    lws_line(&w, "LoadObjectLayer 1 Objects/pair.dat");
    lws_line(&w, "LoadObjectLayer 2 Objects/pair.dat");
    lws_parent(&w, 1, 0);
    Scene* scene = load_scene(&w);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(alone->object_count, 2);
    ASSERT_EQ(scene->object_count, 2);
    for (int32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const SceneItem* mine = alone->item_table[i];
        const SceneItem* theirs = scene->item_table[i];
        EXPECT_EQ(mine->parent_index, theirs->parent_index);
        for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(mine->pivot[k], theirs->pivot[k]);
    }
    EXPECT_EQ(alone->item_table[1]->parent_index, 1);
    EXPECT_FLOAT_EQ(alone->item_table[1]->pivot[1], 2);

    // Every point drawn where the file has it (z negated into drawing axes).
    ASSERT_EQ(evaluate(alone), 0);
    const float modelled[2][3][3] = {{{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 2, -1}, {1, 2, -1}, {0, 3, -1}}};
    ASSERT_EQ(frame_record->object_count, 2);
    for (int32_t n = 0; n < 2; n++) {
        const FrameObject* drawn = &frame_record->objects[n];
        ASSERT_EQ(drawn->object->point_count, 3);
        for (int p = 0; p < 3; p++) {
            float world[3];
            matrix_transform_point(drawn->model, &drawn->points[3 * p], world);
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(world[k], modelled[n][p][k], 1e-5f) << n << " " << p << " " << k;
        }
    }
}

// An object alone starts on the free camera with every point in view, turns about the vertical
// axis once in its play, and stays where a drag leaves it.
TEST_F(ViewerCameraTest, AnObjectAloneTurnsUntilTheMouseMovesIt) {
    dir.write("Objects/pair.lwo", two_layer_object());
    Scene* alone = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    scenes.push_back(alone);
    ASSERT_EQ(scene_load(alone, dir.at("Objects/pair.lwo").c_str(), nullptr), 0);
    look(alone);
    ASSERT_NE(viewer_camera_free(), nullptr);
    EXPECT_EQ(frame_record->camera.free, 1);
    float start = viewer_camera_free()->heading;
    for (int32_t n = 0; n < frame_record->object_count; n++) {
        const FrameObject* drawn = &frame_record->objects[n];
        for (int p = 0; p < drawn->object->point_count; p++) {
            float world[3], eye[3];
            matrix_transform_point(drawn->model, &drawn->points[3 * p], world);
            matrix_transform_point(frame_record->camera.view, world, eye);
            ASSERT_LT(eye[2], 0.0f);
            EXPECT_LE(std::fabs(eye[0] / eye[2]), frame_record->camera.half_width);
            EXPECT_LE(std::fabs(eye[1] / eye[2]), frame_record->camera.half_height);
        }
    }
    // The light comes from the same side of the picture as the camera turns: from the upper left,
    // shining right, down and into the picture.
    ASSERT_EQ(frame_record->light_count, 1);
    float shines[3];
    matrix_transform_direction(frame_record->camera.view, frame_record->lights[0].world_direction, shines);
    EXPECT_GT(shines[0], 0.3f);
    EXPECT_LT(shines[1], -0.3f);
    EXPECT_LT(shines[2], -0.3f);
    look(alone, 0.25f); // a quarter of its play
    EXPECT_NEAR(viewer_camera_free()->heading, start + 90, 1e-2f);
    float turned[3];
    matrix_transform_direction(frame_record->camera.view, frame_record->lights[0].world_direction, turned);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(turned[i], shines[i], 1e-4f);
    WindowPointer turn = drag(LEFT, 10, 0);
    viewer_camera_pointer(&turn);
    look(alone, 0.5f);
    EXPECT_NEAR(viewer_camera_free()->heading, start + 90 - 4, 1e-2f);
    EXPECT_EQ(press_c(5000), "Free camera (the scene has no camera)");
    EXPECT_NE(viewer_camera_free(), nullptr);
}

// An object whose chunks run past its end is refused as its load would refuse it, naming it;
// nothing of it is kept.
TEST_F(ViewerCameraTest, ADamagedObjectAloneIsRefusedWithItsName) {
    std::vector<uint8_t> bytes = two_layer_object();
    bytes.resize(bytes.size() - 7);
    std::string path = dir.write("Objects/cut.lwo", bytes);
    Scene* alone = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    scenes.push_back(alone);
    EXPECT_EQ(scene_load(alone, path.c_str(), nullptr), STATUS_FAILED);
    EXPECT_TRUE(log.contains(path + " is damaged")) << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_EQ(alone->item_count, 0);
}
