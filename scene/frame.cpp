#include "scene/frame.h"

#include "core/block.h"
#include "core/log.h"
#include "object/morph.h"
#include "scene/frame_fit.h"

#include <cmath>
#include <cstring>

// Values of channels an item does not have: no move, no turn, unit scale.
static constexpr float FRAME_NO_POSITION = 0.0f;
static constexpr float FRAME_NO_SCALE = 1.0f;
static constexpr int32_t FRAME_FIRST_SCALE_CHANNEL = 6;
// The shape of every resolution the show offers: the aspect of a frame that says none.
static constexpr float FRAME_FALLBACK_ASPECT = 4.0f / 3.0f;

Frame* frame_create(void) {
    Frame* frame = static_cast<Frame*>(block_alloc(sizeof(Frame)));
    if (frame == nullptr) log_message("Not enough memory for a frame record");
    return frame;
}

static void frame_free_shape(FrameShape* shape) {
    block_free(shape->points);
    block_free(shape->normals);
    *shape = FrameShape{};
}

void frame_destroy(Frame* frame) {
    if (frame == nullptr) return;
    for (FrameShape& shape : frame->shapes) frame_free_shape(&shape);
    block_free(frame);
}

float frame_scene_time(const Scene* scene, float fraction) {
    if (scene == nullptr) return 0.0f;
    return scene->last_frame / scene->frames_per_second * fraction;
}

int32_t frame_channel_keys(const SceneItem* item, int32_t n) {
    if (item == nullptr || item->channels == nullptr || n < 0 || n >= item->channel_count) return 0;
    const Envelope* channel = &item->channels[n];
    return channel->keys != nullptr && channel->key_count > 0 ? channel->key_count : 0;
}

float frame_channel_value(const SceneItem* item, int32_t n, float time) {
    if (frame_channel_keys(item, n) > 0) return envelope_evaluate(&item->channels[n], time);
    int scale = n >= FRAME_FIRST_SCALE_CHANNEL && n < FRAME_MOTION_CHANNELS;
    return scale ? FRAME_NO_SCALE : FRAME_NO_POSITION;
}

static float frame_envelope_or(const Envelope* envelope, float constant, float time) {
    return envelope != nullptr ? envelope_evaluate(envelope, time) : constant;
}

void frame_item_transform(ItemTransform* transform, const SceneItem* item, float scale, float time) {
    if (transform == nullptr || item == nullptr) return;
    for (int i = 0; i < 3; i++) transform->position[i] = frame_channel_value(item, i, time) * scale;
    transform->position[2] = -transform->position[2];
    transform->heading = frame_channel_value(item, 3, time) * DEGREES_PER_RADIAN;
    transform->pitch = frame_channel_value(item, 4, time) * DEGREES_PER_RADIAN;
    transform->bank = frame_channel_value(item, 5, time) * DEGREES_PER_RADIAN;
    for (int i = 0; i < 3; i++)
        transform->scale[i] = frame_channel_value(item, FRAME_FIRST_SCALE_CHANNEL + i, time);
    transform->pivot_offset[0] = -item->pivot[0];
    transform->pivot_offset[1] = -item->pivot[1];
    transform->pivot_offset[2] = item->pivot[2];
}

// Heading and pitch turn the other way than the axes' positive angles once z is mirrored.
static Matrix4 frame_turn(const Matrix4& m, const ItemTransform* t) {
    Matrix4 r = matrix_rotate(m, -t->heading, 0.0f, 1.0f, 0.0f);
    r = matrix_rotate(r, -t->pitch, 1.0f, 0.0f, 0.0f);
    return matrix_rotate(r, t->bank, 0.0f, 0.0f, 1.0f);
}

Matrix4 frame_placement(const ItemTransform* t, float factor) {
    Matrix4 m = matrix_translate(matrix_identity(), t->position[0], t->position[1], t->position[2]);
    m = frame_turn(m, t);
    m = matrix_translate(m, t->pivot_offset[0], t->pivot_offset[1], t->pivot_offset[2]);
    return matrix_scale(m, factor * t->scale[0], factor * t->scale[1], factor * t->scale[2]);
}

// The inverse of a placement's turn and move, as a camera and its ancestors see the world: bank,
// pitch and heading undone, then the position.
static Matrix4 frame_unplace(const Matrix4& m, const ItemTransform* t) {
    Matrix4 r = matrix_rotate(m, -t->bank, 0.0f, 0.0f, 1.0f);
    r = matrix_rotate(r, t->pitch, 1.0f, 0.0f, 0.0f);
    r = matrix_rotate(r, t->heading, 0.0f, 1.0f, 0.0f);
    return matrix_translate(r, -t->position[0], -t->position[1], -t->position[2]);
}

