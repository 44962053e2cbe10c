#include "scene/lws.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "object/object_load.h"
#include "scene/lws5.h"
#include "scene/object_files.h"
#include "storage/path.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Scenes of LightWave 9 and later write an item id after some keywords from this version on.
static constexpr int32_t LWS_ITEM_ID_VERSION = 4;
// LightWave 6 wrote version 3; LightWave 5 wrote 1 and an interim release 2, with other keywords
// for objects and motions: those go to the LightWave 5 reader.
static constexpr int32_t LWS_FIRST_READ_VERSION = 3;
static constexpr int32_t LWS_FIRST_VERSION = 1;
static constexpr char LWS_ENVELOPE_WORD[] = "(envelope)";

// The state of one lws_read call.
static struct {
    Scene* scene;
    const FileBuffer* file;
    LwsReader reader;
    int32_t version;       // from the line after "LWSC"; 0 without that header
    LwsCurrent current;
    char group[TEXT_SIZE]; // current morph group
    float view_zoom;       // last ViewZoomFactor of the pre-pass
    LwsProgress objects;   // LoadObjectLayer lines
    int32_t forgiving;     // the request's rules, for every object the read loads
    // Parents named by light or camera numbers count among the items of that kind; the kind's
    // items may come later in the file, so they are looked up after the main pass.
    int32_t parent_kind[SCENE_ITEM_CAPACITY];
    int32_t parent_number[SCENE_ITEM_CAPACITY];
    // 1 for items with a ParentItem line: their object layer's own parent does not apply.
    int32_t parent_given[SCENE_ITEM_CAPACITY];
} lws_state;

