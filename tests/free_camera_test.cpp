// The free camera's moves and views: orbit, pan and dolly change what each should and keep the
// rest, its view looks from its eye at its target, framing puts every drawn object in view, and
// a free camera started at a scene camera looks from there the same way.
#include "scene/free_camera.h"

#include "tests/support/scene_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr float PI = 3.14159265f;

float distance_of(const float a[3], const float b[3]) {
    float squares = 0.0f;
    for (int i = 0; i < 3; i++) squares += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(squares);
}

void expect_point(const float got[3], const float want[3], float tolerance = 1e-4f) {
    for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], want[i], tolerance) << "coordinate " << i;
}

// Where a point lands in the frame: x and y from -1 to 1 across the picture, and its depth in
// front of the eye.
struct Projected {
    float x, y, depth;
};

Projected project(const Frame* frame, const float world[3]) {
    float eye[3];
    matrix_transform_point(frame->camera.view, world, eye);
    return {eye[0] / -eye[2] / frame->camera.half_width, eye[1] / -eye[2] / frame->camera.half_height,
            -eye[2]};
}

} // namespace

TEST(FreeCameraMoves, EachMoveChangesWhatItShouldAndKeepsTheRest) {
    const FreeCamera start = {{1, 2, 3}, 5, 30, 10};
    struct Case {
        const char* what;
        void (*move)(FreeCamera*);
        float distance; // afterwards
        bool target_moves;
        float pitch; // afterwards
    } cases[] = {
        {"orbit", [](FreeCamera* c) { free_camera_orbit(c, 45, 20); }, 5, false, 30},
        {"orbit past straight down", [](FreeCamera* c) { free_camera_orbit(c, 0, -200); }, 5, false,
         -FREE_CAMERA_PITCH_LIMIT},
        {"pan", [](FreeCamera* c) { free_camera_pan(c, 0.5f, -0.25f); }, 5, true, 10},
        {"dolly in", [](FreeCamera* c) { free_camera_dolly(c, 0.5f); }, 2.5f, false, 10},
        {"dolly by nothing", [](FreeCamera* c) { free_camera_dolly(c, 0); }, 5, false, 10},
        {"dolly onto the target", [](FreeCamera* c) { free_camera_dolly(c, 1e-9f); },
         FREE_CAMERA_MIN_DISTANCE, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeCamera camera = start;
        float eye_before[3];
        free_camera_eye(&camera, eye_before);
        c.move(&camera);
        float eye[3];
        free_camera_eye(&camera, eye);
        EXPECT_NEAR(camera.distance, c.distance, 1e-6f);
        EXPECT_NEAR(distance_of(eye, camera.target), c.distance, 1e-4f);
        EXPECT_NEAR(camera.pitch, c.pitch, 1e-4f);
        EXPECT_EQ(distance_of(camera.target, start.target) > 1e-3f, c.target_moves);
    }
}

// A pan moves eye and target by the same step, along the picture's right and up, in shares of
// the distance: the picture at the target moves as fast whatever the distance.
TEST(FreeCameraMoves, APanMovesEyeAndTargetAlongThePicture) {
    for (float distance : {2.0f, 200.0f}) {
        SCOPED_TRACE(distance);
        FreeCamera camera = {{0, 0, 0}, distance, 90, 0}; // the eye on +x, its right is -z
        float before[3];
        free_camera_eye(&camera, before);
        free_camera_pan(&camera, 0.5f, 0.25f);
        const float target[3] = {0, 0.25f * distance, -0.5f * distance};
        expect_point(camera.target, target, 1e-3f);
        float eye[3];
        free_camera_eye(&camera, eye);
        const float moved[3] = {before[0], before[1] + 0.25f * distance, before[2] - 0.5f * distance};
        expect_point(eye, moved, 1e-3f);
    }
}

TEST(FreeCameraMoves, TheViewLooksFromTheEyeAtTheTargetWithUpAbove) {
    for (float heading : {0.0f, 90.0f, -135.0f}) {
        for (float pitch : {0.0f, 40.0f, -80.0f}) {
            SCOPED_TRACE(std::to_string(heading) + " " + std::to_string(pitch));
            FreeCamera camera = {{1, -2, 3}, 4, heading, pitch};
            Matrix4 view = free_camera_view(&camera);
            float eye[3], at[3], seen[3];
            free_camera_eye(&camera, eye);
            matrix_transform_point(view, eye, at);
            const float origin[3] = {0, 0, 0};
            expect_point(at, origin);
            matrix_transform_point(view, camera.target, seen);
            const float ahead[3] = {0, 0, -4};
            expect_point(seen, ahead);
            float right[3], up[3], up_seen[3];
            free_camera_axes(&camera, right, up);
            matrix_transform_direction(view, up, up_seen);
            const float y[3] = {0, 1, 0};
            expect_point(up_seen, y);
            EXPECT_GE(up[1], 0.0f); // never upside down
        }
    }
}

class FreeCameraSceneTest : public SceneFixture {};

// Objects far apart and of different sizes, one of them turned and scaled by a parent: framed
// from several sides, every point drawn is inside the picture and in front of the eye, and the
// picture is not mostly empty.
TEST_F(FreeCameraSceneTest, FramingPutsEveryDrawnObjectInView) {
    ObjectSpec ball;
    ball.mesh = mesh_sphere(1.0f, 12, 8);
    write_object("ball", ball);
    write_object("card", flat_quad(-3, -1, 3, 1, 1, 1, 1));
    LwsWriter w;
    scene_start(&w, 320, 180);
    scene_object(&w, "ball", placed_at(10, 0, 0));
    scene_object(&w, "card", placed_at(-4, 6, 20, PI / 3));
    lws_null_object(&w, "Carrier");
    scene_place(&w, "ObjectMotion", placed_at(0, -5, 0, 0, PI / 4));
    scene_object(&w, "ball", placed_at(0, 0, 3));
    lws_parent(&w, 1, 2);
    Scene* scene = load_scene(&w);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(evaluate(scene), 0);
    FreeCameraBox box = {};
    ASSERT_GT(free_camera_bounds(frame_record, &box), 0);
    for (float heading : {0.0f, 75.0f, 200.0f}) {
        SCOPED_TRACE(heading);
        FreeCamera camera = {{0, 0, 0}, 1, heading, 25};
        free_camera_frame(&camera, &box, frame_record->camera.half_width, frame_record->camera.half_height);
        SceneView view = {};
        free_camera_apply(&camera, &view);
        ASSERT_EQ(scene_evaluate(scene, 0, &view, frame_record), 0);
        float widest = 0.0f;
        for (int32_t n = 0; n < frame_record->object_count; n++) {
            const FrameObject* drawn = &frame_record->objects[n];
            for (int32_t p = 0; p < drawn->object->point_count; p++) {
                float world[3];
                matrix_transform_point(drawn->model, &drawn->points[3 * p], world);
                Projected at = project(frame_record, world);
                ASSERT_GT(at.depth, frame_record->camera.near_plane) << "object " << n << " point " << p;
                ASSERT_LE(std::fabs(at.x), 1.0f) << "object " << n << " point " << p;
                ASSERT_LE(std::fabs(at.y), 1.0f) << "object " << n << " point " << p;
                widest = std::fmax(widest, std::fmax(std::fabs(at.x), std::fabs(at.y)));
            }
        }
        EXPECT_GT(widest, 0.25f); // the enclosing sphere is framed, so a long box seen end on is smaller
    }
}

// A small object framed close by keeps its near plane in front of it.
TEST_F(FreeCameraSceneTest, ASmallObjectFramedCloseIsNotCutByTheNearPlane) {
    write_object("bead", flat_quad(-0.01f, -0.01f, 0.01f, 0.01f, 1, 1, 1));
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "bead", placed_at(0, 0, 0));
    Scene* scene = load_scene(&w);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(evaluate(scene), 0);
    FreeCameraBox box = {};
    ASSERT_EQ(free_camera_bounds(frame_record, &box), 4);
    FreeCamera camera = {{0, 0, 0}, 1, 0, 0};
    free_camera_frame(&camera, &box, frame_record->camera.half_width, frame_record->camera.half_height);
    EXPECT_LT(camera.distance, FRAME_NEAR_PLANE);
    SceneView view = {};
    free_camera_apply(&camera, &view);
    ASSERT_EQ(scene_evaluate(scene, 0, &view, frame_record), 0);
    EXPECT_LT(frame_record->camera.near_plane, camera.distance * 0.5f);
    EXPECT_EQ(frame_record->camera.free, 1);
    EXPECT_EQ(frame_record->camera.item, -1);
}

