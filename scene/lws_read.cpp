#include "scene/lws_read.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"

#include <cmath>
#include <cstring>

int lws_read_check(const LwsRead* read) {
    if (read == nullptr || read->scene == nullptr || read->file == nullptr || read->loader.load == nullptr)
        return STATUS_MISSING_ARGUMENT;
    return 0;
}

void lws_read_start(LwsRead* read) {
    read->reader = LwsReader{};
    lws_reader_start(&read->reader, read->file);
    read->current = LwsCurrent{};
    read->objects = LwsProgress{read->progress, 0, 0};
    read->cut_line = 0;
    read->nameless_last_line = 0;
    read->view_zoom = 0.0f;
    read->zoom_given = 0;
    read->grid_given = 0;
    memset(read->parent_number, 0, sizeof read->parent_number);
    read->group[0] = '\0';
    memset(read->parent_kind, 0, sizeof read->parent_kind);
    memset(read->parent_given, 0, sizeof read->parent_given);
    memset(read->target_kind, 0, sizeof read->target_kind);
    memset(read->target_number, 0, sizeof read->target_number);
    read->frames_per_second = 0.0f;
    read->preview_first = 0;
    read->preview_last = 0;
    read->preview_step = 0;
    read->preview_last_given = 0;
    read->scene->render_range = SCENE_DEFAULT_RENDER_RANGE;
    read->scene->preview_range = SCENE_DEFAULT_PREVIEW_RANGE;
    read->scene->range_fps = 0.0f;
    scene_world_defaults(&read->scene->world);
}

// The range keywords and the field of the scene each sets.
struct LwsRangeLine {
    const char* keyword;
    SceneRange Scene::*range;
    float SceneRange::*field;
};

static const LwsRangeLine LWS_RANGE_LINES[] = {
    {"FirstFrame", &Scene::render_range, &SceneRange::first},
    {"LastFrame", &Scene::render_range, &SceneRange::last},
    {"FrameStep", &Scene::render_range, &SceneRange::step},
    {"PreviewFirstFrame", &Scene::preview_range, &SceneRange::first},
    {"PreviewLastFrame", &Scene::preview_range, &SceneRange::last},
    {"PreviewFrameStep", &Scene::preview_range, &SceneRange::step},
};

int lws_read_range(LwsRead* read) {
    const LwsReader* reader = &read->reader;
    if (lws_word_is(reader, 0, "FramesPerSecond")) {
        read->scene->range_fps = lws_parse_float(reader->words[1]);
        return 1;
    }
    for (const LwsRangeLine& line : LWS_RANGE_LINES) {
        if (!lws_word_is(reader, 0, line.keyword)) continue;
        (read->scene->*line.range).*line.field = static_cast<float>(lws_parse_int(reader->words[1]));
        if (line.range == &Scene::preview_range && line.field == &SceneRange::last)
            read->preview_last_given = 1;
        return 1;
    }
    return 0;
}

void lws_read_ranges_end(LwsRead* read) {
    Scene* scene = read->scene;
    if (!read->preview_last_given) scene->preview_range.last = scene->render_range.last;
    if (!std::isfinite(scene->range_fps) || !(scene->range_fps > 0.0f)) scene->range_fps = SCENE_DEFAULT_FPS;
}

int lws_read_lines(LwsRead* read, LwsAction act) {
    LwsReader* reader = &read->reader;
    lws_reader_start(reader, read->file);
    reader->quiet = 0;
    int status = 0;
    while (status == 0 && lws_read_line(reader)) {
        lws_split_words(reader->line, reader->words);
        status = act(read);
    }
    lws_warn_totals(reader);
    return status;
}

int lws_read_no_memory(const LwsRead* read) {
    // The scene is named as the program names it; a read without one (an envelope alone) names
    // its text.
    const char* name = read->scene != nullptr ? read->scene->path : lws_file_name(&read->reader);
    log_message("Not enough memory to read the scene %s", name);
    return STATUS_FAILED;
}