int lws_no_memory(void) {
    log_message("Not enough memory");
    return STATUS_FAILED;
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

int lws_read_envelope(LwsReader* reader, Envelope* envelope) {
    if (reader == nullptr || envelope == nullptr) return STATUS_MISSING_ARGUMENT;
    *envelope = Envelope{};
    lws_read_line(reader);
    int32_t count = lws_read_key_count(reader);
    EnvelopeKey* previous = nullptr;
    int unordered = 0;
    for (int32_t i = 0; i < count; i++) {
        // The count is not trusted: a block cut short by the end of the data keeps what it has.
        if (cursor_left(&reader->cursor) == 0) {
            lws_warn(reader, "envelope ends with the file after %d of %d keys", i, count);
            break;
        }
        EnvelopeKey* key = static_cast<EnvelopeKey*>(block_alloc(sizeof(EnvelopeKey)));
        if (key == nullptr) return lws_no_memory();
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
    lws_read_line(reader);
    lws_split_words(reader->line, reader->words);
    envelope->pre_behavior = lws_parse_int(reader->words[1]);
    envelope->post_behavior = lws_parse_int(reader->words[2]);
    return 0;
}

void lws_set_source(Scene* scene, const FileBuffer* file) {
    lws_state.scene = scene;
    lws_state.file = file;
}

static LwsReader* lws_reader(void) {
    return &lws_state.reader;
}
static const char* lws_word(int index) {
    return lws_state.reader.words[index];
}
static int lws_word_is(int index, const char* text) {
    return strcmp(lws_word(index), text) == 0;
}

SceneItem* lws_current_item(LwsReader* reader, const LwsCurrent* current, const char* keyword) {
    if (current->item == nullptr && !current->dropped)
        lws_warn(reader, "%s before any item, ignored", keyword);
    return current->item;
}

SceneLight* lws_current_light(LwsReader* reader, const LwsCurrent* current, const char* keyword) {
    SceneItem* item = lws_current_item(reader, current, keyword);
    if (item == nullptr) return nullptr;
    if (item->light == nullptr) lws_warn(reader, "%s for an item that is not a light, ignored", keyword);
    return item->light;
}

SceneCamera* lws_current_camera(LwsReader* reader, const LwsCurrent* current, const char* keyword) {
    SceneItem* item = lws_current_item(reader, current, keyword);
    if (item == nullptr) return nullptr;
    if (item->camera == nullptr) lws_warn(reader, "%s for an item that is not a camera, ignored", keyword);
    return item->camera;
}

SceneItem* lws_current_add(Scene* scene, LwsCurrent* current, int32_t kind) {
    SceneItem* item = scene_add_item(scene, kind);
    current->item = item;
    current->dropped = item == nullptr;
    current->index = scene->item_count - 1;
    return item;
}

int lws_current_add_record(Scene* scene, LwsCurrent* current, int32_t kind, const char* name) {
    SceneItem* item = lws_current_add(scene, current, kind);
    if (item == nullptr) return scene_item_refused(scene);
    return lws_item_record(scene, item, kind, name);
}

// The current item of this read for a line of keyword, or null (see lws_current_item).
static SceneItem* lws_item(const char* keyword) {
    return lws_current_item(lws_reader(), &lws_state.current, keyword);
}

static SceneLight* lws_light(const char* keyword) {
    return lws_current_light(lws_reader(), &lws_state.current, keyword);
}

static SceneItem* lws_add_item(int32_t kind) {
    return lws_current_add(lws_state.scene, &lws_state.current, kind);
}

// Word n of an item line, counting the item id that LightWave 9 and later write after the keyword.
static const char* lws_item_word(int index) {
    return lws_word(lws_state.version >= LWS_ITEM_ID_VERSION ? index + 1 : index);
}

static void* lws_new_record(uint32_t size) {
    return block_alloc(size);
}

// word 1 is a number, or "(envelope)" with an envelope block on the following lines.
static int lws_value_or_envelope(float* value, Envelope** envelope) {
    if (!lws_word_is(1, LWS_ENVELOPE_WORD)) {
        *value = lws_parse_float(lws_word(1));
        return 0;
    }
    // A second envelope for the same value is read into the first one's record.
    if (*envelope == nullptr) *envelope = static_cast<Envelope*>(lws_new_record(sizeof(Envelope)));
    if (*envelope == nullptr) return lws_no_memory();
    envelope_release(*envelope);
    return lws_read_envelope(lws_reader(), *envelope);
}

void lws_read_triple(const LwsReader* reader, float out[3], float factor) {
    for (int i = 0; i < 3; i++) out[i] = lws_parse_float(reader->words[1 + i]) * factor;
}

static void lws_read_words3(float out[3], float factor) {
    lws_read_triple(lws_reader(), out, factor);
}

static int lws_on_first_frame(void) {
    lws_state.scene->first_frame = static_cast<float>(lws_parse_int(lws_word(1)));
    return 0;
}

static int lws_on_last_frame(void) {
    lws_state.scene->last_frame = static_cast<float>(lws_parse_int(lws_word(1)));
    return 0;
}

static int lws_on_frame_step(void) {
    lws_state.scene->frame_step = static_cast<float>(lws_parse_int(lws_word(1)));
    return 0;
}

static int lws_on_frames_per_second(void) {
    lws_state.scene->frames_per_second = static_cast<float>(lws_parse_int(lws_word(1)));
    return 0;
}

void lws_progress_object(LwsProgress* progress) {
    progress->done++;
    if (progress->report == nullptr || progress->total <= 0) return;
    int64_t percent = static_cast<int64_t>(progress->done) * 100 / progress->total;
    progress->report(static_cast<int>(percent));
}

static void lws_report_object(void) {
    lws_progress_object(&lws_state.objects);
}

static int lws_is_item_keyword(const char* word) {
    return strcmp(word, "LoadObjectLayer") == 0 || strcmp(word, "LoadObject") == 0 ||
           strcmp(word, "AddNullObject") == 0 || strcmp(word, "AddLight") == 0 ||
           strcmp(word, "AddCamera") == 0;
}

// The SubPatch level of the object item just added: its SubPatchLevel line comes after the load
// line, so the item's lines are looked at ahead of the main pass. The line gives the level of
// LightWave's own views first and the render level second; the first is what a real-time view
// shows. Without the line, SUBPATCH_DEFAULT_LEVEL.
static int32_t lws_subpatch_level(void) {
    LwsReader ahead = *lws_reader();
    ahead.quiet = 1;
    while (lws_read_line(&ahead)) {
        lws_split_words(ahead.line, ahead.words);
        if (strcmp(ahead.words[0], "SubPatchLevel") == 0) return lws_parse_int(ahead.words[1]);
        if (lws_is_item_keyword(ahead.words[0])) break;
    }
    return SUBPATCH_DEFAULT_LEVEL;
}

// The layer a LoadObjectLayer line names, from the file read once for all of the scene's lines.
static int lws_load_layer(ObjectRecord* object, const char* path, const ObjectRequest* request,
                          const char* scene_path, float unit_scale) {
    const FileBuffer* file = nullptr;
    int status = object_files_open(path, scene_path, &file);
    if (status == 0) status = object_load_layer(object, path, file, request, unit_scale);
    object_files_done(path);
    return status;
}

// An object that does not load stays as a null item, so that its children and its motion still
// play; one warning says which object, in which scene, and why (the first thing its load said).
static int lws_load_forgiving(ObjectRecord* object, const char* path, const ObjectRequest* request,
                              const char* scene_path, float unit_scale) {
    LogHold hold;
    log_hold_begin(&hold);
    int status = lws_load_layer(object, path, request, scene_path, unit_scale);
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
        const char* reason = log_hold_reason(&hold);
        log_message("Warning : %s: the object %s is left out (a null item stands in): %s", scene_path, path,
                    reason[0] != '\0' ? reason : "it cannot be read");
    }
    return 0;
}

int lws_load_object(ObjectRecord* object, const char* path, const ObjectRequest* request,
                    const char* scene_path, float unit_scale) {
    int32_t said = log_count();
    int status = request->forgiving ? lws_load_forgiving(object, path, request, scene_path, unit_scale)
                                    : lws_load_layer(object, path, request, scene_path, unit_scale);
    if (status != 0 && log_count() == said) log_message("Error : can not load %s !", path);
    return status;
}

static int lws_on_load_object(void) {
    char path[TEXT_SIZE];
    // The path may hold spaces, so it is the raw rest of the line after the keyword, the layer
    // number and (from LightWave 9 on) the item id.
    lws_object_path(lws_reader()->line, lws_state.version >= LWS_ITEM_ID_VERSION ? 3 : 2, path);
    SceneItem* item = lws_add_item(ITEM_OBJECT);
    if (item == nullptr) {
        object_files_done(path);
        lws_report_object();
        return scene_item_refused(lws_state.scene);
    }
    ObjectRecord* object = static_cast<ObjectRecord*>(lws_new_record(sizeof(ObjectRecord)));
    if (object == nullptr) return lws_no_memory();
    item->object = object;
    // Layer numbers count from 1; 0 and below ask for the first layer.
    int32_t layer = lws_parse_int(lws_word(1));
    ObjectRequest request = {layer > 0 ? layer : OBJECT_FIRST_LAYER, lws_subpatch_level(),
                             lws_state.forgiving};
    if (lws_load_object(object, path, &request, lws_file_name(lws_reader()), lws_state.scene->unit_scale) !=
        0)
        return STATUS_FAILED;
    // The layer's pivot is the item's, until a PivotPosition line of the item says otherwise.
    for (int i = 0; i < 3; i++) item->pivot[i] = object->layer_pivot[i] * lws_state.scene->unit_scale;
    scene_add_object(lws_state.scene, object);
    lws_report_object();
    return 0;
}

int lws_item_record(Scene* scene, SceneItem* item, int32_t kind, const char* name) {
    if (scene == nullptr || item == nullptr) return STATUS_MISSING_ARGUMENT;
    if (kind == ITEM_LIGHT) {
        item->light = static_cast<SceneLight*>(lws_new_record(sizeof(SceneLight)));
        return item->light != nullptr ? 0 : lws_no_memory();
    }
    if (kind == ITEM_CAMERA) {
        item->camera = static_cast<SceneCamera*>(lws_new_record(sizeof(SceneCamera)));
        return item->camera != nullptr ? 0 : lws_no_memory();
    }
    ObjectRecord* object = static_cast<ObjectRecord*>(lws_new_record(sizeof(ObjectRecord)));
    if (object == nullptr) return lws_no_memory();
    item->object = object;
    object->is_null_object = 1;
    object->unit_scale = scene->unit_scale;
    text_copy(object->path, sizeof object->path, name != nullptr ? name : "");
    scene_add_object(scene, object);
    return 0;
}

static int lws_on_add_null_object(void) {
    return lws_current_add_record(lws_state.scene, &lws_state.current, ITEM_OBJECT, lws_item_word(1));
}

static int lws_on_add_light(void) {
    return lws_current_add_record(lws_state.scene, &lws_state.current, ITEM_LIGHT, nullptr);
}

static int lws_on_add_camera(void) {
    return lws_current_add_record(lws_state.scene, &lws_state.current, ITEM_CAMERA, nullptr);
}

int lws_read_light_name(LwsReader* reader, const LwsCurrent* current) {
    SceneLight* light = lws_current_light(reader, current, "LightName");
    if (light != nullptr) text_copy(light->name, sizeof light->name, reader->words[1]);
    return 0;
}

int lws_read_camera_name(LwsReader* reader, const LwsCurrent* current) {
    SceneCamera* camera = lws_current_camera(reader, current, "CameraName");
    if (camera != nullptr) text_copy(camera->name, sizeof camera->name, reader->words[1]);
    return 0;
}

static int lws_on_light_name(void) {
    return lws_read_light_name(lws_reader(), &lws_state.current);
}

static int lws_on_camera_name(void) {
    return lws_read_camera_name(lws_reader(), &lws_state.current);
}

static int lws_on_light_intensity(void) {
    SceneLight* light = lws_light("LightIntensity");
    if (light == nullptr) return 0;
    return lws_value_or_envelope(&light->intensity, &light->intensity_envelope);
}

static int lws_on_frame_size(void) {
    lws_state.scene->frame_width = lws_parse_int(lws_word(1));
    lws_state.scene->frame_height = lws_parse_int(lws_word(2));
    return 0;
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
    default:
        return STATUS_FAILED;
    }
}

