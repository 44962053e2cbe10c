#include "scene/free_camera.h"

#include <cmath>

// The target's distance when nothing says how far the camera looks: ten units, a few metres of
// LightWave content.
static constexpr float FREE_CAMERA_DEFAULT_DISTANCE = 10.0f;
// A box of one point has no size: it is framed as a sphere of this radius.
static constexpr float FREE_CAMERA_MIN_RADIUS = 1e-3f;

static float free_camera_radians(float degrees) {
    return degrees / DEGREES_PER_RADIAN;
}

static float free_camera_clamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

// From the target towards the eye, length 1.
static void free_camera_back(const FreeCamera* camera, float back[3]) {
    float h = free_camera_radians(camera->heading);
    float p = free_camera_radians(camera->pitch);
    back[0] = std::sin(h) * std::cos(p);
    back[1] = std::sin(p);
    back[2] = std::cos(h) * std::cos(p);
}

void free_camera_eye(const FreeCamera* camera, float eye[3]) {
    float back[3];
    free_camera_back(camera, back);
    for (int i = 0; i < 3; i++) eye[i] = camera->target[i] + back[i] * camera->distance;
}

// The camera is turned by R_y(heading) R_x(-pitch): its right is R_y's x axis, its up the turned y.
void free_camera_axes(const FreeCamera* camera, float right[3], float up[3]) {
    float h = free_camera_radians(camera->heading);
    float p = free_camera_radians(camera->pitch);
    right[0] = std::cos(h);
    right[1] = 0.0f;
    right[2] = -std::sin(h);
    up[0] = -std::sin(p) * std::sin(h);
    up[1] = std::cos(p);
    up[2] = -std::sin(p) * std::cos(h);
}

// The inverse of T(eye) R_y(heading) R_x(-pitch).
Matrix4 free_camera_view(const FreeCamera* camera) {
    float eye[3];
    free_camera_eye(camera, eye);
    Matrix4 view = matrix_rotate(matrix_identity(), camera->pitch, 1.0f, 0.0f, 0.0f);
    view = matrix_rotate(view, -camera->heading, 0.0f, 1.0f, 0.0f);
    return matrix_translate(view, -eye[0], -eye[1], -eye[2]);
}

float free_camera_near(const FreeCamera* camera) {
    float near_plane = camera->distance * FREE_CAMERA_NEAR_SHARE;
    return near_plane < FRAME_NEAR_PLANE ? near_plane : FRAME_NEAR_PLANE;
}

void free_camera_orbit(FreeCamera* camera, float heading, float pitch) {
    camera->heading = std::fmod(camera->heading + heading, 360.0f);
    camera->pitch =
        free_camera_clamp(camera->pitch + pitch, -FREE_CAMERA_PITCH_LIMIT, FREE_CAMERA_PITCH_LIMIT);
}

void free_camera_pan(FreeCamera* camera, float right, float up) {
    float r[3];
    float u[3];
    free_camera_axes(camera, r, u);
    for (int i = 0; i < 3; i++) camera->target[i] += (r[i] * right + u[i] * up) * camera->distance;
}

void free_camera_dolly(FreeCamera* camera, float factor) {
    if (!(factor > 0.0f)) return;
    camera->distance =
        free_camera_clamp(camera->distance * factor, FREE_CAMERA_MIN_DISTANCE, FREE_CAMERA_MAX_DISTANCE);
}

static void free_camera_take(FreeCameraBox* box, const float p[3]) {
    for (int i = 0; i < 3; i++) {
        if (box->count == 0 || p[i] < box->min[i]) box->min[i] = p[i];
        if (box->count == 0 || p[i] > box->max[i]) box->max[i] = p[i];
    }
    box->count++;
}

