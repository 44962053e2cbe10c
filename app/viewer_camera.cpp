#include "app/viewer_camera.h"

#include "app/notice.h"
#include "core/text.h"
#include "platform/window.h"
#include "scene/object_alone.h"

#include <cmath>
#include <cstring>

// How the free camera is to be placed at the next frame.
enum ViewerPlace : int32_t {
    VIEWER_PLACED = 0,      // it is where the user put it
    VIEWER_FROM_CAMERA,     // at the scene camera that looked before it (framed without one)
    VIEWER_FRAME,           // framing what is drawn, turned as it is (Home)
    VIEWER_FRAME_FROM_FRONT // framing what is drawn, from the front and a little above
};
static constexpr int32_t VIEWER_FREE = -1;

static struct {
    const Scene* scene;   // the scene of the last frame
    char path[TEXT_SIZE]; // its path: a scene loaded again from it keeps the camera
    int32_t camera;       // the scene camera that looks (from 0), or VIEWER_FREE
    int32_t chosen;       // 1: C was pressed for this scene (else the scene's own camera looks)
    FreeCamera free;
    int32_t place;        // ViewerPlace
    int32_t place_camera; // the camera the free camera started at, whose zoom it keeps
    int32_t free_made;    // 1: the free camera of this scene has been placed once
    int32_t turning;      // 1: the object alone turns
    float turn_heading;   // its heading at the start of its play
    float half_height;    // of the last placement's frame, for the pan
    int32_t height;       // of the last frame, pixels
} viewer;

ViewerMove viewer_camera_move(const WindowPointer* pointer, float half_height, int32_t view_height) {
    ViewerMove move = {VIEWER_MOVE_NONE, 0.0f, 0.0f};
    if (pointer == nullptr) return move;
    if (pointer->kind == WINDOW_POINTER_WHEEL) {
        move = {VIEWER_MOVE_DOLLY, std::pow(VIEWER_DOLLY_PER_NOTCH, pointer->wheel), 0.0f};
        return move;
    }
    if (pointer->kind != WINDOW_POINTER_MOVE) return move;
    int left = (pointer->buttons & (1 << (WINDOW_BUTTON_LEFT - 1))) != 0;
    int middle = (pointer->buttons & (1 << (WINDOW_BUTTON_MIDDLE - 1))) != 0;
    float dx = static_cast<float>(pointer->dx);
    float dy = static_cast<float>(pointer->dy);
    if (middle || (left && pointer->shift)) {
        // The picture follows the pointer: the camera moves the other way across, and up when the
        // pointer goes down (window rows grow downwards).
        float per_pixel = view_height > 0 ? 2.0f * half_height / static_cast<float>(view_height) : 0.0f;
        move = {VIEWER_MOVE_PAN, -dx * per_pixel, dy * per_pixel};
    } else if (left) {
        move = {VIEWER_MOVE_ORBIT, -dx * VIEWER_ORBIT_DEGREES_PER_PIXEL, dy * VIEWER_ORBIT_DEGREES_PER_PIXEL};
    }
    return move;
}

void viewer_camera_reset(void) {
    viewer = {};
    viewer.camera = 0;
}

static int32_t viewer_start_camera(const Scene* scene) {
    int32_t count = scene_camera_count(scene);
    return scene->current_camera >= 0 && scene->current_camera < count ? scene->current_camera : 0;
}

static void viewer_start(const Scene* scene) {
    viewer_camera_reset();
    viewer.scene = scene;
    viewer.camera = viewer_start_camera(scene);
    if (!scene->object_alone) return;
    viewer.camera = VIEWER_FREE;
    viewer.chosen = 1;
    viewer.free_made = 1;
    viewer.place = VIEWER_FRAME_FROM_FRONT;
    viewer.turning = 1;
}

// The view of the scene camera the free camera starts at, evaluated on a frame of its own: the
// drawn frame of this moment is not made yet.
static void viewer_place(const SceneView* view) {
    Frame* frame = frame_create();
    FreeCamera* free = &viewer.free;
    if (frame == nullptr) {
        *free = FreeCamera{{0.0f, 0.0f, 0.0f}, 10.0f, VIEWER_START_HEADING, VIEWER_START_PITCH};
        viewer.place = VIEWER_PLACED;
        return;
    }
    SceneView look = *view;
    look.camera_kind = VIEW_CAMERA_ITEM;
    look.camera_item = scene_camera(view->scene, viewer.place_camera);
    scene_evaluate(view->scene, frame_scene_time(view->scene, view->time_fraction), &look, frame);
    FreeCameraBox box = {};
    free_camera_bounds(frame, &box);
    const FrameCamera* camera = &frame->camera;
    viewer.half_height = camera->half_height;
    if (viewer.place == VIEWER_FROM_CAMERA && camera->item >= 0) {
        free_camera_from_view(free, camera->view, &box, camera->half_width, camera->half_height);
    } else {
        if (viewer.place != VIEWER_FRAME)
            *free = FreeCamera{{0.0f, 0.0f, 0.0f}, 10.0f, VIEWER_START_HEADING, VIEWER_START_PITCH};
        free_camera_frame(free, &box, camera->half_width, camera->half_height);
    }
    frame_destroy(frame);
    viewer.place = VIEWER_PLACED;
    viewer.turn_heading = free->heading;
}