static int lws_on_light_type(void) {
    SceneLight* light = lws_light("LightType");
    if (light != nullptr) lws_light_type(lws_word(1), &light->type);
    return 0;
}

static int lws_on_pivot_position(void) {
    SceneItem* item = lws_item("PivotPosition");
    if (item != nullptr) lws_read_words3(item->pivot, lws_state.scene->unit_scale);
    return 0;
}

static int lws_on_backdrop_color(void) {
    lws_read_words3(lws_state.scene->backdrop_color, 1.0f);
    return 0;
}

static int lws_on_ambient_color(void) {
    lws_read_words3(lws_state.scene->ambient_color, 1.0f);
    return 0;
}

static int lws_on_ambient_intensity(void) {
    lws_state.scene->ambient_intensity = lws_parse_float(lws_word(1));
    return 0;
}

static int lws_on_light_color(void) {
    SceneLight* light = lws_light("LightColor");
    if (light != nullptr) lws_read_words3(light->color, 1.0f);
    return 0;
}

static int lws_on_num_channels(void) {
    SceneItem* item = lws_item("NumChannels");
    if (item == nullptr) return 0;
    int32_t count = lws_parse_int(lws_word(1));
    if (count < 0) {
        lws_warn(lws_reader(), "NumChannels %d, read as 0", count);
        count = 0;
    }
    // Only channels 0..9 are ever read, so no more records than that are made.
    if (count > SCENE_CHANNEL_LIMIT) count = SCENE_CHANNEL_LIMIT;
    // A second motion block of the item replaces the first.
    scene_free_envelopes(&item->channels, item->channel_count);
    item->channel_count = 0;
    if (count == 0) return 0;
    item->channels = static_cast<Envelope*>(lws_new_record(static_cast<uint32_t>(count) * sizeof(Envelope)));
    if (item->channels == nullptr) return lws_no_memory();
    item->channel_count = count;
    return 0;
}