int lws_read_unit_scale(LwsRead* read) {
    const LwsReader* reader = &read->reader;
    if (lws_word_is(reader, 0, "ViewZoomFactor")) {
        read->view_zoom = lws_parse_float(reader->words[1]);
        read->zoom_given = 1;
        return 1;
    }
    if (!lws_word_is(reader, 0, "GridSize")) return 0;
    Scene* scene = read->scene;
    scene->grid_size = lws_parse_float(reader->words[1]);
    scene->unit_scale = 10.0f / scene->grid_size * read->view_zoom;
    read->grid_given = 1;
    return 1;
}

void lws_read_unit_scale_end(LwsRead* read) {
    if (!read->zoom_given || !read->grid_given) read->scene->unit_scale = 1.0f;
}

void lws_read_triple(const LwsRead* read, float out[3], float factor) {
    for (int i = 0; i < 3; i++) out[i] = lws_parse_float(read->reader.words[1 + i]) * factor;
}

int lws_light_type(const char* word, int32_t* type) {
    switch (word[0]) {
    case '0':
        *type = LIGHT_DISTANT;
        return 0;
    case '1':
        *type = LIGHT_POINT;
        return 0;
    case '2':
        *type = LIGHT_SPOT;
        return 0;
    case '3':
        *type = LIGHT_LINEAR;
        return 0;
    case '4':
        *type = LIGHT_AREA;
        return 0;
    default:
        return STATUS_FAILED;
    }
}

int lws_light_falloff(const char* word, int32_t* falloff) {
    if (word[0] < '0' || word[0] > '3' || word[1] != '\0') return STATUS_FAILED;
    *falloff = word[0] - '0';
    return 0;
}

int32_t lws_light_old_falloff(const char* word) {
    return lws_parse_float(word) != 0.0f ? FALLOFF_LINEAR : FALLOFF_NONE;
}

void lws_read_keep_start(Envelope** envelope, float* value) {
    if (*envelope == nullptr) return;
    *value = envelope_evaluate(*envelope, 0.0f);
    scene_free_envelopes(envelope, 1);
}

SceneItem* lws_read_add(LwsRead* read, int32_t kind) {
    Scene* scene = read->scene;
    SceneItem* item = scene_add_item(scene, kind);
    read->current.item = item;
    read->current.dropped = item == nullptr;
    read->current.index = scene->item_count - 1;
    read->current.bone = nullptr;
    read->current.bone_dropped = 0;
    return item;
}

// What LightWave gives a light whose scene says nothing of its cone or falloff: a spot cone of
// 30 degrees with a soft edge of 5, no falloff, and a range (nominal distance) of 1 metre.
static void lws_light_defaults(SceneLight* light) {
    light->cone_angle = 30.0f / DEGREES_PER_RADIAN;
    light->edge_angle = 5.0f / DEGREES_PER_RADIAN;
    light->falloff_type = FALLOFF_NONE;
    light->range = 1.0f;
}

// The record of a new item of kind (ITEM_OBJECT: a null object called name; ITEM_LIGHT,
// ITEM_CAMERA), hung on item and, for an object, added to the scene's objects.
static int lws_read_record(LwsRead* read, SceneItem* item, int32_t kind, const char* name) {
    if (kind == ITEM_LIGHT) {
        item->light = static_cast<SceneLight*>(block_alloc(sizeof(SceneLight)));
        if (item->light == nullptr) return lws_read_no_memory(read);
        lws_light_defaults(item->light);
        return 0;
    }
    if (kind == ITEM_CAMERA) {
        item->camera = static_cast<SceneCamera*>(block_alloc(sizeof(SceneCamera)));
        return item->camera != nullptr ? 0 : lws_read_no_memory(read);
    }
    ObjectRecord* object = static_cast<ObjectRecord*>(block_alloc(sizeof(ObjectRecord)));
    if (object == nullptr) return lws_read_no_memory(read);
    item->object = object;
    object->is_null_object = 1;
    object->unit_scale = read->scene->unit_scale;
    text_copy(object->path, sizeof object->path, name != nullptr ? name : "");
    scene_add_object(read->scene, object);
    return 0;
}

int lws_read_add_record(LwsRead* read, int32_t kind, const char* name) {
    SceneItem* item = lws_read_add(read, kind);
    if (item == nullptr) return scene_item_refused(read->scene);
    return lws_read_record(read, item, kind, name);
}