// The same scene loaded again (R, or its files changed): the camera that looked goes on looking,
// the free camera stays where it was, unless the scene has lost that camera.
static void viewer_follow(const Scene* scene) {
    viewer.scene = scene;
    if (viewer.camera != VIEWER_FREE && viewer.camera >= scene_camera_count(scene)) {
        viewer.camera = viewer_start_camera(scene);
        viewer.chosen = 0;
    }
}

void viewer_camera_view(SceneView* view) {
    if (view == nullptr || view->scene == nullptr) return;
    if (view->scene != viewer.scene) {
        if (viewer.scene != nullptr && strcmp(viewer.path, view->scene->path) == 0)
            viewer_follow(view->scene);
        else
            viewer_start(view->scene);
        text_copy(viewer.path, sizeof viewer.path, view->scene->path);
    }
    viewer.height = view->height;
    if (viewer.camera != VIEWER_FREE) {
        if (!viewer.chosen) return; // the scene's own camera, as every view without a choice
        view->camera_kind = VIEW_CAMERA_ITEM;
        view->camera_item = scene_camera(view->scene, viewer.camera);
        return;
    }
    if (viewer.place != VIEWER_PLACED) viewer_place(view);
    // Once round in the scene's play, on the show's clock: it stands while the show is paused,
    // follows a seek, and the end of one play meets the start of the next.
    if (viewer.turning)
        viewer.free.heading = std::fmod(viewer.turn_heading + view->time_fraction * 360.0f, 360.0f);
    view->camera_item = scene_camera(view->scene, viewer.place_camera);
    free_camera_apply(&viewer.free, view);
}

void viewer_camera_next(int32_t tick) {
    const Scene* scene = viewer.scene;
    if (scene == nullptr) return;
    int32_t count = scene_camera_count(scene);
    int32_t was = viewer.camera;
    viewer.chosen = 1;
    viewer.camera =
        was == VIEWER_FREE ? (count > 0 ? 0 : VIEWER_FREE) : (was + 1 < count ? was + 1 : VIEWER_FREE);
    if (viewer.camera == VIEWER_FREE) {
        // Only the first time: afterwards the free camera is where the user left it.
        if (was != VIEWER_FREE && !viewer.free_made) {
            viewer.free_made = 1;
            viewer.place = VIEWER_FROM_CAMERA;
            viewer.place_camera = was;
        }
        notice_say(tick, count > 0 ? "Free camera" : "Free camera (the scene has no camera)");
        return;
    }
    const SceneItem* item = scene_camera(scene, viewer.camera);
    const char* name = item != nullptr && item->camera != nullptr && item->camera->name[0] != '\0'
                           ? item->camera->name
                           : "Camera";
    notice_say(tick, "Camera %d of %d: %s", viewer.camera + 1, count, name);
}

int viewer_camera_home(void) {
    if (viewer.scene == nullptr || viewer.camera != VIEWER_FREE) return 0;
    viewer.place = VIEWER_FRAME;
    viewer.turning = 0;
    return 1;
}

int viewer_camera_pointer(const WindowPointer* pointer) {
    if (pointer == nullptr || viewer.scene == nullptr || viewer.camera != VIEWER_FREE) return 0;
    // Whatever the mouse does to the free camera stops the object alone turning: it stays where
    // the user puts it.
    int touched = pointer->kind == WINDOW_POINTER_DOWN || pointer->kind == WINDOW_POINTER_WHEEL ||
                  (pointer->kind == WINDOW_POINTER_MOVE && pointer->buttons != 0);
    if (touched) viewer.turning = 0;
    if (viewer.place != VIEWER_PLACED) return touched;
    ViewerMove move = viewer_camera_move(pointer, viewer.half_height, viewer.height);
    switch (move.kind) {
    case VIEWER_MOVE_ORBIT:
        free_camera_orbit(&viewer.free, move.a, move.b);
        break;
    case VIEWER_MOVE_PAN:
        free_camera_pan(&viewer.free, move.a, move.b);
        break;
    case VIEWER_MOVE_DOLLY:
        free_camera_dolly(&viewer.free, move.a);
        break;
    default:
        break;
    }
    return touched;
}

const FreeCamera* viewer_camera_free(void) {
    return viewer.scene != nullptr && viewer.camera == VIEWER_FREE ? &viewer.free : nullptr;
}

int32_t viewer_camera_looking(void) {
    return viewer.camera;
}