static int lws_on_morph_amount(void) {
    SceneItem* item = lws_item("MorphAmount");
    if (item == nullptr) return 0;
    return lws_value_or_envelope(&item->morph_amount, &item->morph_amount_envelope);
}

static int lws_on_object_dissolve(void) {
    SceneItem* item = lws_item("ObjectDissolve");
    if (item == nullptr) return 0;
    item->has_dissolve = 1;
    return lws_value_or_envelope(&item->dissolve, &item->dissolve_envelope);
}

// The name on a line like  "Big Smile"  into out. A quoted name is taken whole from the line, so
// runs of spaces inside it stay as written; otherwise fallback (the words' rule) applies.
static int lws_quoted_name(const char* line, char out[TEXT_SIZE]) {
    while (*line == ' ') line++;
    if (line[0] != '"') return 0;
    const char* close = strchr(line + 1, '"');
    if (close == nullptr) return 0;
    text_copy_n(out, TEXT_SIZE, line + 1, static_cast<size_t>(close - line - 1));
    return 1;
}

// Drops the first and last character of word into out (the quotes of a one-word name).
static void lws_strip_ends(const char* word, char out[TEXT_SIZE]) {
    size_t length = strlen(word);
    text_copy_n(out, TEXT_SIZE, length >= 2 ? word + 1 : "", length >= 2 ? length - 2 : 0);
}