int32_t free_camera_bounds(const Frame* frame, FreeCameraBox* box) {
    *box = FreeCameraBox{};
    for (int32_t n = 0; n < frame->object_count; n++) {
        const FrameObject* drawn = &frame->objects[n];
        if (drawn->opacity <= 0.0f || drawn->points == nullptr) continue;
        for (int32_t p = 0; p < drawn->object->point_count; p++) {
            float world[3];
            matrix_transform_point(drawn->model, &drawn->points[3 * p], world);
            if (std::isfinite(world[0]) && std::isfinite(world[1]) && std::isfinite(world[2]))
                free_camera_take(box, world);
        }
    }
    return box->count;
}

// The distance at which a sphere of the box's radius fills the narrower half angle, with margin.
static float free_camera_framing(const FreeCameraBox* box, float half_width, float half_height) {
    float squares = 0.0f;
    for (int i = 0; i < 3; i++) squares += (box->max[i] - box->min[i]) * (box->max[i] - box->min[i]);
    float radius = std::sqrt(squares) * 0.5f;
    if (radius < FREE_CAMERA_MIN_RADIUS) radius = FREE_CAMERA_MIN_RADIUS;
    float tangent = half_width < half_height ? half_width : half_height;
    if (!(tangent > 0.0f)) tangent = 1.0f / SCENE_DEFAULT_ZOOM;
    float sine = tangent / std::sqrt(1.0f + tangent * tangent);
    return radius / sine * FREE_CAMERA_MARGIN;
}

void free_camera_frame(FreeCamera* camera, const FreeCameraBox* box, float half_width, float half_height) {
    if (box->count == 0) return;
    for (int i = 0; i < 3; i++) camera->target[i] = (box->min[i] + box->max[i]) * 0.5f;
    camera->distance = free_camera_clamp(free_camera_framing(box, half_width, half_height),
                                         FREE_CAMERA_MIN_DISTANCE, FREE_CAMERA_MAX_DISTANCE);
}

// The eye's +z in drawing axes (the view's third row, the direction from what it looks at
// towards the eye) gives heading and pitch; the eye is where the view's inverse puts the origin.
void free_camera_from_view(FreeCamera* camera, const Matrix4& view, const FreeCameraBox* box,
                           float half_width, float half_height) {
    float back[3] = {view.m[2], view.m[6], view.m[10]};
    float length = std::sqrt(back[0] * back[0] + back[1] * back[1] + back[2] * back[2]);
    if (!(length > 0.0f)) {
        back[0] = back[1] = 0.0f;
        back[2] = length = 1.0f;
    }
    for (float& b : back) b /= length;
    Matrix4 inverse = matrix_identity();
    matrix_affine_inverse(view, &inverse);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float eye[3];
    matrix_transform_point(inverse, origin, eye);
    camera->pitch = free_camera_clamp(std::asin(free_camera_clamp(back[1], -1.0f, 1.0f)) * DEGREES_PER_RADIAN,
                                      -FREE_CAMERA_PITCH_LIMIT, FREE_CAMERA_PITCH_LIMIT);
    camera->heading = std::atan2(back[0], back[2]) * DEGREES_PER_RADIAN;
    float distance = FREE_CAMERA_DEFAULT_DISTANCE;
    if (box->count > 0) {
        float depth = 0.0f;
        for (int i = 0; i < 3; i++) depth += ((box->min[i] + box->max[i]) * 0.5f - eye[i]) * -back[i];
        distance =
            depth > FREE_CAMERA_MIN_DISTANCE ? depth : free_camera_framing(box, half_width, half_height);
    }
    camera->distance = free_camera_clamp(distance, FREE_CAMERA_MIN_DISTANCE, FREE_CAMERA_MAX_DISTANCE);
    // The eye stays where the scene camera was: the target is put in front of it along the
    // direction the clamped pitch and heading give.
    float turned[3];
    free_camera_back(camera, turned);
    for (int i = 0; i < 3; i++) camera->target[i] = eye[i] - turned[i] * camera->distance;
}

void free_camera_apply(const FreeCamera* camera, SceneView* view) {
    view->camera_kind = VIEW_CAMERA_FREE;
    view->camera_view = free_camera_view(camera);
    view->camera_near = free_camera_near(camera);
}
