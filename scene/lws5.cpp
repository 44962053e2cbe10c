#include "scene/lws5.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "object/object_load.h"

#include <cstring>

static constexpr char LWS5_ENVELOPE_WORD[] = "(envelope)";
// Version 2 writes every channel's keys on their own, with times in seconds.
static constexpr int32_t LWS5_TRACK_VERSION = 2;
// LightWave's own frame rate, for a scene that does not say.
static constexpr float LWS5_DEFAULT_FPS = 30.0f;
static constexpr float LWS5_COLOR_SCALE = 1.0f / 255.0f;
// Channels 3, 4 and 5 of a motion are heading, pitch and bank.
static constexpr int32_t LWS5_FIRST_ROTATION = 3;
static constexpr int32_t LWS5_LAST_ROTATION = 5;
// Room for the numbers of one line: 9 channels in version 1, 9 pairs of behaviours in version 2.
static constexpr int LWS5_NUMBER_ROOM = 2 * SCENE_CHANNEL_LIMIT;

// The state of one lws5_read call.
static struct {
    Scene* scene;
    LwsReader reader;
    int32_t version;
    float frames_per_second; // turns key frames into seconds
    LwsCurrent current;
    int preview_first;       // 1 once a preview range line was read: it wins over the render range
    int preview_last;
    int preview_step;
    float view_zoom;                            // last ViewZoomFactor of the pre-pass
    LwsProgress objects;                        // LoadObject lines
    int32_t forgiving;                          // the request's rules, for every object loaded
    int32_t parent_object[SCENE_ITEM_CAPACITY]; // per item: ParentObject (1-based), 0 for none
} lws5_state;

static LwsReader* lws5_reader(void) {
    return &lws5_state.reader;
}

static const char* lws5_word(int index) {
    return lws5_state.reader.words[index];
}

static int lws5_word_is(int index, const char* text) {
    return strcmp(lws5_word(index), text) == 0;
}

static const char* lws5_file_name(void) {
    return lws5_state.reader.file != nullptr ? lws5_state.reader.file->path : "";
}

// Reads and splits the next line; 0 when there was none left to read.
static int lws5_next_line(void) {
    LwsReader* reader = lws5_reader();
    if (cursor_left(&reader->cursor) == 0) {
        reader->line[0] = '\0';
        lws_split_words(reader->line, reader->words);
        return 0;
    }
    lws_read_line(reader);
    lws_split_words(reader->line, reader->words);
    return 1;
}

// Reads the next line when its first word is keyword; otherwise the line is left unread.
static int lws5_take_line(const char* keyword) {
    LwsReader* reader = lws5_reader();
    Cursor cursor = reader->cursor;
    int32_t line_number = reader->line_number;
    if (lws5_next_line() && lws5_word_is(0, keyword)) return 1;
    reader->cursor = cursor;
    reader->line_number = line_number;
    return 0;
}

// Reads the next line of a key; 0 when there is none or it is empty: a block cut short, by the
// end of the file or by the blank line that ends a section.
static int lws5_key_line(void) {
    return lws5_next_line() && lws5_reader()->line[0] != '\0';
}

// The starts of the space-separated tokens of text, at most room of them (a longer list is cut,
// not run on as the words of a line are). Returns how many were found.
static int lws5_tokens(const char* text, const char** out, int room) {
    int count = 0;
    const char* c = text;
    while (count < room) {
        while (*c == ' ') c++;
        if (*c == '\0') break;
        out[count++] = c;
        while (*c != ' ' && *c != '\0') c++;
    }
    return count;
}

// The numbers of a line of channel values, at most room of them; the others stay 0.
static void lws5_numbers(const char* text, float* out, int room) {
    const char* tokens[LWS5_NUMBER_ROOM];
    int count = lws5_tokens(text, tokens, room < LWS5_NUMBER_ROOM ? room : LWS5_NUMBER_ROOM);
    for (int i = 0; i < count; i++) out[i] = lws_parse_float(tokens[i]);
}

// A count line of a block; a negative count is read as none (logged).
static int32_t lws5_count_line(const char* what) {
    lws5_next_line();
    int32_t count = lws_parse_int(lws5_word(0));
    if (count < 0) {
        lws_warn(lws5_reader(), "%s count %d, read as 0", what, count);
        count = 0;
    }
    return count;
}