static int lws_on_group(void) {
    LwsReader* reader = lws_reader();
    lws_read_line(reader);
    lws_read_line(reader);
    lws_split_words(reader->line, reader->words);
    if (!lws_quoted_name(reader->line, lws_state.group)) lws_strip_ends(lws_word(0), lws_state.group);
    return 0;
}

// The form name of a MorfForm block from its name line: word 0 without its opening quote, with
// word 1 after a space when word 0 does not end the quote, without its closing quote.
static void lws_form_name(char out[TEXT_SIZE]) {
    if (lws_quoted_name(lws_reader()->line, out)) return;
    const char* first = lws_word(0);
    text_copy(out, TEXT_SIZE, first[0] != '\0' ? first + 1 : "");
    size_t length = strlen(first);
    if (length == 0 || first[length - 1] != '"') {
        text_append(out, TEXT_SIZE, " ");
        text_append(out, TEXT_SIZE, lws_word(1));
    }
    length = strlen(out);
    if (length > 0) out[length - 1] = '\0';
}

static int lws_on_morf_form(void) {
    SceneItem* item = lws_item("MorfForm");
    if (item == nullptr) return 0;
    if (item->morf_form_count >= SCENE_MORF_FORM_CAPACITY) {
        lws_warn(lws_reader(), "more than %d MorfForm blocks in one item, ignored", SCENE_MORF_FORM_CAPACITY);
        return 0;
    }
    LwsReader* reader = lws_reader();
    lws_read_line(reader);
    lws_split_words(reader->line, reader->words);
    char name[TEXT_SIZE];
    lws_form_name(name);
    MorfForm* form = &item->morf_forms[item->morf_form_count];
    text_copy(form->name, sizeof form->name, lws_state.group);
    text_append(form->name, sizeof form->name, ".");
    text_append(form->name, sizeof form->name, name);
    lws_read_line(reader);
    form->envelope = static_cast<Envelope*>(lws_new_record(sizeof(Envelope)));
    if (form->envelope == nullptr) return lws_no_memory();
    item->morf_form_count++;
    return lws_read_envelope(reader, form->envelope);
}

