// Free camera: the viewer's own camera, which looks at a target from a distance, turned about it
// by a heading and a pitch, and the moves a user makes with it: orbit about the target, pan in
// the view plane, dolly towards the target, and framing a box so that all of it is in view.
//
// Everything is in drawing axes (scene/frame.h: x right, y up, -z into the screen). With heading
// and pitch 0 the eye is on +z of the target, looking down -z, as a scene without a camera is
// seen; a positive heading moves the eye towards +x, a positive pitch raises it. There is no bank:
// up is always +y, so the pitch stops short of straight up and down.
//
// The record is plain data: the viewer (app/viewer_camera.h) keeps one and hands its view matrix
// to a frame through the SceneView (free_camera_apply). This module keeps no state, draws nothing
// and allocates nothing.
#pragma once

#include "core/matrix.h"
#include "scene/frame.h"

#include <cstdint>

// Degrees: beyond this the eye would look straight down, where heading no longer turns the view.
constexpr float FREE_CAMERA_PITCH_LIMIT = 89.0f;
// The nearest a dolly may come to the target, and the farthest, so that a wheel held down can
// neither reach the target (the view would turn undefined) nor overflow.
constexpr float FREE_CAMERA_MIN_DISTANCE = 1e-4f;
constexpr float FREE_CAMERA_MAX_DISTANCE = 1e12f;
// Framing leaves this much room around the box's enclosing sphere (10 %).
constexpr float FREE_CAMERA_MARGIN = 1.1f;
// The near plane follows the distance (a hundredth of it), so that a small object close by is not
// cut; it is never farther than a scene camera's.
constexpr float FREE_CAMERA_NEAR_SHARE = 0.01f;

struct FreeCamera {
    float target[3]; // what the camera turns about and looks at
    float distance;  // from the eye to the target
    float heading;   // degrees about +y
    float pitch;     // degrees, within +-FREE_CAMERA_PITCH_LIMIT
};

// A box in drawing axes; empty (count 0) until a point is added.
struct FreeCameraBox {
    float min[3];
    float max[3];
    int32_t count; // points taken in
};

// Where the eye is.
void free_camera_eye(const FreeCamera* camera, float eye[3]);
// The camera's right and up directions in drawing axes (length 1).
void free_camera_axes(const FreeCamera* camera, float right[3], float up[3]);
// Drawing axes to the eye: turns and a move, no scale.
Matrix4 free_camera_view(const FreeCamera* camera);
// The near plane for the camera's distance.
float free_camera_near(const FreeCamera* camera);

// Heading and pitch turned by the degrees given (the pitch kept within its limit); the target
// and the distance stay.
void free_camera_orbit(FreeCamera* camera, float heading, float pitch);
// Target and eye moved together along the camera's right and up directions, by right and up
// given in shares of the distance, so that a pan moves the picture at the target as fast at
// any distance.
void free_camera_pan(FreeCamera* camera, float right, float up);
// The distance times factor (a factor not above 0 changes nothing), kept within its limits.
void free_camera_dolly(FreeCamera* camera, float factor);

// The drawn objects of frame (opacity above 0) at the frame's time: every point of the shape
// drawn, through its model matrix, into box (made empty first). The number of points taken.
int32_t free_camera_bounds(const Frame* frame, FreeCameraBox* box);
// Target at the box's centre and the distance at which the box's enclosing sphere, with
// FREE_CAMERA_MARGIN, fits the frame's narrower side (half_width and half_height: the near
// rectangle at distance 1, FrameCamera's); heading and pitch stay. An empty box: nothing.
void free_camera_frame(FreeCamera* camera, const FreeCameraBox* box, float half_width, float half_height);
// The camera at the eye of view (drawing axes to the eye of a scene camera), looking where it
// looks (its bank left out): the target on its line of sight, at the box centre's depth when that
// is in front of the eye, else at the distance that frames the box, else 10 units away.
void free_camera_from_view(FreeCamera* camera, const Matrix4& view, const FreeCameraBox* box,
                           float half_width, float half_height);

// view looks through the camera (VIEW_CAMERA_FREE, its view matrix and near plane); its
// camera_item, the camera whose zoom it takes, is left as it was.
void free_camera_apply(const FreeCamera* camera, SceneView* view);