// The chain of every item, found once per frame: where a chain reaches an item whose own chain
// is known it takes that one's, and an item met again on the walk closes a loop, whose items and
// all below them are placed as if they had no parent.
enum FrameChainState : int8_t { CHAIN_UNKNOWN = 0, CHAIN_WALKING, CHAIN_KNOWN, CHAIN_LOOPS };

static int32_t frame_parent_entry(const Scene* scene, int32_t index) {
    const SceneItem* item = scene->item_table[index];
    if (item == nullptr || scene_item_parent(scene, item) == nullptr) return -1;
    return item->parent_index - 1;
}

static void frame_resolve_chain(const Scene* scene, Frame* frame, int32_t start, int8_t* state,
                                int32_t* ancestors) {
    int32_t path[SCENE_ITEM_CAPACITY];
    int32_t length = 0;
    int32_t at = start;
    while (at >= 0 && state[at] == CHAIN_UNKNOWN) {
        state[at] = CHAIN_WALKING;
        path[length++] = at;
        at = frame_parent_entry(scene, at);
    }
    // The walk stopped at the root (-1), at an item whose chain is known, or at one on this walk
    // or on a loop found before.
    int loops = at >= 0 && state[at] != CHAIN_KNOWN;
    int32_t above = at >= 0 && !loops ? ancestors[at] + 1 : 0;
    for (int32_t i = length - 1; i >= 0; i--) {
        int32_t item = path[i];
        state[item] = loops ? CHAIN_LOOPS : CHAIN_KNOWN;
        if (loops) continue; // no ancestors, no parent
        ancestors[item] = above++;
        frame->items[item].parent = i == length - 1 ? at : path[i + 1];
    }
}

int32_t frame_ancestors(const Frame* frame, int32_t item, int32_t chain[FRAME_ANCESTOR_CAPACITY]) {
    int32_t depth = frame->items[item].depth;
    int32_t at = item;
    for (int32_t d = 0; d < depth; d++) chain[d] = at = frame->items[at].parent;
    return depth;
}

// The nearest depth ancestors' placements, farthest first, then the item's own with factor.
static Matrix4 frame_chain_matrix(const Frame* frame, int32_t item, float factor) {
    int32_t chain[FRAME_ANCESTOR_CAPACITY];
    int32_t depth = frame_ancestors(frame, item, chain);
    Matrix4 m = matrix_identity();
    for (int32_t d = depth - 1; d >= 0; d--) m = matrix_multiply(m, frame_placement(&frame->items[chain[d]].transform, 1.0f));
    return matrix_multiply(m, frame_placement(&frame->items[item].transform, factor));
}

// Where an item's own origin (its pivot, where its position channels put it) is in drawing axes:
// its ancestors' placements applied to its position.
static void frame_origin(const Frame* frame, int32_t item, float out[3]) {
    int32_t chain[FRAME_ANCESTOR_CAPACITY];
    int32_t depth = frame_ancestors(frame, item, chain);
    Matrix4 m = matrix_identity();
    for (int32_t d = depth - 1; d >= 0; d--) m = matrix_multiply(m, frame_placement(&frame->items[chain[d]].transform, 1.0f));
    matrix_transform_point(m, frame->items[item].transform.position, out);
}

// Heading and pitch (degrees) that turn +z towards d, a direction in LightWave's axes: heading
// about y from +z towards +x, then pitch about x, positive towards -y; straight up or down, the
// heading stays as it is (any heading points there). 0 when d has no length.
static int frame_angles_towards(const float d[3], float* heading, float* pitch) {
    double flat = std::sqrt(static_cast<double>(d[0]) * d[0] + static_cast<double>(d[2]) * d[2]);
    if (flat == 0.0 && d[1] == 0.0f) return 0;
    if (flat > 0.0)
        *heading = static_cast<float>(std::atan2(static_cast<double>(d[0]), static_cast<double>(d[2])) * DEGREES_PER_RADIAN);
    *pitch = static_cast<float>(std::atan2(-static_cast<double>(d[1]), flat) * DEGREES_PER_RADIAN);
    return 1;
}

