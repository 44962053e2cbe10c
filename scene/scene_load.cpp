#include "scene/scene_load.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "object/object_load.h"
#include "scene/lws.h"
#include "scene/lws5.h"
#include "scene/object_alone.h"
#include "scene/object_files.h"
#include "storage/file.h"
#include "storage/missing.h"
#include "storage/search.h"

#include <chrono>
#include <cstdio>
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
    scene->current_camera = 0;
    scene->object_alone = 0;
    scene->dropped_items = 0;
    scene->dropped_objects = 0;
    scene->dropped_bones = 0;
}

// 0 when the scene text is in the loader's buffer, STATUS_SCENE_NOT_OPENED (logged) otherwise.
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

// The layer an object line names, from the file read once for all of the scene's lines.
static int scene_load_layer(ObjectRecord* object, const char* path, const ObjectRequest* request,
                            const char* scene_path, float unit_scale) {
    const FileBuffer* file = nullptr;
    int status = object_files_open(path, scene_path, &file);
    if (status == 0) status = object_load_layer(object, path, file, request, unit_scale);
    object_files_done(path);
    return status;
}

// Why an object was left out, once a load however many lines name it: a file found nowhere joins
// the load's list of missing files (storage/missing.h), another failure is one warning naming the
// object, the scene and the first thing its load said.
static void scene_say_left_out(const char* path, const char* scene_path, int status, const LogHold* hold) {
    int not_found = status == STATUS_NOT_FOUND || status == STATUS_NOT_IN_ARCHIVE;
    if (not_found && missing_add(MISSING_OBJECT, path, nullptr)) return;
    char key[2 * TEXT_SIZE];
    snprintf(key, sizeof key, "%s|left out|%s", scene_path, path);
    if (!search_once(key)) return;
    const char* reason = log_hold_reason(hold);
    log_message("Warning : %s: the object %s is left out (a null item stands in): %s", scene_path, path,
                reason[0] != '\0' ? reason : "it cannot be read");
}

// An object that does not load stays as a null item, so that its children and its motion still
// play; scene_say_left_out says why.
static int scene_load_forgiving(ObjectRecord* object, const char* path, const ObjectRequest* request,
                                const char* scene_path, float unit_scale) {
    LogHold hold;
    log_hold_begin(&hold);
    int status = scene_load_layer(object, path, request, scene_path, unit_scale);
    log_hold_end(&hold, status == 0);
    if (status != 0) {
        object_release(object);
        *object = ObjectRecord{};
        text_copy(object->path, sizeof object->path, path);
        object->is_null_object = 1;
        object->left_out = 1;
        object->layer_number = request->layer > 0 ? request->layer - 1 : 0;
        object->layer_parent = -1;
        object->unit_scale = unit_scale;
        scene_say_left_out(path, scene_path, status, &hold);
    }
    return 0;
}

static int scene_load_object(void* context, const LwsObjectLine* line, ObjectRecord* object) {
    const SceneObjectRules* rules = static_cast<const SceneObjectRules*>(context);
    const ObjectRequest request = {line->layer, line->subpatch_level, rules->forgiving};
    int32_t said = log_count();
    int status = rules->forgiving
                     ? scene_load_forgiving(object, line->path, &request, rules->scene_path, line->unit_scale)
                     : scene_load_layer(object, line->path, &request, rules->scene_path, line->unit_scale);
    if (status != 0 && log_count() == said) log_message("Error : can not load %s !", line->path);
    return status;
}

static void scene_expect_object(void* context, const char* path) {
    (void)context;
    object_files_expect(path);
}

static void scene_skip_object(void* context, const char* path) {
    (void)context;
    object_files_done(path);
}

LwsObjectLoader scene_object_loader(SceneObjectRules* rules) {
    return LwsObjectLoader{scene_load_object, scene_expect_object, scene_skip_object, rules};
}

int scene_read(LwsRead* read) {
    if (read == nullptr) return STATUS_MISSING_ARGUMENT;
    int lightwave5 = read->version >= LWS5_FIRST_VERSION && read->version <= LWS5_LAST_VERSION;
    object_files_reset();
    int status = lightwave5 ? lws5_read(read) : lws_read(read);
    object_files_reset();
    return status;
}