// EndBehavior as LightWave 5 numbered it: 0 reset, 1 stop (hold the last value), 2 repeat.
static int32_t lws5_end_behavior(int32_t value) {
    switch (value) {
    case 0:
        return BEHAVIOR_RESET;
    case 1:
        return BEHAVIOR_CONSTANT;
    case 2:
        return BEHAVIOR_REPEAT;
    default:
        lws_warn(lws5_reader(), "EndBehavior %d is not one of 0, 1 and 2, read as 1 (stop)", value);
        return BEHAVIOR_CONSTANT;
    }
}

// Appends key to envelope, whose last key so far is *last. 1 when the key comes before that one
// in time: such keys are kept as given and reported once per block.
static int lws5_append(Envelope* envelope, EnvelopeKey** last, EnvelopeKey* key) {
    int unordered = 0;
    key->prev = *last;
    if (*last != nullptr) {
        (*last)->next = key;
        unordered = key->time < (*last)->time;
    } else {
        envelope->keys = key;
    }
    *last = key;
    envelope->key_count++;
    return unordered;
}

static void lws5_report_order(int unordered) {
    if (unordered) lws_warn(lws5_reader(), "keys out of time order, kept as given");
}

// A channel value as the player holds it: rotations of a motion in degrees / 57.2957763671875.
static float lws5_value(float value, int motion, int32_t channel) {
    if (motion && channel >= LWS5_FIRST_ROTATION && channel <= LWS5_LAST_ROTATION)
        return value / DEGREES_PER_RADIAN;
    return value;
}

// The span of a key: LightWave 5 makes the span that ends at a key linear when its flag is set.
static int32_t lws5_shape(int32_t linear) {
    return linear == 1 ? SHAPE_LINEAR : SHAPE_TCB;
}

// Version 1: the key count, then per key a line of channel values and a line "frame linear
// tension continuity bias" (one key record per channel); then EndBehavior for every channel.
static int lws5_read_frame_keys(Envelope* channels, int32_t kept, int motion) {
    int32_t count = lws5_count_line("key");
    EnvelopeKey* last[SCENE_CHANNEL_LIMIT] = {};
    int unordered = 0;
    for (int32_t k = 0; k < count; k++) {
        float values[LWS5_NUMBER_ROOM] = {};
        int whole = lws5_key_line();
        if (whole) lws5_numbers(lws5_reader()->line, values, LWS5_NUMBER_ROOM);
        if (!whole || !lws5_key_line()) {
            lws_warn(lws5_reader(), "a motion block ends after %d of its %d keys", k, count);
            break;
        }
        float frame = lws_parse_float(lws5_word(0));
        // One key record per channel, each a block of its own: an envelope owns its keys.
        for (int32_t c = 0; c < kept; c++) {
            EnvelopeKey* key = static_cast<EnvelopeKey*>(block_alloc(sizeof(EnvelopeKey)));
            if (key == nullptr) return lws_no_memory();
            key->value = lws5_value(values[c], motion, c);
            key->time = frame / lws5_state.frames_per_second;
            key->shape = lws5_shape(lws_parse_int(lws5_word(1)));
            key->tension = lws_parse_float(lws5_word(2));
            key->continuity = lws_parse_float(lws5_word(3));
            key->bias = lws_parse_float(lws5_word(4));
            unordered |= lws5_append(&channels[c], &last[c], key);
        }
    }
    lws5_report_order(unordered);
    int32_t behavior = BEHAVIOR_CONSTANT;
    if (lws5_take_line("EndBehavior")) behavior = lws5_end_behavior(lws_parse_int(lws5_word(1)));
    for (int32_t c = 0; c < kept; c++) {
        channels[c].pre_behavior = BEHAVIOR_CONSTANT;
        channels[c].post_behavior = behavior;
    }
    return 0;
}

// Version 2: one channel's key count and its keys "value seconds span tension continuity bias";
// a channel beyond kept is read past (envelope null).
static int lws5_read_track(Envelope* envelope, int motion, int32_t channel) {
    int32_t count = lws5_count_line("key");
    EnvelopeKey* last = nullptr;
    int unordered = 0;
    for (int32_t k = 0; k < count; k++) {
        if (!lws5_key_line()) {
            lws_warn(lws5_reader(), "a channel ends after %d of its %d keys", k, count);
            break;
        }
        if (envelope == nullptr) continue;
        EnvelopeKey* key = static_cast<EnvelopeKey*>(block_alloc(sizeof(EnvelopeKey)));
        if (key == nullptr) return lws_no_memory();
        key->value = lws5_value(lws_parse_float(lws5_word(0)), motion, channel);
        key->time = lws_parse_float(lws5_word(1));
        key->shape = lws5_shape(lws_parse_int(lws5_word(2)));
        key->tension = lws_parse_float(lws5_word(3));
        key->continuity = lws_parse_float(lws5_word(4));
        key->bias = lws_parse_float(lws5_word(5));
        unordered |= lws5_append(envelope, &last, key);
    }
    lws5_report_order(unordered);
    return 0;
}