// The target's origin seen from the item's parent (drawing axes turned to LightWave's): the
// direction its heading and pitch turn towards.
static void frame_aim_at_target(Frame* frame, int32_t item, int32_t target) {
    float from[3];
    float to[3];
    frame_origin(frame, item, from);
    frame_origin(frame, target, to);
    float world[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    float local[3] = {world[0], world[1], world[2]};
    int32_t parent = frame->items[item].depth > 0 ? frame->items[item].parent : -1;
    if (parent >= 0) {
        Matrix4 inverse = matrix_identity();
        if (matrix_affine_inverse(frame_chain_matrix(frame, parent, 1.0f), &inverse) == 0)
            matrix_transform_direction(inverse, world, local);
    }
    const float d[3] = {local[0], local[1], -local[2]};
    ItemTransform* t = &frame->items[item].transform;
    frame_angles_towards(d, &t->heading, &t->pitch);
}

// The tangent of the item's own path: from its position at the time to a look-ahead later, looked
// further (up to its look steps) while the item stands still; where it never moves, its own
// heading and pitch stay.
static void frame_align_to_path(const Scene* scene, const SceneItem* source, float time, ItemTransform* t) {
    float ahead = source->path_look_ahead;
    if (!(ahead > 0.0f)) ahead = 1.0f / (scene->range_fps > 0.0f ? scene->range_fps : SCENE_DEFAULT_FPS);
    int32_t steps = source->path_look_steps > 0 ? source->path_look_steps : 1;
    float at[3];
    for (int i = 0; i < 3; i++) at[i] = frame_channel_value(source, i, time);
    for (int32_t k = 1; k <= steps; k++) {
        float d[3];
        for (int i = 0; i < 3; i++) d[i] = frame_channel_value(source, i, time + ahead * static_cast<float>(k)) - at[i];
        if (frame_angles_towards(d, &t->heading, &t->pitch)) return;
    }
}

// 1 when entry item's ancestors are all settled (done).
static int frame_chain_done(const Frame* frame, int32_t item, const uint8_t* done) {
    int32_t chain[FRAME_ANCESTOR_CAPACITY];
    int32_t depth = frame_ancestors(frame, item, chain);
    for (int32_t d = 0; d < depth; d++) {
        if (!done[chain[d]]) return 0;
    }
    return 1;
}

// Items with a target or aligned to their path turn once everything their turn depends on has
// its final placement: their ancestors, the target and the target's ancestors. An item left over
// (a loop the load did not catch) keeps its own channels. Then every world matrix again.
static void frame_aim(const Scene* scene, float time, Frame* frame) {
    uint8_t done[SCENE_ITEM_CAPACITY];
    int any = 0;
    for (int32_t i = 0; i < frame->item_count; i++) {
        const SceneItem* item = scene->item_table[i];
        int turns = item != nullptr && (item->target_index > 0 || item->align_to_path);
        done[i] = turns ? 0 : 1;
        any |= turns;
    }
    if (!any) return;
    for (int progress = 1; progress;) {
        progress = 0;
        for (int32_t i = 0; i < frame->item_count; i++) {
            if (done[i] || !frame_chain_done(frame, i, done)) continue;
            const SceneItem* item = scene->item_table[i];
            int32_t target = item->target_index - 1;
            if (target >= 0 && target < frame->item_count && target != i) {
                if (!frame_chain_done(frame, target, done)) continue;
                frame_aim_at_target(frame, i, target);
            } else if (item->align_to_path) {
                frame_align_to_path(scene, item, time, &frame->items[i].transform);
            }
            done[i] = 1;
            progress = 1;
        }
    }
    for (int32_t i = 0; i < frame->item_count; i++) frame->items[i].world = frame_chain_matrix(frame, i, 1.0f);
}

static void frame_items(const Scene* scene, float time, Frame* frame) {
    int32_t count = scene->item_count < SCENE_ITEM_CAPACITY ? scene->item_count : SCENE_ITEM_CAPACITY;
    frame->item_count = count > 0 ? count : 0;
    int8_t state[SCENE_ITEM_CAPACITY] = {};
    int32_t ancestors[SCENE_ITEM_CAPACITY] = {};
    for (int32_t i = 0; i < frame->item_count; i++) {
        FrameItem* item = &frame->items[i];
        *item = FrameItem{};
        item->parent = -1;
        frame_item_transform(&item->transform, scene->item_table[i], scene->unit_scale, time);
    }
    for (int32_t i = 0; i < frame->item_count; i++) {
        if (state[i] == CHAIN_UNKNOWN) frame_resolve_chain(scene, frame, i, state, ancestors);
        frame->items[i].depth = ancestors[i] < FRAME_ANCESTOR_CAPACITY ? ancestors[i] : FRAME_ANCESTOR_CAPACITY;
    }
    for (int32_t i = 0; i < frame->item_count; i++) frame->items[i].world = frame_chain_matrix(frame, i, 1.0f);
    frame_aim(scene, time, frame);
}

// The entry of item_table an item has (items are found in their table, never by counting).
static int32_t frame_entry_of(const Scene* scene, const SceneItem* item, int32_t count) {
    for (int32_t i = 0; i < count; i++) {
        if (scene->item_table[i] == item) return i;
    }
    return -1;
}

// The width of a frame of height 1: from FrameSize and the pixel aspect (scene/frame_fit.h), else
// from the view (a scene without a FrameSize line; the player's view has LightWave's default
// frame's shape then), else 4:3 (a minimised window has a view 0 high).
static float frame_aspect(const Scene* scene, const SceneView* view) {
    if (scene->frame_width > 0 && scene->frame_height > 0) return static_cast<float>(frame_fit_ratio(scene));
    if (view->width > 0 && view->height > 0) return static_cast<float>(static_cast<double>(view->width) / view->height);
    return FRAME_FALLBACK_ASPECT;
}

// The camera item the view asks for (the free camera's: the one whose zoom it takes): its own
// item when that is one of the scene's cameras, else the one the scene starts with.
static const SceneItem* frame_camera_item(const Scene* scene, const SceneView* view) {
    if (view->camera_kind != VIEW_CAMERA_START) {
        for (const SceneItem* item = scene->cameras; item != nullptr; item = item->next) {
            if (item == view->camera_item) return item;
        }
    }
    return scene_start_camera(scene);
}

// The camera's own turn and move undone first, then its ancestors' from the nearest out, so that
// a camera in a hierarchy sees what an object placed at its spot would face.
static void frame_item_view(const Scene* scene, const SceneView* view, Frame* frame) {
    FrameCamera* camera = &frame->camera;
    const SceneItem* item = frame_camera_item(scene, view);
    camera->item = item != nullptr && item->camera != nullptr ? frame_entry_of(scene, item, frame->item_count) : -1;
    camera->view = matrix_identity();
    if (camera->item < 0) return; // seen from the origin
    int32_t chain[FRAME_ANCESTOR_CAPACITY];
    int32_t depth = frame_ancestors(frame, camera->item, chain);
    camera->view = frame_unplace(camera->view, &frame->items[camera->item].transform);
    for (int32_t d = 0; d < depth; d++) camera->view = frame_unplace(camera->view, &frame->items[chain[d]].transform);
}

static void frame_camera(const Scene* scene, const SceneView* view, float time, Frame* frame) {
    FrameCamera* camera = &frame->camera;
    camera->free = view->camera_kind == VIEW_CAMERA_FREE ? 1 : 0;
    camera->near_plane = camera->free && view->camera_near > 0.0f ? view->camera_near : FRAME_NEAR_PLANE;
    // The looking camera's own zoom where it has one (the free camera takes its camera_item's).
    const SceneItem* item = frame_camera_item(scene, view);
    const SceneCamera* own = item != nullptr ? item->camera : nullptr;
    if (own != nullptr && !own->has_zoom) own = nullptr;
    camera->zoom = own != nullptr ? frame_envelope_or(own->zoom_envelope, own->zoom_factor, time)
                                  : frame_envelope_or(scene->zoom_envelope, scene->zoom_factor, time);
    if (camera->zoom == 0.0f) camera->zoom = SCENE_DEFAULT_ZOOM;
    camera->aspect = frame_aspect(scene, view);
    camera->half_width = camera->aspect / camera->zoom;
    camera->half_height = 1.0f / camera->zoom;
    float n = camera->near_plane;
    camera->projection = matrix_frustum(-camera->half_width * n, camera->half_width * n, -camera->half_height * n,
                                        camera->half_height * n, n, static_cast<float>(FRAME_FAR_PLANE));
    if (camera->free) {
        camera->item = -1;
        camera->view = view->camera_view;
    } else {
        frame_item_view(scene, view, frame);
    }
    Matrix4 eye = matrix_identity();
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    matrix_affine_inverse(camera->view, &eye);
    matrix_transform_point(eye, origin, camera->position);
}

static void frame_normalise(float v[3]) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; i++) v[i] /= length;
}