static int lws_on_zoom_factor(void) {
    return lws_value_or_envelope(&lws_state.scene->zoom_factor, &lws_state.scene->zoom_envelope);
}

static int lws_on_morph_target(void) {
    SceneItem* item = lws_item("MorphTarget");
    if (item != nullptr) item->morph_target = lws_parse_int(lws_word(1));
    return 0;
}

static int32_t lws_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0; // as LightWave writes them: lower case only; anything else counts as 0
}

// Item numbers are a type digit (1 object, 2 light, 3 camera) and seven hexadecimal digits, the
// 0-based number of the item. Objects count among all items in file order, as LightWave lists
// every object before the lights and cameras; lights and cameras count among their own kind.
static int lws_on_parent_item(void) {
    SceneItem* item = lws_item("ParentItem");
    if (item == nullptr) return 0;
    const char* number = lws_word(1);
    item->parent_index = 0;
    lws_state.parent_kind[lws_state.current.index] = 0;
    lws_state.parent_given[lws_state.current.index] = 1;
    if (strlen(number) < 8) {
        lws_warn(lws_reader(), "ParentItem %s is not an eight-digit item number, ignored", number);
        return 0;
    }
    int32_t index = 0;
    for (int i = 1; i < 8; i++) index = index * 16 + lws_hex_digit(number[i]);
    if (number[0] == '2' || number[0] == '3') {
        lws_state.parent_kind[lws_state.current.index] = number[0] == '2' ? ITEM_LIGHT : ITEM_CAMERA;
        lws_state.parent_number[lws_state.current.index] = index;
    } else if (index >= SCENE_ITEM_CAPACITY) {
        lws_warn(lws_reader(), "ParentItem %s names no item, ignored", number);
    } else {
        item->parent_index = index + 1;
    }
    return 0;
}

static int lws_on_channel(void) {
    SceneItem* item = lws_item("Channel");
    if (item == nullptr) return 0;
    int32_t n = lws_parse_int(lws_word(1));
    // A dropped channel's block is then read as ordinary lines, none of which is a keyword.
    if (n < 0 || n >= SCENE_CHANNEL_LIMIT) {
        lws_warn(lws_reader(), "Channel %d is not one of channels 0 to %d, ignored", n,
                 SCENE_CHANNEL_LIMIT - 1);
        return 0;
    }
    if (n >= item->channel_count) {
        lws_warn(lws_reader(), "Channel %d beyond NumChannels %d, ignored", n, item->channel_count);
        return 0;
    }
    // A channel named twice is read again: the keys of the first block go.
    envelope_release(&item->channels[n]);
    return lws_read_envelope(lws_reader(), &item->channels[n]);
}

typedef int (*LwsHandler)(void);

struct LwsKeyword {
    int word; // the word that holds the keyword
    const char* name;
    LwsHandler handler;
};