// Version 2: every channel's keys, then "Pre/PostBehavior" with a pair per channel, numbered as
// later scenes number them. Without that line the values hold before and after the keys.
static int lws5_read_tracks(Envelope* channels, int32_t kept, int32_t written, int motion) {
    for (int32_t c = 0; c < written && cursor_left(&lws5_reader()->cursor) > 0; c++) {
        int status = lws5_read_track(c < kept ? &channels[c] : nullptr, motion, c);
        if (status != 0) return status;
    }
    const char* behaviors[LWS5_NUMBER_ROOM] = {};
    int pairs = 0;
    if (lws5_take_line("Pre/PostBehavior")) {
        const char* values = lws5_reader()->line + strlen("Pre/PostBehavior");
        pairs = lws5_tokens(values, behaviors, LWS5_NUMBER_ROOM) / 2;
    }
    for (int32_t c = 0; c < kept; c++) {
        int given = c < pairs;
        channels[c].pre_behavior = given ? lws_parse_int(behaviors[2 * c]) : BEHAVIOR_CONSTANT;
        channels[c].post_behavior = given ? lws_parse_int(behaviors[2 * c + 1]) : BEHAVIOR_CONSTANT;
    }
    return 0;
}

// A motion or envelope block after the line that announced it: its channel count line, then the
// keys in the layout of the scene's version. Returns in *count the channels kept (at most room)
// in a new block of Envelope records at *channels (null when none).
static int lws5_read_block(int motion, int32_t room, Envelope** channels, int32_t* count) {
    // A second block for the same item or value replaces the first.
    scene_free_envelopes(channels, *count);
    *count = 0;
    int32_t written = lws5_count_line("channel");
    int32_t kept = written < room ? written : room;
    if (written > room) lws_warn(lws5_reader(), "%d channels, the first %d read", written, room);
    Envelope* fresh = nullptr;
    if (kept > 0) {
        fresh = static_cast<Envelope*>(block_alloc(static_cast<uint32_t>(kept) * sizeof(Envelope)));
        if (fresh == nullptr) return lws_no_memory();
    }
    *channels = fresh;
    *count = kept;
    if (lws5_state.version >= LWS5_TRACK_VERSION) return lws5_read_tracks(fresh, kept, written, motion);
    return lws5_read_frame_keys(fresh, kept, motion);
}

// word 1 is a number, or "(envelope)" with a one-channel envelope block on the following lines.
static int lws5_value_or_envelope(float* value, Envelope** envelope) {
    if (!lws5_word_is(1, LWS5_ENVELOPE_WORD)) {
        *value = lws_parse_float(lws5_word(1));
        return 0;
    }
    int32_t count = *envelope != nullptr ? 1 : 0;
    return lws5_read_block(0, 1, envelope, &count); // no channel: no envelope, the value stays
}

// The current item for a line of keyword, or null (see lws_current_item).
static SceneItem* lws5_current_item(const char* keyword) {
    return lws_current_item(lws5_reader(), &lws5_state.current, keyword);
}

static SceneLight* lws5_current_light(const char* keyword) {
    return lws_current_light(lws5_reader(), &lws5_state.current, keyword);
}

static int lws5_add_record(int32_t kind, const char* name) {
    return lws_current_add_record(lws5_state.scene, &lws5_state.current, kind, name);
}

static void lws5_read_triple(float out[3], float factor) {
    lws_read_triple(lws5_reader(), out, factor);
}

static float lws5_frame(void) {
    return static_cast<float>(lws_parse_int(lws5_word(1)));
}

// The preview range is what later scenes play, so it wins; the render range stands in for it in
// a scene that has none.
static int lws5_on_first_frame(void) {
    if (!lws5_state.preview_first) lws5_state.scene->first_frame = lws5_frame();
    return 0;
}

