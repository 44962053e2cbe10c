#include "scene/scene_load.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "object/object_load.h"
#include "scene/lws.h"
#include "storage/file.h"
#include "storage/search.h"

#include <chrono>
#include <cstring>

static struct {
    FileBuffer file; // the text of the scene being loaded
} scene_load_state;

// What a null request asks for: the bundled show's strict rules, no progress.
static constexpr SceneLoadRequest SCENE_LOAD_STRICT = {nullptr, 0};
static constexpr float SECONDS_PER_MS = 0.001f;

// Load times are wall-clock time on the monotonic clock, whatever clock the show runs on: a
// capture's virtual clock stands still while loading.
static int32_t scene_load_now_ms(void) {
    using namespace std::chrono;
    return static_cast<int32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

static void scene_set_defaults(Scene* scene) {
    scene->item_count = 0;
    scene->object_count = 0;
    scene->zoom_factor = SCENE_DEFAULT_ZOOM;
    scene->dropped_items = 0;
    scene->dropped_objects = 0;
}

// 0 when the scene text is in the loader's buffer, -15 (logged) otherwise.
static int scene_open(Scene* scene, const char* path) {
    char file_path[TEXT_SIZE];
    // A longer path would be another file once cut: refused rather than guessed at.
    if (!text_copy(file_path, sizeof file_path, path)) {
        log_message("Error : %s can not be opened !", scene->path);
        log_message("(the scene path is longer than %d characters)", TEXT_MAX);
        return STATUS_SCENE_NOT_OPENED;
    }
    int32_t said = log_count();
    if (file_load(&scene_load_state.file, file_path) != 0) {
        if (log_count() == said) log_message("Error : %s can not be opened !", scene->path);
        return STATUS_SCENE_NOT_OPENED;
    }
    return 0;
}

static int scene_load_text(Scene* scene, const char* path, const SceneLoadRequest* request) {
    int32_t start = scene_load_now_ms();
    scene->load_time_ms = start;
    text_copy(scene->path, sizeof scene->path, path);
    int status = scene_open(scene, path);
    if (status != 0) return status;
    lws_set_source(scene, &scene_load_state.file);
    scene_set_defaults(scene);
    // A failure below has been said where it was found (an object, an image, memory); these lines
    // come only when nothing was.
    int32_t said = log_count();
    status = lws_read(request);
    // The totals of what was dropped come once the read is over, failed or not; they never stand
    // in for the line below, since a load that dropped anything said so at its first drop.
    scene_report_dropped(scene);
    if (status != 0) {
        file_release(&scene_load_state.file);
        if (log_count() == said) log_message("Error : there is a parsing problem with %s !", scene->path);
        return STATUS_FAILED;
    }
    if (scene_init(scene) != 0) {
        file_release(&scene_load_state.file);
        if (log_count() == said) log_message("Error : there is an initialization problem with %s !", scene->path);
        return STATUS_FAILED;
    }
    file_release(&scene_load_state.file);
    // Unsigned difference: the tick counter may wrap around during a load.
    scene->load_time_ms =
        static_cast<int32_t>(static_cast<uint32_t>(scene_load_now_ms()) - static_cast<uint32_t>(start));
    log_message("%f seconds", static_cast<double>(static_cast<float>(scene->load_time_ms) * SECONDS_PER_MS));
    return 0;
}

int scene_load(Scene* scene, const char* path, const SceneLoadRequest* request) {
    if (scene == nullptr || path == nullptr) return STATUS_MISSING_ARGUMENT;
    // One load: the folder listings and search results of its objects and images are kept for it.
    search_begin();
    int status = scene_load_text(scene, path, request != nullptr ? request : &SCENE_LOAD_STRICT);
    search_end();
    return status;
}

static void scene_check_morph_target(Scene* scene, SceneItem* item) {
    if (item->morph_target <= 0) return;
    ObjectRecord* target = scene_morph_target(scene, item);
    if (target != nullptr) {
        target->is_morph_target = 1;
        return;
    }
    log_message("Warning : %s: MorphTarget %d names no object of the scene, ignored", scene->path,
                item->morph_target);
    item->morph_target = 0;
}

static void scene_check_parent(Scene* scene, SceneItem* item, int32_t index) {
    if (item->parent_index <= 0 || scene_item_parent(scene, item) != nullptr) return;
    log_message("Warning : %s: item %d has parent %d, which the scene does not have, ignored", scene->path,
                index + 1, item->parent_index);
    item->parent_index = 0;
}

int scene_init(Scene* scene) {
    if (scene == nullptr) return STATUS_MISSING_ARGUMENT;
    for (SceneItem* item = scene->objects; item != nullptr; item = item->next)
        scene_check_morph_target(scene, item);
    int32_t count = scene->item_count < SCENE_ITEM_CAPACITY ? scene->item_count : SCENE_ITEM_CAPACITY;
    for (int32_t i = 0; i < count; i++) {
        if (scene->item_table[i] != nullptr) scene_check_parent(scene, scene->item_table[i], i);
    }
    return 0;
}

// Everything one item holds, and the item: its envelopes with their keys, and its light, camera
// or object record (the object's own arrays first).
static void scene_release_item(SceneItem* item) {
    scene_free_envelopes(&item->channels, item->channel_count);
    item->channel_count = 0;
    scene_free_envelopes(&item->morph_amount_envelope, 1);
    scene_free_envelopes(&item->dissolve_envelope, 1);
    for (int32_t f = 0; f < item->morf_form_count && f < SCENE_MORF_FORM_CAPACITY; f++)
        scene_free_envelopes(&item->morf_forms[f].envelope, 1);
    if (item->light != nullptr) scene_free_envelopes(&item->light->intensity_envelope, 1);
    block_free(item->light);
    block_free(item->camera);
    if (item->object != nullptr) object_release(item->object);
    block_free(item->object);
    block_free(item);
}

int scene_release(Scene* scene) {
    if (scene == nullptr) return STATUS_MISSING_ARGUMENT;
    int32_t count = scene->item_count < SCENE_ITEM_CAPACITY ? scene->item_count : SCENE_ITEM_CAPACITY;
    for (int32_t i = 0; i < count; i++) {
        if (scene->item_table[i] != nullptr) scene_release_item(scene->item_table[i]);
        scene->item_table[i] = nullptr;
    }
    scene_free_envelopes(&scene->zoom_envelope, 1);
    scene->item_count = 0;
    scene->object_count = 0;
    memset(scene->object_table, 0, sizeof scene->object_table);
    scene->objects = nullptr;
    scene->lights = nullptr;
    scene->cameras = nullptr;
    return 0;
}