static void frame_lights(const Scene* scene, float time, Frame* frame) {
    frame->light_count = 0;
    int32_t number = 0;
    for (const SceneItem* item = scene->lights; item != nullptr; item = item->next, number++) {
        if (item->light == nullptr || frame->light_count >= SCENE_ITEM_CAPACITY) continue;
        const SceneLight* record = item->light;
        FrameLight* light = &frame->lights[frame->light_count++];
        *light = FrameLight{};
        light->light = record;
        light->item = frame_entry_of(scene, item, frame->item_count);
        light->number = number;
        light->type = record->type;
        for (int i = 0; i < 3; i++) light->color[i] = record->color[i];
        light->intensity = frame_envelope_or(record->intensity_envelope, record->intensity, time);
        light->cone_angle = record->cone_angle;
        light->edge_angle = record->edge_angle;
        light->falloff_type = record->falloff_type;
        light->range = record->range * scene->unit_scale; // a distance, scaled as positions are
        if (light->item < 0) continue;
        const Matrix4& world = frame->items[light->item].world;
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        const float forward[3] = {0.0f, 0.0f, -1.0f};
        matrix_transform_point(world, origin, light->world_position);
        matrix_transform_direction(world, forward, light->world_direction);
        frame_normalise(light->world_direction);
    }
}

