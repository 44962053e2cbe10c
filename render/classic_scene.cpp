#include "render/classic_scene.h"

#include "render/classic_object.h"

#include <GL/gl.h>

void projection_setup(const Frame* frame) {
    if (frame == nullptr) return;
    const FrameCamera* camera = &frame->camera;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near rectangle is at distance 1 (half_width, half_height): at the near plane it is that
    // much smaller or larger. Scene cameras have their plane at 1, so their frustum is as it was.
    double n = camera->near_plane > 0.0f ? camera->near_plane : FRAME_NEAR_PLANE;
    glFrustum(-camera->half_width * n, camera->half_width * n, -camera->half_height * n,
              camera->half_height * n, n, FRAME_FAR_PLANE);
}

int camera_view_apply(const ItemTransform* t) {
    if (t == nullptr) return STATUS_MISSING_ARGUMENT;
    glRotatef(-t->bank, 0.0f, 0.0f, 1.0f);
    glRotatef(t->pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(t->heading, 0.0f, 1.0f, 0.0f);
    glTranslatef(-t->position[0], -t->position[1], -t->position[2]);
    return STATUS_OK;
}

// The view is the inverse of the whole chain (parent of parent, parent, camera), so a camera in a
// hierarchy sees what an object placed at its spot in the same hierarchy would face. Ancestors'
// scale and pivot do not move the camera.
void classic_camera_apply(const Frame* frame) {
    if (frame == nullptr) return;
    // The free camera has no item to turn by: its view is one matrix.
    if (frame->camera.free) {
        glMultMatrixf(frame->camera.view.m);
        return;
    }
    if (frame->camera.item < 0) return; // seen from the origin
    int32_t chain[FRAME_ANCESTOR_CAPACITY];
    int32_t depth = frame_ancestors(frame, frame->camera.item, chain);
    camera_view_apply(&frame->items[frame->camera.item].transform);
    for (int32_t d = 0; d < depth; d++) camera_view_apply(&frame->items[chain[d]].transform);
}

void ambient_setup(const float ambient[3]) {
    const GLfloat model[4] = {ambient[0], ambient[1], ambient[2], 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model);
}

// Point and spot lights shine in all directions from their place; a spot light's cone is not
// kept. Their positions keep the axes the content was lit with: a point light at (x, -y, z) and a
// spot light at (x, y, -z) of the position, whose z is already negated.
static void classic_local_light(const FrameLight* light, const float* p, GLenum l, const GLfloat diffuse[4]) {
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(l, GL_DIFFUSE, diffuse);
    if (light->type == LIGHT_POINT) glLightfv(l, GL_SPECULAR, black);
    glLightf(l, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(l, GL_LINEAR_ATTENUATION, 0.0f);
    glLightf(l, GL_QUADRATIC_ATTENUATION, 0.0f);
    glLightf(l, GL_SPOT_CUTOFF, 180.0f);
    if (light->type == LIGHT_POINT) glLightf(l, GL_SPOT_EXPONENT, 0.0f);
    const GLfloat point[4] = {p[0], -p[1], p[2], 1.0f};
    const GLfloat spot[4] = {p[0], p[1], -p[2], 1.0f};
    glLightfv(l, GL_POSITION, light->type == LIGHT_POINT ? point : spot);
}

// A distant light shines along -z turned by its heading, pitch and bank; its intensity goes into
// the diffuse alpha, as the content was lit with, not into the colour.
static void classic_distant_light(const FrameLight* light, const ItemTransform* t, GLenum l) {
    const GLfloat diffuse[4] = {light->color[0], light->color[1], light->color[2], light->intensity};
    const GLfloat direction[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    glLightfv(l, GL_DIFFUSE, diffuse);
    glRotatef(t->heading, 0.0f, -1.0f, 0.0f);
    glRotatef(t->pitch, -1.0f, 0.0f, 0.0f);
    glRotatef(t->bank, 0.0f, 0.0f, 1.0f);
    glLightfv(l, GL_POSITION, direction);
}

static int classic_is_light(int32_t number) {
    return number >= 0 && number < CLASSIC_LIGHT_COUNT;
}

int light_setup(const Frame* frame, const FrameLight* light) {
    if (frame == nullptr || light == nullptr) return STATUS_MISSING_ARGUMENT;
    int32_t type = light->type;
    if (!classic_is_light(light->number) || light->item < 0) return STATUS_FAILED;
    if (type != LIGHT_POINT && type != LIGHT_SPOT && type != LIGHT_DISTANT) return STATUS_FAILED;
    GLenum l = static_cast<GLenum>(GL_LIGHT0 + light->number);
    const ItemTransform* t = &frame->items[light->item].transform;
    const float* c = light->color;
    float i = light->intensity;
    glPushMatrix();
    // An object alone's lights go with the free camera (scene/frame.h): placed about the eye.
    if (frame->camera.free && frame->scene->object_alone) glLoadIdentity();
    if (type == LIGHT_DISTANT) {
        classic_distant_light(light, t, l);
    } else {
        // A spot light's diffuse alpha is 0, a point light's 1; lighting takes alpha from the
        // material, so neither shows.
        const GLfloat diffuse[4] = {c[0] * i, c[1] * i, c[2] * i, type == LIGHT_POINT ? 1.0f : 0.0f};
        classic_local_light(light, t->position, l, diffuse);
    }
    glPopMatrix();
    glEnable(l);
    return STATUS_OK;
}

int light_disable(const FrameLight* light) {
    if (light == nullptr) return STATUS_MISSING_ARGUMENT;
    if (!classic_is_light(light->number)) return STATUS_FAILED;
    glDisable(static_cast<GLenum>(GL_LIGHT0 + light->number));
    return STATUS_OK;
}

// Lights take GL_LIGHT0, GL_LIGHT1, ... by their place in the scene's list; from the ninth on
// light_setup refuses them, so only the first eight light the scene.
static void classic_lights(const Frame* frame) {
    for (int i = 0; i < CLASSIC_LIGHT_COUNT; i++) glDisable(static_cast<GLenum>(GL_LIGHT0 + i));
    ambient_setup(frame->ambient);
    for (int32_t n = 0; n < frame->light_count; n++) light_setup(frame, &frame->lights[n]);
}

static void classic_default_material(void) {
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT, GL_EMISSION, black);
    glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
}

// One object in one pass: its ancestors from the farthest down to the immediate parent, then
// itself at the unit scale.
static void classic_object(const Frame* frame, const FrameObject* drawn, int pass) {
    int32_t chain[FRAME_ANCESTOR_CAPACITY];
    int32_t depth = frame_ancestors(frame, drawn->item, chain);
    glPushMatrix();
    for (int32_t d = depth - 1; d >= 0; d--) object_transform_apply(&frame->items[chain[d]].transform, 1.0f);
    object_transform_apply(&drawn->transform, drawn->factor);
    object_draw(drawn, frame->scroll_offset, pass);
    glPopMatrix();
}

int scene_render(const Frame* frame) {
    if (frame == nullptr || frame->scene == nullptr) return STATUS_MISSING_ARGUMENT;
    glPolygonMode(GL_FRONT_AND_BACK, frame->lines_mode ? GL_LINE : GL_FILL);
    projection_setup(frame);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    classic_camera_apply(frame);
    classic_lights(frame);
    classic_default_material();
    object_draw_prepare();
    for (int pass = DRAW_PASS_OPAQUE; pass <= DRAW_PASS_BLENDED; pass++) {
        for (int32_t n = 0; n < frame->object_count; n++) classic_object(frame, &frame->objects[n], pass);
    }
    for (int32_t n = 0; n < frame->light_count; n++) light_disable(&frame->lights[n]);
    return STATUS_OK;
}