// The read of the scene text in the loader's buffer, by the request's rules. The user's content
// (forgiving) must be a scene and whole: a file of another kind, or one cut short inside a block,
// would play as an empty or a half scene, in a reload in place of the good one before it. The
// bundled show reads every text it is given, as it always has.
static int scene_load_read(Scene* scene, const SceneLoadRequest* request) {
    const FileBuffer* file = &scene_load_state.file;
    if (request->forgiving && lws_text_check(file) != 0) return STATUS_FAILED;
    SceneObjectRules rules = {file->path, request->forgiving};
    LwsRead read = {};
    read.scene = scene;
    read.file = file;
    read.version = lws_text_version(file);
    read.progress = request->progress;
    read.loader = scene_object_loader(&rules);
    read.nameless_left_out = request->forgiving;
    int status = scene_read(&read);
    if (status != 0 || !request->forgiving) return status;
    if (read.cut_line != 0) {
        log_message("Error : %s is cut short: it ends inside the block at line %d, before the block's end",
                    file->path, read.cut_line);
        return STATUS_FAILED;
    }
    if (read.nameless_last_line != 0) {
        log_message("Error : %s is cut short: its last line, line %d, is an object line that names no file",
                    file->path, read.nameless_last_line);
        return STATUS_FAILED;
    }
    return 0;
}

static int scene_load_text(Scene* scene, const char* path, const SceneLoadRequest* request) {
    int32_t start = scene_load_now_ms();
    scene->load_time_ms = start;
    text_copy(scene->path, sizeof scene->path, path);
    int status = scene_open(scene, path);
    if (status != 0) return status;
    // An object named where a scene could be plays alone, in a scene made for it.
    int alone = object_alone_is(&scene_load_state.file);
    if (alone && object_alone_scene_text(&scene_load_state.file) != 0) {
        file_release(&scene_load_state.file);
        return STATUS_FAILED;
    }
    scene_set_defaults(scene);
    // A failure below has been said where it was found (an object, an image, memory); these lines
    // come only when nothing was.
    int32_t said = log_count();
    status = scene_load_read(scene, request);
    // The totals of what was dropped come once the read is over, failed or not; they never stand
    // in for the line below, since a load that dropped anything said so at its first drop.
    scene_report_dropped(scene);
    missing_report(scene->path);
    if (status != 0) {
        file_release(&scene_load_state.file);
        if (log_count() == said) log_message("Error : there is a parsing problem with %s !", scene->path);
        return STATUS_FAILED;
    }
    if (scene_init(scene) != 0 || (alone && object_alone_place(scene) != 0)) {
        file_release(&scene_load_state.file);
        if (log_count() == said)
            log_message("Error : there is an initialization problem with %s !", scene->path);
        return STATUS_FAILED;
    }
    file_release(&scene_load_state.file);
    // Unsigned difference: the tick counter may wrap around during a load.
    scene->load_time_ms =
        static_cast<int32_t>(static_cast<uint32_t>(scene_load_now_ms()) - static_cast<uint32_t>(start));
    log_timing("%f seconds", static_cast<double>(static_cast<float>(scene->load_time_ms) * SECONDS_PER_MS));
    return 0;
}

int scene_load(Scene* scene, const char* path, const SceneLoadRequest* request) {
    if (scene == nullptr || path == nullptr) return STATUS_MISSING_ARGUMENT;
    // One load: the folder listings and search results of its objects and images are kept for it.
    search_begin();
    missing_begin();
    int status = scene_load_text(scene, path, request != nullptr ? request : &SCENE_LOAD_STRICT);
    missing_end();
    search_end();
    return status;
}

static void scene_check_morph_target(Scene* scene, SceneItem* item) {
    if (item->morph_target <= 0) return;
    ObjectRecord* target = scene_morph_target(scene, item);
    if (target != nullptr) {
        // Several items may share one target; setting the flag again changes nothing.
        target->is_morph_target = 1;
        return;
    }
    log_message("Warning : %s: MorphTarget %d names no object of the scene, ignored", scene->path,
                item->morph_target);
    item->morph_target = 0;
}