SceneItem* lws_read_item(LwsRead* read, const char* keyword) {
    if (read->current.item == nullptr && !read->current.dropped)
        lws_warn(&read->reader, "%s before any item, ignored", keyword);
    return read->current.item;
}

SceneLight* lws_read_light(LwsRead* read, const char* keyword) {
    SceneItem* item = lws_read_item(read, keyword);
    if (item == nullptr) return nullptr;
    if (item->light == nullptr)
        lws_warn(&read->reader, "%s for an item that is not a light, ignored", keyword);
    return item->light;
}

SceneCamera* lws_read_camera(LwsRead* read, const char* keyword) {
    SceneItem* item = lws_read_item(read, keyword);
    if (item == nullptr) return nullptr;
    if (item->camera == nullptr)
        lws_warn(&read->reader, "%s for an item that is not a camera, ignored", keyword);
    return item->camera;
}

// The rest of the line after its keyword, without the spaces around it: LightWave numbers the
// cameras it adds in their names ("Camera (2)"), which the viewer says when one looks.
static void lws_read_name(const LwsRead* read, char out[TEXT_SIZE]) {
    const char* at = read->reader.line;
    while (*at == ' ') at++;
    while (*at != '\0' && *at != ' ') at++;
    while (*at == ' ') at++;
    text_copy(out, TEXT_SIZE, at);
    size_t length = strlen(out);
    while (length > 0 && (out[length - 1] == ' ' || out[length - 1] == '\r')) out[--length] = '\0';
}

int lws_read_light_name(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LightName");
    if (light != nullptr) text_copy(light->name, sizeof light->name, read->reader.words[1]);
    return 0;
}

int lws_read_camera_name(LwsRead* read) {
    SceneCamera* camera = lws_read_camera(read, "CameraName");
    if (camera != nullptr) lws_read_name(read, camera->name);
    return 0;
}

void lws_read_progress_start(LwsRead* read) {
    if (read->objects.report != nullptr) read->objects.report(0);
}

void lws_read_progress(LwsRead* read) {
    LwsProgress* progress = &read->objects;
    progress->done++;
    if (progress->report == nullptr || progress->total <= 0) return;
    int64_t percent = static_cast<int64_t>(progress->done) * 100 / progress->total;
    progress->report(static_cast<int>(percent));
}

// An object line that names no file ("LoadObjectLayer 1 " and the end of the line) is a fault of
// the text, most often a save or a copy cut short in that line: there is nothing to load or to
// look for, so its item is left out and the item's lines after it go quietly, as those of an item
// that did not fit do. The line is said; at the end of the file it is also kept as the place the
// text was cut short.
static int lws_read_nameless_object(LwsRead* read) {
    LwsReader* reader = &read->reader;
    read->current.item = nullptr;
    read->current.dropped = 1;
    lws_warn(reader, "an object line that names no file, its item left out");
    if (cursor_left(&reader->cursor) == 0 && read->nameless_last_line == 0)
        read->nameless_last_line = reader->line_number;
    lws_read_progress(read);
    return 0;
}

int lws_read_object(LwsRead* read, const LwsObjectLine* line, ObjectRecord** object) {
    *object = nullptr;
    if (line->path[0] == '\0' && read->nameless_left_out) return lws_read_nameless_object(read);
    const LwsObjectLoader* loader = &read->loader;
    SceneItem* item = lws_read_add(read, ITEM_OBJECT);
    if (item == nullptr) {
        if (loader->skip != nullptr) loader->skip(loader->context, line->path);
        lws_read_progress(read);
        return scene_item_refused(read->scene);
    }
    ObjectRecord* record = static_cast<ObjectRecord*>(block_alloc(sizeof(ObjectRecord)));
    if (record == nullptr) return lws_read_no_memory(read);
    item->object = record;
    if (loader->load(loader->context, line, record) != 0) return STATUS_FAILED;
    scene_add_object(read->scene, record);
    lws_read_progress(read);
    *object = record;
    return 0;
}