// In the order of the tests: the first that matches acts.
static const LwsKeyword LWS_KEYWORDS[] = {
    {0, "PreviewFirstFrame", lws_on_first_frame},
    {0, "PreviewLastFrame", lws_on_last_frame},
    {0, "PreviewFrameStep", lws_on_frame_step},
    {0, "FramesPerSecond", lws_on_frames_per_second},
    {0, "LoadObjectLayer", lws_on_load_object},
    {0, "AddNullObject", lws_on_add_null_object},
    {0, "AddLight", lws_on_add_light},
    {0, "AddCamera", lws_on_add_camera},
    {0, "LightName", lws_on_light_name},
    {0, "CameraName", lws_on_camera_name},
    {0, "LightIntensity", lws_on_light_intensity},
    {0, "FrameSize", lws_on_frame_size},
    {0, "LightType", lws_on_light_type},
    {0, "PivotPosition", lws_on_pivot_position},
    {0, "BackdropColor", lws_on_backdrop_color},
    {0, "AmbientColor", lws_on_ambient_color},
    {0, "AmbientIntensity", lws_on_ambient_intensity},
    {0, "LightColor", lws_on_light_color},
    {0, "NumChannels", lws_on_num_channels},
    {0, "MorphAmount", lws_on_morph_amount},
    {0, "ObjectDissolve", lws_on_object_dissolve},
    {1, "Group", lws_on_group},
    {1, "MorfForm", lws_on_morf_form},
    {0, "ZoomFactor", lws_on_zoom_factor},
    {0, "MorphTarget", lws_on_morph_target},
    {0, "ParentItem", lws_on_parent_item},
    {0, "Channel", lws_on_channel},
};

const char* lws_keyword_name(int32_t index) {
    int32_t count = static_cast<int32_t>(sizeof LWS_KEYWORDS / sizeof LWS_KEYWORDS[0]);
    return index >= 0 && index < count ? LWS_KEYWORDS[index].name : nullptr;
}

static int lws_act_on_line(void) {
    for (const LwsKeyword& keyword : LWS_KEYWORDS) {
        if (lws_word_is(keyword.word, keyword.name)) return keyword.handler();
    }
    return 0;
}

// Line 1 "LWSC", line 2 the format version.
static void lws_read_version(void) {
    LwsReader* reader = lws_reader();
    lws_reader_start(reader, lws_state.file);
    reader->quiet = 1;
    lws_read_line(reader);
    lws_split_words(reader->line, reader->words);
    lws_state.version = 0;
    if (!lws_word_is(0, "LWSC")) {
        log_message("Warning : %s does not start with LWSC, it may not be a scene", lws_file_name(reader));
        return;
    }
    lws_read_line(reader);
    lws_split_words(reader->line, reader->words);
    lws_state.version = lws_parse_int(lws_word(0));
    if (lws_state.version < LWS_FIRST_VERSION) {
        log_message(
            "Warning : %s is a scene of version %d, written before LightWave 6: its objects and motions "
            "are not read",
            lws_file_name(reader), lws_state.version);
    }
}

// Counts the objects for the progress total and computes the unit scale. It runs whatever the
// progress callback: positions and objects are scaled by unit_scale, which must not depend on
// whether someone watches the progress.
static void lws_pre_pass(void) {
    LwsReader* reader = lws_reader();
    lws_reader_start(reader, lws_state.file);
    reader->quiet = 1;
    lws_state.view_zoom = 0.0f;
    lws_state.objects.total = 0;
    while (lws_read_line(reader)) {
        lws_split_words(reader->line, reader->words);
        if (lws_word_is(0, "LoadObjectLayer")) {
            lws_state.objects.total++;
            char path[TEXT_SIZE];
            lws_object_path(reader->line, lws_state.version >= LWS_ITEM_ID_VERSION ? 3 : 2, path);
            object_files_expect(path);
        } else {
            lws_unit_scale_line(reader, lws_state.scene, &lws_state.view_zoom);
        }
    }
    if (lws_state.objects.report != nullptr) lws_state.objects.report(0);
}

int lws_unit_scale_line(const LwsReader* reader, Scene* scene, float* view_zoom) {
    if (strcmp(reader->words[0], "ViewZoomFactor") == 0) {
        *view_zoom = lws_parse_float(reader->words[1]);
        return 1;
    }
    if (strcmp(reader->words[0], "GridSize") != 0) return 0;
    scene->grid_size = lws_parse_float(reader->words[1]);
    scene->unit_scale = 10.0f / scene->grid_size * *view_zoom;
    return 1;
}