static int lws5_on_last_frame(void) {
    if (!lws5_state.preview_last) lws5_state.scene->last_frame = lws5_frame();
    return 0;
}

static int lws5_on_frame_step(void) {
    if (!lws5_state.preview_step) lws5_state.scene->frame_step = lws5_frame();
    return 0;
}

static int lws5_on_preview_first_frame(void) {
    lws5_state.preview_first = 1;
    lws5_state.scene->first_frame = lws5_frame();
    return 0;
}

static int lws5_on_preview_last_frame(void) {
    lws5_state.preview_last = 1;
    lws5_state.scene->last_frame = lws5_frame();
    return 0;
}

static int lws5_on_preview_frame_step(void) {
    lws5_state.preview_step = 1;
    lws5_state.scene->frame_step = lws5_frame();
    return 0;
}

static void lws5_report_object(void) {
    lws_progress_object(&lws5_state.objects);
}

static int lws5_on_load_object(void) {
    char path[TEXT_SIZE];
    // The path may hold spaces: it is the raw rest of the line after the keyword.
    lws_object_path(lws5_reader()->line, 1, path);
    SceneItem* item = lws_current_add(lws5_state.scene, &lws5_state.current, ITEM_OBJECT);
    if (item == nullptr) {
        lws5_report_object();
        return scene_item_refused(lws5_state.scene);
    }
    ObjectRecord* object = static_cast<ObjectRecord*>(block_alloc(sizeof(ObjectRecord)));
    if (object == nullptr) return lws_no_memory();
    item->object = object;
    // LightWave 5 objects have one layer, and its SubPatches (if any) the default level.
    const ObjectRequest request = {OBJECT_FIRST_LAYER, SUBPATCH_DEFAULT_LEVEL, lws5_state.forgiving};
    if (lws_load_object(object, path, &request, lws5_file_name(), lws5_state.scene->unit_scale) != 0)
        return STATUS_FAILED;
    scene_add_object(lws5_state.scene, object);
    lws5_report_object();
    return 0;
}

static int lws5_on_add_null_object(void) {
    return lws5_add_record(ITEM_OBJECT, lws5_word(1));
}

static int lws5_on_add_light(void) {
    return lws5_add_record(ITEM_LIGHT, nullptr);
}

static int lws5_on_add_camera(void) {
    return lws5_add_record(ITEM_CAMERA, nullptr);
}

// Version 1 has no line that adds the camera: its lines begin with ShowCamera or CameraMotion,
// after the lights. A camera item is added when the current item is not one already.
static int lws5_ensure_camera(void) {
    const SceneItem* item = lws5_state.current.item;
    if (item != nullptr && item->camera != nullptr) return 0;
    return lws5_on_add_camera();
}

static int lws5_on_show_camera(void) {
    return lws5_ensure_camera();
}

static int lws5_on_light_name(void) {
    return lws_read_light_name(lws5_reader(), &lws5_state.current);
}

static int lws5_on_camera_name(void) {
    return lws_read_camera_name(lws5_reader(), &lws5_state.current);
}

// A motion block: its channels replace the current item's. With no item the block's lines are
// read as ordinary lines, none of which is a keyword.
static int lws5_motion(const char* keyword) {
    SceneItem* item = lws5_current_item(keyword);
    if (item == nullptr) return 0;
    return lws5_read_block(1, SCENE_CHANNEL_LIMIT, &item->channels, &item->channel_count);
}

static int lws5_on_object_motion(void) {
    return lws5_motion("ObjectMotion");
}

static int lws5_on_light_motion(void) {
    return lws5_motion("LightMotion");
}

static int lws5_on_camera_motion(void) {
    int status = lws5_ensure_camera();
    if (status != 0) return status;
    return lws5_motion("CameraMotion");
}

static int lws5_on_parent_object(void) {
    SceneItem* item = lws5_current_item("ParentObject");
    if (item == nullptr) return 0;
    int32_t number = lws_parse_int(lws5_word(1));
    if (number < 0) {
        lws_warn(lws5_reader(), "ParentObject %d names no object, ignored", number);
        number = 0;
    }
    lws5_state.parent_object[lws5_state.current.index] = number;
    return 0;
}

static int lws5_on_pivot_point(void) {
    SceneItem* item = lws5_current_item("PivotPoint");
    if (item != nullptr) lws5_read_triple(item->pivot, lws5_state.scene->unit_scale);
    return 0;
}