static void scene_check_parent(Scene* scene, SceneItem* item, int32_t index) {
    if (item->parent_index <= 0 || scene_item_parent(scene, item) != nullptr) return;
    // The table position is 0-based, so 1 is added to match the numbering of parent_index: entry 4
    // is reported as item 5.
    log_message("Warning : %s: item %d has parent %d, which the scene does not have, ignored", scene->path,
                index + 1, item->parent_index);
    item->parent_index = 0;
}

// 1 when the placement of entry at depends on entry item's: through at's parents and targets.
static int scene_depends_on(const Scene* scene, int32_t at, int32_t item, int32_t count, uint8_t* seen) {
    int32_t stack[SCENE_ITEM_CAPACITY];
    int32_t size = 0;
    stack[size++] = at;
    while (size > 0) {
        int32_t n = stack[--size];
        if (n == item) return 1;
        if (n < 0 || n >= count || seen[n]) continue;
        seen[n] = 1;
        const SceneItem* entry = scene->item_table[n];
        if (entry == nullptr) continue;
        if (entry->parent_index > 0 && entry->parent_index <= count && size < SCENE_ITEM_CAPACITY)
            stack[size++] = entry->parent_index - 1;
        if (entry->target_index > 0 && entry->target_index <= count && size < SCENE_ITEM_CAPACITY)
            stack[size++] = entry->target_index - 1;
    }
    return 0;
}

// A target must be another item whose place does not hang on this one's turn: the item itself,
// or a chain of parents and targets that comes back to it, has no answer.
static void scene_check_target(Scene* scene, SceneItem* item, int32_t index, int32_t count) {
    int32_t t = item->target_index;
    if (t <= 0) return;
    const char* why = nullptr;
    if (t > count || scene->item_table[t - 1] == nullptr) {
        why = "which the scene does not have";
    } else if (t - 1 == index) {
        why = "itself";
    } else {
        uint8_t seen[SCENE_ITEM_CAPACITY] = {};
        if (scene_depends_on(scene, t - 1, index, count, seen)) why = "whose place depends on its own (a loop)";
    }
    if (why == nullptr) return;
    log_message("Warning : %s: item %d targets item %d, %s, ignored", scene->path, index + 1, t, why);
    item->target_index = 0;
}

int scene_init(Scene* scene) {
    if (scene == nullptr) return STATUS_MISSING_ARGUMENT;
    for (SceneItem* item = scene->objects; item != nullptr; item = item->next)
        scene_check_morph_target(scene, item);
    int32_t count = scene->item_count < SCENE_ITEM_CAPACITY ? scene->item_count : SCENE_ITEM_CAPACITY;
    for (int32_t i = 0; i < count; i++) {
        if (scene->item_table[i] != nullptr) scene_check_parent(scene, scene->item_table[i], i);
    }
    for (int32_t i = 0; i < count; i++) {
        if (scene->item_table[i] != nullptr) scene_check_target(scene, scene->item_table[i], i, count);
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
    if (item->camera != nullptr) scene_free_envelopes(&item->camera->zoom_envelope, 1);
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
    int32_t bones = scene->bone_count < SCENE_BONE_CAPACITY ? scene->bone_count : SCENE_BONE_CAPACITY;
    for (int32_t i = 0; i < bones; i++) {
        SceneBone* bone = scene->bone_table[i];
        if (bone != nullptr) scene_free_envelopes(&bone->channels, bone->channel_count);
        block_free(bone);
        scene->bone_table[i] = nullptr;
    }
    scene->bone_count = 0;
    scene_free_envelopes(&scene->zoom_envelope, 1);
    scene_free_envelopes(&scene->world.fog_min_distance_envelope, 1);
    scene_free_envelopes(&scene->world.fog_max_distance_envelope, 1);
    scene_free_envelopes(&scene->world.fog_min_amount_envelope, 1);
    scene_free_envelopes(&scene->world.fog_max_amount_envelope, 1);
    scene->item_count = 0;
    scene->object_count = 0;
    memset(scene->object_table, 0, sizeof scene->object_table);
    scene->objects = nullptr;
    scene->lights = nullptr;
    scene->cameras = nullptr;
    return 0;
}
