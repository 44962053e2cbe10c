#include "scene/render.h"

#include "object/draw.h"
#include "object/morph.h"

#include <GL/gl.h>

// The renderer's scratch space: the ancestor walk's, reused by every walk. The scene time and the
// scene's unit scale are arguments of the functions that use them, never kept here.
struct RenderState {
    int32_t depth;                                     // ancestors collected by the last walk
    ItemTransform ancestors[RENDER_ANCESTOR_CAPACITY]; // immediate parent first
    const SceneItem* chain[SCENE_ITEM_CAPACITY];       // the items met on the walk
};

static RenderState render_state;

// Values of channels an item does not have: no move, no turn, unit scale.
static constexpr float RENDER_NO_POSITION = 0.0f;
static constexpr float RENDER_NO_SCALE = 1.0f;
static constexpr int32_t RENDER_FIRST_SCALE_CHANNEL = 6;

float scene_render_time(const Scene* scene) {
    if (scene == nullptr) return 0.0f;
    return scene->last_frame / scene->frames_per_second * scene->time_fraction;
}

int32_t item_channel_keys(const SceneItem* item, int32_t n) {
    if (item == nullptr || item->channels == nullptr || n < 0 || n >= item->channel_count) return 0;
    const Envelope* channel = &item->channels[n];
    return channel->keys != nullptr && channel->key_count > 0 ? channel->key_count : 0;
}

float item_channel_value(const SceneItem* item, int32_t n, float time) {
    if (item_channel_keys(item, n) > 0) return envelope_evaluate(&item->channels[n], time);
    int scale = n >= RENDER_FIRST_SCALE_CHANNEL && n < RENDER_MOTION_CHANNELS;
    return scale ? RENDER_NO_SCALE : RENDER_NO_POSITION;
}

// Where the item stands at the scene time, in the file's axes: channels 0..2 x scale, and
// heading, pitch and bank (channels 3..5) in degrees. Items, lights and the camera each move it to
// drawing axes their own way.
struct RenderPose {
    float position[3];
    float heading;
    float pitch;
    float bank;
};

static RenderPose render_pose(const SceneItem* item, float scale, float time) {
    RenderPose pose;
    for (int i = 0; i < 3; i++) pose.position[i] = item_channel_value(item, i, time) * scale;
    pose.heading = item_channel_value(item, 3, time) * DEGREES_PER_RADIAN;
    pose.pitch = item_channel_value(item, 4, time) * DEGREES_PER_RADIAN;
    pose.bank = item_channel_value(item, 5, time) * DEGREES_PER_RADIAN;
    return pose;
}

static float render_envelope_or(const Envelope* envelope, float constant, float time) {
    return envelope != nullptr ? envelope_evaluate(envelope, time) : constant;
}

void item_transform_compute(ItemTransform* transform, const SceneItem* item, float scale, float time) {
    if (transform == nullptr || item == nullptr) return;
    RenderPose pose = render_pose(item, scale, time);
    transform->position[0] = pose.position[0];
    transform->position[1] = pose.position[1];
    transform->position[2] = -pose.position[2];
    transform->pitch = pose.pitch;
    transform->heading = pose.heading;
    transform->bank = pose.bank;
    for (int i = 0; i < 3; i++)
        transform->scale[i] = item_channel_value(item, RENDER_FIRST_SCALE_CHANNEL + i, time);
    transform->pivot_offset[0] = -item->pivot[0];
    transform->pivot_offset[1] = -item->pivot[1];
    transform->pivot_offset[2] = item->pivot[2];
}

// The width of a frame of height 1: from FrameSize, else from the viewport (a scene without a
// FrameSize line), else 4:3, the shape of every resolution the show offers (a minimised window
// has a viewport 0 high).
static float render_aspect(const Scene* scene) {
    if (scene->frame_width > 0 && scene->frame_height > 0)
        return static_cast<float>(static_cast<double>(scene->frame_width) / scene->frame_height);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] > 0 && viewport[3] > 0)
        return static_cast<float>(static_cast<double>(viewport[2]) / viewport[3]);
    return 4.0f / 3.0f;
}

void projection_setup(const Scene* scene, float time) {
    if (scene == nullptr) return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    float zoom = render_envelope_or(scene->zoom_envelope, scene->zoom_factor, time);
    if (zoom == 0.0f) zoom = RENDER_DEFAULT_ZOOM;
    float w = render_aspect(scene) / zoom;
    glFrustum(-w, w, -1.0f / zoom, 1.0f / zoom, 1.0, RENDER_FAR_PLANE);
}