// Started at a turned scene camera, the free camera's eye is the camera's and it looks the same
// way: the object the camera faces is where it was in the picture.
TEST_F(FreeCameraSceneTest, StartedAtASceneCameraItLooksFromThereTheSameWay) {
    write_object("card", flat_quad(-1, -1, 1, 1, 1, 1, 1));
    LwsWriter w;
    scene_start(&w);
    scene_object(&w, "card", placed_at(3, 1, 8));
    scene_camera(&w, placed_at(1, 2, -1, PI / 8, PI / 16));
    Scene* scene = load_scene(&w);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(evaluate(scene), 0);
    Matrix4 scene_view = frame_record->camera.view;
    float scene_eye[3];
    for (int i = 0; i < 3; i++) scene_eye[i] = frame_record->camera.position[i];
    const float centre[3] = {6, 2, -16}; // the card's, in drawing axes (unit scale 2)
    Projected before = project(frame_record, centre);
    FreeCameraBox box = {};
    free_camera_bounds(frame_record, &box);
    FreeCamera camera = {};
    free_camera_from_view(&camera, scene_view, &box, frame_record->camera.half_width,
                          frame_record->camera.half_height);
    float eye[3];
    free_camera_eye(&camera, eye);
    expect_point(eye, scene_eye, 1e-3f);
    SceneView view = {};
    view.width = 160;
    view.height = 120;
    free_camera_apply(&camera, &view);
    ASSERT_EQ(scene_evaluate(scene, 0, &view, frame_record), 0);
    Projected after = project(frame_record, centre);
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-3f);
    EXPECT_NEAR(after.depth, before.depth, 1e-3f);
}