static int lws5_on_zoom_factor(void) {
    return lws5_value_or_envelope(&lws5_state.scene->zoom_factor, &lws5_state.scene->zoom_envelope);
}

static int lws5_on_object_dissolve(void) {
    SceneItem* item = lws5_current_item("ObjDissolve");
    if (item == nullptr) return 0;
    item->has_dissolve = 1;
    return lws5_value_or_envelope(&item->dissolve, &item->dissolve_envelope);
}

static int lws5_on_light_intensity(void) {
    SceneLight* light = lws5_current_light("LgtIntensity");
    if (light == nullptr) return 0;
    return lws5_value_or_envelope(&light->intensity, &light->intensity_envelope);
}

static int lws5_on_metamorph(void) {
    SceneItem* item = lws5_current_item("Metamorph");
    if (item == nullptr) return 0;
    return lws5_value_or_envelope(&item->morph_amount, &item->morph_amount_envelope);
}

static int lws5_on_morph_target(void) {
    SceneItem* item = lws5_current_item("MorphTarget");
    if (item != nullptr) item->morph_target = lws_parse_int(lws5_word(1));
    return 0;
}

static int lws5_on_ambient_color(void) {
    lws5_read_triple(lws5_state.scene->ambient_color, LWS5_COLOR_SCALE);
    return 0;
}

static int lws5_on_ambient_intensity(void) {
    lws5_state.scene->ambient_intensity = lws_parse_float(lws5_word(1));
    return 0;
}

static int lws5_on_backdrop_color(void) {
    lws5_read_triple(lws5_state.scene->backdrop_color, LWS5_COLOR_SCALE);
    return 0;
}

static int lws5_on_light_color(void) {
    SceneLight* light = lws5_current_light("LightColor");
    if (light != nullptr) lws5_read_triple(light->color, LWS5_COLOR_SCALE);
    return 0;
}

static int lws5_on_light_type(void) {
    SceneLight* light = lws5_current_light("LightType");
    if (light != nullptr && lws_light_type(lws5_word(1), &light->type) != 0)
        lws_warn(lws5_reader(), "LightType %s is not one the player draws, ignored", lws5_word(1));
    return 0;
}

// A plug-in's data lines may look like anything, keywords included: everything up to EndPlugin
// is stepped over.
static int lws5_on_plugin(void) {
    int32_t start = lws5_reader()->line_number;
    while (lws5_next_line()) {
        if (lws5_word_is(0, "EndPlugin")) return 0;
    }
    lws_warn(lws5_reader(), "the plug-in block of line %d has no EndPlugin", start);
    return 0;
}

typedef int (*Lws5Handler)(void);

struct Lws5Keyword {
    const char* name;
    Lws5Handler handler;
};

static const Lws5Keyword LWS5_KEYWORDS[] = {
    {"FirstFrame", lws5_on_first_frame},
    {"LastFrame", lws5_on_last_frame},
    {"FrameStep", lws5_on_frame_step},
    {"PreviewFirstFrame", lws5_on_preview_first_frame},
    {"PreviewLastFrame", lws5_on_preview_last_frame},
    {"PreviewFrameStep", lws5_on_preview_frame_step},
    {"LoadObject", lws5_on_load_object},
    {"AddNullObject", lws5_on_add_null_object},
    {"AddLight", lws5_on_add_light},
    {"AddCamera", lws5_on_add_camera},
    {"ShowCamera", lws5_on_show_camera},
    {"LightName", lws5_on_light_name},
    {"CameraName", lws5_on_camera_name},
    {"ObjectMotion", lws5_on_object_motion},
    {"LightMotion", lws5_on_light_motion},
    {"CameraMotion", lws5_on_camera_motion},
    {"ParentObject", lws5_on_parent_object},
    {"PivotPoint", lws5_on_pivot_point},
    {"ZoomFactor", lws5_on_zoom_factor},
    {"ObjDissolve", lws5_on_object_dissolve},
    {"LgtIntensity", lws5_on_light_intensity},
    {"Metamorph", lws5_on_metamorph},
    {"MorphTarget", lws5_on_morph_target},
    {"AmbientColor", lws5_on_ambient_color},
    {"AmbIntensity", lws5_on_ambient_intensity},
    {"BackdropColor", lws5_on_backdrop_color},
    {"LightColor", lws5_on_light_color},
    {"LightType", lws5_on_light_type},
};