// An object shown alone is lit from the upper left of whatever way the user turns it: its lights
// are placed as if the eye stood at the origin looking down -z, and go with the free camera.
static void frame_lights_follow_eye(Frame* frame) {
    Matrix4 eye = matrix_identity();
    matrix_affine_inverse(frame->camera.view, &eye);
    for (int32_t n = 0; n < frame->light_count; n++) {
        FrameLight* light = &frame->lights[n];
        float position[3];
        float direction[3];
        matrix_transform_point(eye, light->world_position, position);
        matrix_transform_direction(eye, light->world_direction, direction);
        for (int i = 0; i < 3; i++) {
            light->world_position[i] = position[i];
            light->world_direction[i] = direction[i];
        }
    }
}

// Room for count points in the shape kept for entry n; its earlier arrays are reused while they
// are large enough. 0; -5 without memory (the entry then has no copy).
static int frame_shape_room(Frame* frame, int32_t n, int32_t count, int normals) {
    FrameShape* shape = &frame->shapes[n];
    if (shape->capacity >= count && (!normals || shape->normals != nullptr)) return STATUS_OK;
    frame_free_shape(shape);
    uint64_t bytes = 3ull * static_cast<uint64_t>(count) * sizeof(float);
    if (bytes > UINT32_MAX) return STATUS_NO_MEMORY;
    shape->points = static_cast<float*>(block_alloc(static_cast<uint32_t>(bytes)));
    if (normals) shape->normals = static_cast<float*>(block_alloc(static_cast<uint32_t>(bytes)));
    if (shape->points == nullptr || (normals && shape->normals == nullptr)) {
        frame_free_shape(shape);
        return STATUS_NO_MEMORY;
    }
    shape->capacity = count;
    return STATUS_OK;
}

// The shape drawn this frame: the morph maps by their weights when the object has any (rebuilt
// from the rest shape, so a morph-target blend does not show then), else the blend towards the
// target, else the rest shape itself.
static int frame_shape(const Scene* scene, const SceneItem* item, Frame* frame, int32_t n) {
    FrameObject* drawn = &frame->objects[n];
    const ObjectRecord* object = drawn->object;
    drawn->points = object->points;
    drawn->normals = object->normals;
    const ObjectRecord* target = item->morph_target > 0 ? scene_morph_target(scene, item) : nullptr;
    int maps = object->morph_count > 0 && object->point_count > 0 && object->points != nullptr;
    int blend = !maps && target != nullptr && object_morph_fits(object, target) && object->point_count > 0;
    if (!maps && !blend) return STATUS_OK;
    int normals = object->needs_normals && object->normals != nullptr;
    if (frame_shape_room(frame, n, object->point_count, normals) != STATUS_OK) {
        log_message("Not enough memory for a frame of %s", object->path);
        return STATUS_NO_MEMORY;
    }
    FrameShape* shape = &frame->shapes[n];
    if (maps)
        object_apply_morphs(object, drawn->weights, shape->points, normals ? shape->normals : nullptr);
    else
        object_morph_blend(object, target, drawn->morph_amount, shape->points, normals ? shape->normals : nullptr);
    drawn->points = shape->points;
    if (normals) drawn->normals = shape->normals;
    return STATUS_OK;
}