static void lws_read_key(LwsReader* reader, EnvelopeKey* key) {
    lws_read_line(reader);
    lws_split_words(reader->line, reader->words);
    key->value = lws_parse_float(reader->words[1]);
    key->time = lws_parse_float(reader->words[2]);
    key->shape = lws_parse_int(reader->words[3]);
    switch (key->shape) {
    case SHAPE_TCB:
        key->tension = lws_parse_float(reader->words[4]);
        key->continuity = lws_parse_float(reader->words[5]);
        key->bias = lws_parse_float(reader->words[6]);
        break;
    case SHAPE_HERMITE:
    case SHAPE_BEZIER:
        key->param[0] = lws_parse_float(reader->words[7]);
        key->param[1] = lws_parse_float(reader->words[8]);
        break;
    case SHAPE_BEZ2:
        for (int i = 0; i < 4; i++) key->param[i] = lws_parse_float(reader->words[4 + i]);
        break;
    default:
        break;
    }
}

static int32_t lws_read_key_count(LwsReader* reader) {
    lws_read_line(reader);
    lws_split_words(reader->line, reader->words);
    int32_t count = lws_parse_int(reader->words[0]);
    if (count < 0) lws_warn(reader, "envelope with %d keys, read as one key", count);
    // A count of 0 is taken as 1 (the line after it is read as a key), and so is a negative one.
    return count < 1 ? 1 : count;
}

// LightWave closes every envelope with a line "}" after its Behaviors line. A file that ends
// before it was cut short inside the block (by a copy or a save still going on), also when its
// last key line is whole or its last line was cut in the middle: the keys it has may be cut too.
// The line number said is that of the file's last line, which a read past the end does not move.
static void lws_read_envelope_close(LwsRead* read, int32_t last_line) {
    LwsReader* reader = &read->reader;
    if (cursor_left(&reader->cursor) > 0 || read->cut_line != 0) return;
    lws_warn(reader, "envelope ends with the file before its closing line");
    read->cut_line = last_line;
}

int lws_read_envelope(LwsRead* read, Envelope* envelope) {
    if (read == nullptr || envelope == nullptr) return STATUS_MISSING_ARGUMENT;
    LwsReader* reader = &read->reader;
    *envelope = Envelope{};
    lws_read_line(reader);
    int32_t count = lws_read_key_count(reader);
    EnvelopeKey* previous = nullptr;
    int unordered = 0;
    for (int32_t i = 0; i < count; i++) {
        // The count is not trusted: a block cut short by the end of the data keeps what it has.
        if (cursor_left(&reader->cursor) == 0) {
            lws_warn(reader, "envelope ends with the file after %d of %d keys", i, count);
            if (read->cut_line == 0) read->cut_line = reader->line_number;
            break;
        }
        EnvelopeKey* key = static_cast<EnvelopeKey*>(block_alloc(sizeof(EnvelopeKey)));
        if (key == nullptr) return lws_read_no_memory(read);
        lws_read_key(reader, key);
        key->prev = previous;
        if (previous != nullptr) {
            previous->next = key;
            if (key->time < previous->time) unordered = 1;
        } else {
            envelope->keys = key;
        }
        previous = key;
        envelope->key_count++;
    }
    if (unordered) lws_warn(reader, "envelope keys out of time order, kept as given");
    int32_t last_line = reader->line_number;
    if (lws_read_line(reader)) last_line = reader->line_number;
    lws_split_words(reader->line, reader->words);
    envelope->pre_behavior = lws_parse_int(reader->words[1]);
    envelope->post_behavior = lws_parse_int(reader->words[2]);
    lws_read_envelope_close(read, last_line);
    return 0;
}

int lws_read_add_bone(LwsRead* read, const char* id) {
    read->current.bone = nullptr;
    read->current.bone_dropped = 0;
    SceneItem* item = lws_read_item(read, "AddBone");
    if (item == nullptr) {
        read->current.bone_dropped = 1; // its lines go quietly: the warning was said
        return 0;
    }
    if (item->object == nullptr) {
        lws_warn(&read->reader, "AddBone for an item that is not an object, ignored");
        read->current.bone_dropped = 1;
        return 0;
    }
    Scene* scene = read->scene;
    int full = scene->bone_count >= SCENE_BONE_CAPACITY;
    SceneBone* bone = scene_add_bone(scene, read->current.index + 1);
    read->current.bone = bone;
    read->current.bone_dropped = 1;
    if (bone == nullptr) return full ? 0 : lws_read_no_memory(read);
    text_copy(bone->id, sizeof bone->id, id);
    if (read->current.falloff_item == read->current.index + 1) bone->falloff_type = read->current.falloff_type;
    return 0;
}