const char* lws5_keyword_name(int32_t index) {
    int32_t count = static_cast<int32_t>(sizeof LWS5_KEYWORDS / sizeof LWS5_KEYWORDS[0]);
    return index >= 0 && index < count ? LWS5_KEYWORDS[index].name : nullptr;
}

// "Plugin", "ObjPlugin", "ImagePlugin" and the like open a block that EndPlugin closes.
static int lws5_is_plugin(const char* word) {
    size_t length = strlen(word);
    return length >= 6 && strcmp(word + length - 6, "Plugin") == 0;
}

static int lws5_act_on_line(void) {
    for (const Lws5Keyword& keyword : LWS5_KEYWORDS) {
        if (lws5_word_is(0, keyword.name)) return keyword.handler();
    }
    if (lws5_is_plugin(lws5_word(0))) return lws5_on_plugin();
    return 0;
}

// Counts the objects for the progress total, computes the unit scale as for later scenes and
// takes the frame rate (written as a real number, "30.000000"), which key times need before the
// first motion.
static void lws5_pre_pass(void) {
    LwsReader* reader = lws5_reader();
    Scene* scene = lws5_state.scene;
    lws_reader_start(reader, reader->file);
    reader->quiet = 1;
    lws5_state.view_zoom = 0.0f;
    lws5_state.objects.total = 0;
    lws5_state.frames_per_second = 0.0f;
    while (lws_read_line(reader)) {
        lws_split_words(reader->line, reader->words);
        if (lws5_word_is(0, "LoadObject")) {
            lws5_state.objects.total++;
        } else if (lws5_word_is(0, "FramesPerSecond")) {
            lws5_state.frames_per_second = lws_parse_float(lws5_word(1));
        } else {
            lws_unit_scale_line(reader, scene, &lws5_state.view_zoom);
        }
    }
    if (!(lws5_state.frames_per_second > 0.0f)) {
        log_message("Warning : %s gives no frame rate above 0, %g frames per second assumed",
                    lws5_file_name(), static_cast<double>(LWS5_DEFAULT_FPS));
        lws5_state.frames_per_second = LWS5_DEFAULT_FPS;
    }
    scene->frames_per_second = lws5_state.frames_per_second;
    if (lws5_state.objects.report != nullptr) lws5_state.objects.report(0);
}

// The item entry of object number (1-based, as ParentObject counts), or -1.
static int32_t lws5_object_item(int32_t number) {
    Scene* scene = lws5_state.scene;
    if (number < 1 || number > scene->object_count) return -1;
    const ObjectRecord* object = scene->object_table[number - 1];
    for (int32_t i = 0; i < scene->item_count; i++) {
        if (scene->item_table[i]->object == object) return i;
    }
    return -1;
}

static void lws5_resolve_parents(void) {
    Scene* scene = lws5_state.scene;
    for (int32_t i = 0; i < scene->item_count; i++) {
        int32_t number = lws5_state.parent_object[i];
        if (number == 0) continue;
        int32_t parent = lws5_object_item(number);
        if (parent >= 0) {
            scene->item_table[i]->parent_index = parent + 1;
            continue;
        }
        log_message("Warning : %s: item %d has object %d of the scene as its parent, which does not exist",
                    lws5_file_name(), i + 1, number);
    }
}

static void lws5_start(Scene* scene, const FileBuffer* file, int32_t version,
                       const SceneLoadRequest* request) {
    lws5_state.scene = scene;
    lws5_state.reader.file = file;
    lws5_state.version = version;
    lws5_state.objects = LwsProgress{request != nullptr ? request->progress : nullptr, 0, 0};
    lws5_state.forgiving = request != nullptr ? request->forgiving : 0;
    lws5_state.current = LwsCurrent{};
    lws5_state.preview_first = 0;
    lws5_state.preview_last = 0;
    lws5_state.preview_step = 0;
    memset(lws5_state.parent_object, 0, sizeof lws5_state.parent_object);
}

int lws5_read(Scene* scene, const FileBuffer* file, int32_t version, const SceneLoadRequest* request) {
    if (scene == nullptr || file == nullptr) return STATUS_MISSING_ARGUMENT;
    lws5_start(scene, file, version, request);
    lws5_pre_pass();
    int status = lws_read_lines(lws5_reader(), lws5_act_on_line);
    if (status != 0) return status;
    lws5_resolve_parents();
    return 0;
}