int camera_view_apply(const SceneCamera* camera) {
    if (camera == nullptr) return STATUS_MISSING_ARGUMENT;
    glRotatef(-camera->bank, 0.0f, 0.0f, 1.0f);
    glRotatef(camera->pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(camera->heading, 0.0f, 1.0f, 0.0f);
    glTranslatef(-camera->position[0], -camera->position[1], camera->position[2]);
    return STATUS_OK;
}

void ambient_setup(float red, float green, float blue, float intensity) {
    const GLfloat ambient[4] = {red * intensity, green * intensity, blue * intensity, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

static int render_is_gl_light(int32_t light) {
    return light >= GL_LIGHT0 && light <= GL_LIGHT7;
}

// Point and spot lights shine in all directions from their place; a spot light's cone is not
// kept. Their positions keep the axes the content was lit with: a point light at (x, -y, z) and a
// spot light at (x, y, -z) of the stored position, whose z is already negated.
static void render_local_light(const SceneLight* light, GLenum l, const GLfloat diffuse[4]) {
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(l, GL_DIFFUSE, diffuse);
    if (light->type == LIGHT_POINT) glLightfv(l, GL_SPECULAR, black);
    glLightf(l, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(l, GL_LINEAR_ATTENUATION, 0.0f);
    glLightf(l, GL_QUADRATIC_ATTENUATION, 0.0f);
    glLightf(l, GL_SPOT_CUTOFF, 180.0f);
    if (light->type == LIGHT_POINT) glLightf(l, GL_SPOT_EXPONENT, 0.0f);
    const float* p = light->position;
    const GLfloat point[4] = {p[0], -p[1], p[2], 1.0f};
    const GLfloat spot[4] = {p[0], p[1], -p[2], 1.0f};
    glLightfv(l, GL_POSITION, light->type == LIGHT_POINT ? point : spot);
}

// A distant light shines along -z turned by its heading, pitch and bank; its intensity goes into
// the diffuse alpha, as the content was lit with, not into the colour.
static void render_distant_light(const SceneLight* light, GLenum l) {
    const GLfloat diffuse[4] = {light->color[0], light->color[1], light->color[2], light->intensity};
    const GLfloat direction[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    glLightfv(l, GL_DIFFUSE, diffuse);
    glRotatef(light->heading, 0.0f, -1.0f, 0.0f);
    glRotatef(light->pitch, -1.0f, 0.0f, 0.0f);
    glRotatef(light->bank, 0.0f, 0.0f, 1.0f);
    glLightfv(l, GL_POSITION, direction);
}

int light_setup(const SceneLight* light) {
    if (light == nullptr) return STATUS_MISSING_ARGUMENT;
    int32_t type = light->type;
    if (!render_is_gl_light(light->gl_light)) return STATUS_FAILED;
    if (type != LIGHT_POINT && type != LIGHT_SPOT && type != LIGHT_DISTANT) return STATUS_FAILED;
    GLenum l = static_cast<GLenum>(light->gl_light);
    const float* c = light->color;
    float i = light->intensity;
    glPushMatrix();
    if (type == LIGHT_DISTANT) {
        render_distant_light(light, l);
    } else {
        // A spot light's diffuse alpha is 0, a point light's 1; lighting takes alpha from the
        // material, so neither shows.
        const GLfloat diffuse[4] = {c[0] * i, c[1] * i, c[2] * i, type == LIGHT_POINT ? 1.0f : 0.0f};
        render_local_light(light, l, diffuse);
    }
    glPopMatrix();
    glEnable(l);
    return STATUS_OK;
}

int light_disable(const SceneLight* light) {
    if (light == nullptr) return STATUS_MISSING_ARGUMENT;
    if (!render_is_gl_light(light->gl_light)) return STATUS_FAILED;
    glDisable(static_cast<GLenum>(light->gl_light));
    return STATUS_OK;
}

// 1 when item is among the first count items of the walk.
static int render_met(const SceneItem* item, int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        if (render_state.chain[i] == item) return 1;
    }
    return 0;
}

// Collects the item's ancestors into the stack, immediate parent first, and returns how many.
// The walk follows the parents through the item table; meeting an item again (the item itself
// included) means the chain loops, and a looping chain places nothing, as a parent that names
// itself does. A chain longer than the stack keeps its nearest ancestors.
static int32_t render_walk(const Scene* scene, const SceneItem* item, float time) {
    int32_t count = 0;
    render_state.depth = 0;
    render_state.chain[count++] = item;
    for (SceneItem* a = scene_item_parent(scene, item); a != nullptr; a = scene_item_parent(scene, a)) {
        if (render_met(a, count) || count == SCENE_ITEM_CAPACITY) return 0;
        render_state.chain[count++] = a;
    }
    int32_t depth = count - 1 < RENDER_ANCESTOR_CAPACITY ? count - 1 : RENDER_ANCESTOR_CAPACITY;
    for (int32_t d = 0; d < depth; d++) {
        item_transform_compute(&render_state.ancestors[d], render_state.chain[d + 1], scene->unit_scale,
                               time);
    }
    render_state.depth = depth;
    return depth;
}

// The camera: its own inverse placement, then its ancestors' inverses from the immediate parent
// out to the farthest, so that the view is the inverse of the whole chain (parent of parent,
// parent, camera) and a camera in a hierarchy sees what an object placed at its spot in the
// same hierarchy would face. Ancestors' scale and pivot do not move the camera.
static void render_camera(const Scene* scene, float time) {
    const SceneItem* item = scene->cameras;
    if (item == nullptr || item->camera == nullptr) return; // seen from the origin
    SceneCamera* camera = item->camera;
    RenderPose pose = render_pose(item, scene->unit_scale, time);
    for (int i = 0; i < 3; i++) camera->position[i] = pose.position[i]; // z as stored
    camera->pitch = pose.pitch;
    camera->heading = pose.heading;
    camera->bank = pose.bank;
    camera_view_apply(camera);
    int32_t depth = render_walk(scene, item, time);
    for (int32_t d = 0; d < depth; d++) {
        const ItemTransform* t = &render_state.ancestors[d];
        glRotatef(-t->bank, 0.0f, 0.0f, 1.0f);
        glRotatef(t->pitch, 1.0f, 0.0f, 0.0f);
        glRotatef(t->heading, 0.0f, 1.0f, 0.0f);
        glTranslatef(-t->position[0], -t->position[1], -t->position[2]);
    }
}

// Lights in list order take GL_LIGHT0, GL_LIGHT1, ...; from the ninth on they get numbers past
// GL_LIGHT7, which light_setup refuses, so only the first eight light the scene.
static void render_lights(const Scene* scene, float time) {
    for (int i = 0; i < 8; i++) glDisable(static_cast<GLenum>(GL_LIGHT0 + i));
    ambient_setup(scene->ambient_color[0], scene->ambient_color[1], scene->ambient_color[2],
                  scene->ambient_intensity);
    float s = scene->unit_scale;
    int32_t n = 0;
    for (const SceneItem* item = scene->lights; item != nullptr; item = item->next, n++) {
        SceneLight* light = item->light;
        if (light == nullptr) continue;
        RenderPose pose = render_pose(item, s, time);
        light->position[0] = pose.position[0];
        light->position[1] = pose.position[1];
        light->position[2] = -pose.position[2];
        light->heading = pose.heading;
        light->pitch = pose.pitch;
        light->bank = pose.bank;
        light->gl_light = GL_LIGHT0 + n;
        if (light->intensity_envelope != nullptr)
            light->intensity = envelope_evaluate(light->intensity_envelope, time);
        light_setup(light);
    }
}

static void render_default_material(void) {
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glMaterialfv(GL_FRONT, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT, GL_EMISSION, black);
    glMaterialf(GL_FRONT, GL_SHININESS, 0.0f);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
}

// Endomorph weights, then the morph-target blend, then the dissolve, once per frame.
static void render_shape(const Scene* scene, const SceneItem* item, ObjectRecord* object, float time) {
    int32_t forms =
        item->morf_form_count < SCENE_MORF_FORM_CAPACITY ? item->morf_form_count : SCENE_MORF_FORM_CAPACITY;
    for (int32_t f = 0; f < forms; f++) {
        const MorfForm* form = &item->morf_forms[f];
        object_set_morph_weight(object, form->name, render_envelope_or(form->envelope, 0.0f, time));
    }
    if (item->morph_target > 0 && !object->is_null_object) {
        float amount = render_envelope_or(item->morph_amount_envelope, item->morph_amount, time);
        ObjectRecord* target = scene_morph_target(scene, item);
        if (target != nullptr) object_morph_blend(object, target, amount);
    }
    if (item->has_dissolve)
        object_set_opacity(object, 1.0f - render_envelope_or(item->dissolve_envelope, item->dissolve, time));
}

// One object item in one pass: its ancestors from the farthest down to the immediate parent,
// then, unless it is a null object (placed only for its children), itself at the unit scale.
static void render_object(const Scene* scene, const SceneItem* item, int pass, float time) {
    ObjectRecord* object = item->object;
    glPushMatrix();
    int32_t depth = render_walk(scene, item, time);
    for (int32_t d = depth - 1; d >= 0; d--) object_transform_apply(&render_state.ancestors[d], 1.0f);
    if (!object->is_null_object) {
        item_transform_compute(&object->transform, item, scene->unit_scale, time);
        object->scroll_offset = scene->scroll_offset;
        object_transform_apply(&object->transform, scene->unit_scale);
        object_draw(object, pass);
    }
    glPopMatrix();
}

static void render_objects(const Scene* scene, int pass, float time) {
    for (const SceneItem* item = scene->objects; item != nullptr; item = item->next) {
        if (item->object == nullptr) continue;
        if (pass == DRAW_PASS_OPAQUE) render_shape(scene, item, item->object, time);
        render_object(scene, item, pass, time);
    }
}

int scene_render(Scene* scene) {
    if (scene == nullptr) return STATUS_MISSING_ARGUMENT;
    glPolygonMode(GL_FRONT_AND_BACK, scene->lines_mode ? GL_LINE : GL_FILL);
    float time = scene_render_time(scene);
    projection_setup(scene, time);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    render_camera(scene, time);
    render_lights(scene, time);
    render_default_material();
    object_draw_prepare();
    render_objects(scene, DRAW_PASS_OPAQUE, time);
    render_objects(scene, DRAW_PASS_BLENDED, time);
    for (const SceneItem* item = scene->lights; item != nullptr; item = item->next)
        light_disable(item->light);
    return STATUS_OK;
}
