#include "scene/scene.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"

static SceneItem** scene_list_of(Scene* scene, int32_t kind) {
    switch (kind) {
    case ITEM_OBJECT:
        return &scene->objects;
    case ITEM_LIGHT:
        return &scene->lights;
    case ITEM_CAMERA:
        return &scene->cameras;
    default:
        return nullptr;
    }
}

SceneItem* scene_add_item(Scene* scene, int32_t kind) {
    if (scene == nullptr) return nullptr;
    SceneItem** link = scene_list_of(scene, kind);
    if (link == nullptr) return nullptr;
    if (scene->item_count < 0 || scene->item_count >= SCENE_ITEM_CAPACITY) {
        // Said once a load: a scene of a million item lines would say it a million times.
        if (scene->dropped_items++ == 0)
            log_message("Error : %s has more than %d items, an item is dropped !", scene->path,
                        SCENE_ITEM_CAPACITY);
        return nullptr;
    }
    // Zero-filled: no parent, no dissolve, no MorfForm entries, no channels.
    SceneItem* item = static_cast<SceneItem*>(block_alloc(sizeof(SceneItem)));
    if (item == nullptr) {
        log_message("Not enough memory for an item of %s", scene->path);
        return nullptr;
    }
    scene->item_table[scene->item_count++] = item;
    while (*link != nullptr) link = &(*link)->next;
    *link = item;
    return item;
}

SceneBone* scene_add_bone(Scene* scene, int32_t object_index) {
    if (scene == nullptr) return nullptr;
    if (scene->bone_count < 0 || scene->bone_count >= SCENE_BONE_CAPACITY) {
        if (scene->dropped_bones++ == 0)
            log_message("Error : %s has more than %d bones, a bone is dropped !", scene->path, SCENE_BONE_CAPACITY);
        return nullptr;
    }
    SceneBone* bone = static_cast<SceneBone*>(block_alloc(sizeof(SceneBone)));
    if (bone == nullptr) {
        log_message("Not enough memory for a bone of %s", scene->path);
        return nullptr;
    }
    text_copy(bone->name, sizeof bone->name, "Bone");
    bone->object_index = object_index;
    bone->active = 1;
    bone->strength = 1.0f;
    bone->rest_length = 1.0f;
    bone->falloff_type = -1;
    scene->bone_table[scene->bone_count++] = bone;
    return bone;
}

int scene_item_refused(const Scene* scene) {
    return scene != nullptr && scene->item_count >= SCENE_ITEM_CAPACITY ? 0 : STATUS_FAILED;
}

int scene_add_object(Scene* scene, ObjectRecord* object) {
    if (scene == nullptr || object == nullptr) return STATUS_MISSING_ARGUMENT;
    if (scene->object_count < 0 || scene->object_count >= SCENE_OBJECT_CAPACITY) {
        if (scene->dropped_objects++ == 0)
            log_message("Error : %s has more than %d objects, %s is dropped !", scene->path,
                        SCENE_OBJECT_CAPACITY, object->path);
        return STATUS_FAILED;
    }
    scene->object_table[scene->object_count++] = object;
    return 0;
}

void scene_report_dropped(const Scene* scene) {
    if (scene == nullptr) return;
    if (scene->dropped_items > 1)
        log_message("Error : %s has more than %d items, %d items were dropped !", scene->path,
                    SCENE_ITEM_CAPACITY, scene->dropped_items);
    if (scene->dropped_objects > 1)
        log_message("Error : %s has more than %d objects, %d objects were dropped !", scene->path,
                    SCENE_OBJECT_CAPACITY, scene->dropped_objects);
    if (scene->dropped_bones > 1)
        log_message("Error : %s has more than %d bones, %d bones were dropped !", scene->path,
                    SCENE_BONE_CAPACITY, scene->dropped_bones);
}

SceneItem* scene_item_parent(const Scene* scene, const SceneItem* item) {
    if (scene == nullptr || item == nullptr) return nullptr;
    int32_t p = item->parent_index;
    if (p <= 0 || p > scene->item_count || p > SCENE_ITEM_CAPACITY) return nullptr;
    return scene->item_table[p - 1];
}

ObjectRecord* scene_morph_target(const Scene* scene, const SceneItem* item) {
    if (scene == nullptr || item == nullptr) return nullptr;
    int32_t m = item->morph_target;
    if (m <= 0 || m > scene->object_count || m > SCENE_OBJECT_CAPACITY) return nullptr;
    return scene->object_table[m - 1];
}

void scene_free_envelopes(Envelope** envelopes, int32_t count) {
    if (envelopes == nullptr || *envelopes == nullptr) return;
    for (int32_t i = 0; i < count; i++) envelope_release(&(*envelopes)[i]);
    block_free(*envelopes);
    *envelopes = nullptr;
}

int32_t scene_camera_count(const Scene* scene) {
    int32_t count = 0;
    if (scene == nullptr) return 0;
    for (const SceneItem* item = scene->cameras; item != nullptr; item = item->next) count++;
    return count;
}

SceneItem* scene_camera(const Scene* scene, int32_t n) {
    if (scene == nullptr || n < 0) return nullptr;
    SceneItem* item = scene->cameras;
    for (int32_t i = 0; i < n && item != nullptr; i++) item = item->next;
    return item;
}

SceneItem* scene_start_camera(const Scene* scene) {
    SceneItem* item = scene_camera(scene, scene != nullptr ? scene->current_camera : 0);
    return item != nullptr ? item : (scene != nullptr ? scene->cameras : nullptr);
}

static void scene_color(float out[3], float r, float g, float b) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
}

void scene_world_defaults(SceneWorld* world) {
    if (world == nullptr) return;
    *world = SceneWorld{};
    // Layout's new-scene colours: 0 40 80, 120 180 240, 50 40 30 and 100 80 60 of 255.
    scene_color(world->zenith_color, 0.0f, 0.1569f, 0.3137f);
    scene_color(world->sky_color, 0.4706f, 0.7059f, 0.9412f);
    scene_color(world->ground_color, 0.1961f, 0.1569f, 0.1176f);
    scene_color(world->nadir_color, 0.3922f, 0.3137f, 0.2353f);
    world->sky_squeeze = 2.0f;
    world->ground_squeeze = 2.0f;
    world->fog_max_distance = 1.0f;
    world->fog_max_amount = 1.0f;
    scene_color(world->fog_color, 0.5098f, 0.5098f, 0.549f);
}