SceneBone* lws_read_bone(LwsRead* read, const char* keyword) {
    if (read->current.bone == nullptr && !read->current.bone_dropped && !read->current.dropped)
        lws_warn(&read->reader, "%s before any bone, ignored", keyword);
    return read->current.bone;
}

// BoneFalloffType: LightWave writes it for the object, before the object's bones; a bone's own
// line sets that bone.
static void lws_read_bone_falloff(LwsRead* read) {
    int32_t value = lws_parse_int(read->reader.words[1]);
    if (read->current.bone != nullptr) {
        read->current.bone->falloff_type = value;
        return;
    }
    SceneItem* item = lws_read_item(read, "BoneFalloffType");
    if (item == nullptr) return;
    read->current.falloff_item = read->current.index + 1;
    read->current.falloff_type = value;
}

static void lws_bone_name(LwsRead* read, SceneBone* bone) {
    lws_read_name(read, bone->name);
}
static void lws_bone_weight_map(LwsRead* read, SceneBone* bone) {
    lws_read_name(read, bone->weight_map);
}
static void lws_bone_rest_position(LwsRead* read, SceneBone* bone) {
    lws_read_triple(read, bone->rest_position, 1.0f);
}
static void lws_bone_rest_direction(LwsRead* read, SceneBone* bone) {
    lws_read_triple(read, bone->rest_direction, 1.0f);
}
static void lws_bone_rest_length(LwsRead* read, SceneBone* bone) {
    bone->rest_length = lws_parse_float(read->reader.words[1]);
}
static void lws_bone_strength(LwsRead* read, SceneBone* bone) {
    bone->strength = lws_parse_float(read->reader.words[1]);
}
static void lws_bone_active(LwsRead* read, SceneBone* bone) {
    bone->active = lws_parse_int(read->reader.words[1]) != 0;
}
static void lws_bone_weight_map_only(LwsRead* read, SceneBone* bone) {
    bone->weight_map_only = lws_parse_int(read->reader.words[1]) != 0;
}
static void lws_bone_normalization(LwsRead* read, SceneBone* bone) {
    bone->normalization = lws_parse_int(read->reader.words[1]) != 0;
}

struct LwsBoneKeyword {
    const char* name;
    void (*read)(LwsRead* read, SceneBone* bone);
};

// BoneFalloffType is first: it alone may also come before the bones (lws_read_bone_falloff).
static const LwsBoneKeyword LWS_BONE_KEYWORDS[] = {
    {"BoneFalloffType", nullptr},
    {"BoneName", lws_bone_name},
    {"BoneWeightMapName", lws_bone_weight_map},
    {"BoneRestPosition", lws_bone_rest_position},
    {"BoneRestDirection", lws_bone_rest_direction},
    {"BoneRestLength", lws_bone_rest_length},
    {"BoneStrength", lws_bone_strength},
    {"BoneActive", lws_bone_active},
    {"BoneWeightMapOnly", lws_bone_weight_map_only},
    {"BoneNormalization", lws_bone_normalization},
};

const char* lws_bone_keyword_name(int32_t index) {
    int32_t count = static_cast<int32_t>(sizeof LWS_BONE_KEYWORDS / sizeof LWS_BONE_KEYWORDS[0]);
    return index >= 0 && index < count ? LWS_BONE_KEYWORDS[index].name : nullptr;
}

int lws_read_bone_line(LwsRead* read) {
    for (const LwsBoneKeyword& keyword : LWS_BONE_KEYWORDS) {
        if (!lws_word_is(&read->reader, 0, keyword.name)) continue;
        if (keyword.read == nullptr) {
            lws_read_bone_falloff(read);
            return 1;
        }
        SceneBone* bone = lws_read_bone(read, keyword.name);
        if (bone != nullptr) keyword.read(read, bone);
        return 1;
    }
    return 0;
}