// Endomorph weights, the morph-target amount and the dissolve of the item at the time.
static void frame_object_values(const SceneItem* item, float time, FrameObject* drawn) {
    memset(drawn->weights, 0, sizeof drawn->weights);
    int32_t forms =
        item->morf_form_count < SCENE_MORF_FORM_CAPACITY ? item->morf_form_count : SCENE_MORF_FORM_CAPACITY;
    for (int32_t f = 0; f < forms; f++) {
        const MorfForm* form = &item->morf_forms[f];
        object_set_morph_weight(drawn->object, form->name, frame_envelope_or(form->envelope, 0.0f, time),
                                drawn->weights);
    }
    drawn->morph_amount =
        item->morph_target > 0 ? frame_envelope_or(item->morph_amount_envelope, item->morph_amount, time) : 0.0f;
    float opacity = 1.0f;
    if (item->has_dissolve) opacity = 1.0f - frame_envelope_or(item->dissolve_envelope, item->dissolve, time);
    if (opacity < 0.0f) opacity = 0.0f;
    if (opacity > 1.0f) opacity = 1.0f;
    drawn->opacity = opacity;
}

static int frame_objects(const Scene* scene, float time, Frame* frame) {
    int status = STATUS_OK;
    frame->object_count = 0;
    for (const SceneItem* item = scene->objects; item != nullptr; item = item->next) {
        const ObjectRecord* object = item->object;
        if (object == nullptr || object->is_null_object || object->is_morph_target) continue;
        int32_t entry = frame_entry_of(scene, item, frame->item_count);
        if (entry < 0 || frame->object_count >= SCENE_OBJECT_CAPACITY) continue;
        int32_t n = frame->object_count++;
        FrameObject* drawn = &frame->objects[n];
        drawn->object = object;
        drawn->item = entry;
        drawn->transform = frame->items[entry].transform;
        drawn->factor = scene->unit_scale;
        drawn->model = frame_chain_matrix(frame, entry, scene->unit_scale);
        frame_object_values(item, time, drawn);
        if (frame_shape(scene, item, frame, n) != STATUS_OK) status = STATUS_NO_MEMORY;
    }
    return status;
}

static void frame_world(const Scene* scene, float time, FrameWorld* out) {
    const SceneWorld* w = &scene->world;
    out->gradient = w->gradient;
    for (int i = 0; i < 3; i++) {
        out->zenith[i] = w->zenith_color[i];
        out->sky[i] = w->sky_color[i];
        out->ground[i] = w->ground_color[i];
        out->nadir[i] = w->nadir_color[i];
        out->fog_color[i] = w->fog_color[i];
    }
    out->sky_squeeze = w->sky_squeeze;
    out->ground_squeeze = w->ground_squeeze;
    out->fog_type = w->fog_type;
    float scale = scene->unit_scale;
    out->fog_min_distance = frame_envelope_or(w->fog_min_distance_envelope, w->fog_min_distance, time) * scale;
    out->fog_max_distance = frame_envelope_or(w->fog_max_distance_envelope, w->fog_max_distance, time) * scale;
    out->fog_min_amount = frame_envelope_or(w->fog_min_amount_envelope, w->fog_min_amount, time);
    out->fog_max_amount = frame_envelope_or(w->fog_max_amount_envelope, w->fog_max_amount, time);
    out->backdrop_fog = w->backdrop_fog;
}

int scene_evaluate(const Scene* scene, float time, const SceneView* view, Frame* frame) {
    if (scene == nullptr || view == nullptr || frame == nullptr) return STATUS_MISSING_ARGUMENT;
    frame->scene = scene;
    frame->time = time;
    frame->scroll_offset = view->scroll_offset;
    frame->lines_mode = view->lines_mode;
    frame->over = view->over;
    frame->width = view->width;
    frame->height = view->height;
    for (int i = 0; i < 3; i++) {
        frame->backdrop[i] = scene->backdrop_color[i];
        frame->ambient[i] = scene->ambient_color[i] * scene->ambient_intensity;
    }
    frame_world(scene, time, &frame->world);
    frame_items(scene, time, frame);
    frame_camera(scene, view, time, frame);
    frame_lights(scene, time, frame);
    if (scene->object_alone && frame->camera.free) frame_lights_follow_eye(frame);
    return frame_objects(scene, time, frame);
}