int lws_read_lines(LwsReader* reader, int (*act)(void)) {
    lws_reader_start(reader, reader->file);
    reader->quiet = 0;
    int status = 0;
    while (status == 0 && lws_read_line(reader)) {
        lws_split_words(reader->line, reader->words);
        status = act();
    }
    lws_warn_totals(reader);
    return status;
}

static int lws_main_pass(void) {
    lws_state.group[0] = '\0';
    lws_reader_start(lws_reader(), lws_state.file);
    return lws_read_lines(lws_reader(), lws_act_on_line);
}

static SceneItem* lws_nth_of_kind(int32_t kind, int32_t number) {
    Scene* scene = lws_state.scene;
    SceneItem* item = kind == ITEM_LIGHT ? scene->lights : scene->cameras;
    for (int32_t i = 0; i < number && item != nullptr; i++) item = item->next;
    return item;
}

static void lws_resolve_parents(void) {
    Scene* scene = lws_state.scene;
    for (int32_t i = 0; i < scene->item_count; i++) {
        int32_t kind = lws_state.parent_kind[i];
        if (kind == 0) continue;
        SceneItem* parent = lws_nth_of_kind(kind, lws_state.parent_number[i]);
        for (int32_t j = 0; parent != nullptr && j < scene->item_count; j++) {
            if (scene->item_table[j] == parent) scene->item_table[i]->parent_index = j + 1;
        }
        if (parent == nullptr) {
            log_message("Warning : %s: item %d has %s %d of the scene as its parent, which does not exist",
                        lws_file_name(lws_reader()), i + 1, kind == ITEM_LIGHT ? "light" : "camera",
                        lws_state.parent_number[i] + 1);
        }
    }
}

// The item of the scene that holds layer number of the object file path, or -1.
static int32_t lws_layer_item(const char* path, int32_t number) {
    const Scene* scene = lws_state.scene;
    for (int32_t i = 0; i < scene->item_count; i++) {
        const ObjectRecord* object = scene->item_table[i]->object;
        if (object == nullptr || object->is_null_object || object->layer_number != number) continue;
        if (text_equal_nocase(object->path, path)) return i;
    }
    return -1;
}

// A layer's parent layer (the parent field of its LAYR chunk) is the item's parent where the
// scene gives no ParentItem, as LightWave does: the first item of the same file's parent layer.
static void lws_resolve_layer_parents(void) {
    Scene* scene = lws_state.scene;
    for (int32_t i = 0; i < scene->item_count; i++) {
        SceneItem* item = scene->item_table[i];
        const ObjectRecord* object = item->object;
        if (object == nullptr || object->is_null_object || object->layer_parent < 0) continue;
        if (lws_state.parent_given[i]) continue;
        int32_t parent = lws_layer_item(object->path, object->layer_parent);
        if (parent >= 0) item->parent_index = parent + 1;
    }
}

int lws_read(const SceneLoadRequest* request) {
    if (lws_state.scene == nullptr || lws_state.file == nullptr) return STATUS_MISSING_ARGUMENT;
    SceneLoadRequest rules = request != nullptr ? *request : SceneLoadRequest{nullptr, 0};
    lws_state.objects = LwsProgress{rules.progress, 0, 0};
    lws_state.forgiving = rules.forgiving;
    lws_state.current = LwsCurrent{};
    memset(lws_state.parent_kind, 0, sizeof lws_state.parent_kind);
    memset(lws_state.parent_given, 0, sizeof lws_state.parent_given);
    object_files_reset();
    lws_read_version();
    if (lws_state.version >= LWS_FIRST_VERSION && lws_state.version < LWS_FIRST_READ_VERSION)
        return lws5_read(lws_state.scene, lws_state.file, lws_state.version, &rules);
    lws_pre_pass();
    int status = lws_main_pass();
    object_files_reset();
    if (status != 0) return status;
    lws_resolve_parents();
    lws_resolve_layer_parents();
    return 0;
}
