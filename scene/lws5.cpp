#include "scene/lws5.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"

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

static const char* lws5_word(const LwsRead* read, int index) {
    return read->reader.words[index];
}

static int lws5_word_is(const LwsRead* read, int index, const char* text) {
    return lws_word_is(&read->reader, index, text);
}

// Reads and splits the next line; 0 when there was none left to read.
static int lws5_next_line(LwsRead* read) {
    LwsReader* reader = &read->reader;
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
static int lws5_take_line(LwsRead* read, const char* keyword) {
    LwsReader* reader = &read->reader;
    Cursor cursor = reader->cursor;
    int32_t line_number = reader->line_number;
    if (lws5_next_line(read) && lws5_word_is(read, 0, keyword)) return 1;
    reader->cursor = cursor;
    reader->line_number = line_number;
    return 0;
}

// Reads the next line of a key; 0 when there is none or it is empty: a block cut short, by the
// end of the file or by the blank line that ends a section.
static int lws5_key_line(LwsRead* read) {
    return lws5_next_line(read) && read->reader.line[0] != '\0';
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
static int32_t lws5_count_line(LwsRead* read, const char* what) {
    lws5_next_line(read);
    int32_t count = lws_parse_int(lws5_word(read, 0));
    if (count < 0) {
        lws_warn(&read->reader, "%s count %d, read as 0", what, count);
        count = 0;
    }
    return count;
}

// EndBehavior as LightWave 5 numbered it: 0 reset, 1 stop (hold the last value), 2 repeat.
static int32_t lws5_end_behavior(LwsRead* read, int32_t value) {
    switch (value) {
    case 0:
        return BEHAVIOR_RESET;
    case 1:
        return BEHAVIOR_CONSTANT;
    case 2:
        return BEHAVIOR_REPEAT;
    default:
        lws_warn(&read->reader, "EndBehavior %d is not one of 0, 1 and 2, read as 1 (stop)", value);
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

static void lws5_report_order(LwsRead* read, int unordered) {
    if (unordered) lws_warn(&read->reader, "keys out of time order, kept as given");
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

// One key record per channel of a version 1 key, each a block of its own (an envelope owns its
// keys), at frame from the words "frame linear tension continuity bias" of the current line.
// 1 in *unordered when a key comes before the channel's last one.
static int lws5_frame_key(LwsRead* read, Envelope* channels, int32_t kept, int motion, const float* values,
                          EnvelopeKey** last, int* unordered) {
    float frame = lws_parse_float(lws5_word(read, 0));
    for (int32_t c = 0; c < kept; c++) {
        EnvelopeKey* key = static_cast<EnvelopeKey*>(block_alloc(sizeof(EnvelopeKey)));
        if (key == nullptr) return lws_read_no_memory(read);
        key->value = lws5_value(values[c], motion, c);
        key->time = frame / read->frames_per_second;
        key->shape = lws5_shape(lws_parse_int(lws5_word(read, 1)));
        key->tension = lws_parse_float(lws5_word(read, 2));
        key->continuity = lws_parse_float(lws5_word(read, 3));
        key->bias = lws_parse_float(lws5_word(read, 4));
        *unordered |= lws5_append(&channels[c], &last[c], key);
    }
    return 0;
}

// Version 1: the key count, then per key a line of channel values and a line "frame linear
// tension continuity bias" (one key record per channel); then EndBehavior for every channel.
static int lws5_read_frame_keys(LwsRead* read, Envelope* channels, int32_t kept, int motion) {
    int32_t count = lws5_count_line(read, "key");
    EnvelopeKey* last[SCENE_CHANNEL_LIMIT] = {};
    int unordered = 0;
    for (int32_t k = 0; k < count; k++) {
        float values[LWS5_NUMBER_ROOM] = {};
        int whole = lws5_key_line(read);
        if (whole) lws5_numbers(read->reader.line, values, LWS5_NUMBER_ROOM);
        if (!whole || !lws5_key_line(read)) {
            lws_warn(&read->reader, "a motion block ends after %d of its %d keys", k, count);
            if (read->cut_line == 0) read->cut_line = read->reader.line_number;
            break;
        }
        int status = lws5_frame_key(read, channels, kept, motion, values, last, &unordered);
        if (status != 0) return status;
    }
    lws5_report_order(read, unordered);
    int32_t behavior = BEHAVIOR_CONSTANT;
    if (lws5_take_line(read, "EndBehavior")) {
        behavior = lws5_end_behavior(read, lws_parse_int(lws5_word(read, 1)));
    } else if (cursor_left(&read->reader.cursor) == 0 && read->cut_line == 0) {
        // LightWave 5 ends every motion with its EndBehavior line: a file that ends before it
        // was cut short in the block, however whole its last key line looks.
        lws_warn(&read->reader, "a motion block ends with the file before its EndBehavior line");
        read->cut_line = read->reader.line_number;
    }
    for (int32_t c = 0; c < kept; c++) {
        channels[c].pre_behavior = BEHAVIOR_CONSTANT;
        channels[c].post_behavior = behavior;
    }
    return 0;
}

// Version 2: one channel's key count and its keys "value seconds span tension continuity bias";
// a channel beyond kept is read past (envelope null).
static int lws5_read_track(LwsRead* read, Envelope* envelope, int motion, int32_t channel) {
    int32_t count = lws5_count_line(read, "key");
    EnvelopeKey* last = nullptr;
    int unordered = 0;
    for (int32_t k = 0; k < count; k++) {
        if (!lws5_key_line(read)) {
            lws_warn(&read->reader, "a channel ends after %d of its %d keys", k, count);
            if (read->cut_line == 0) read->cut_line = read->reader.line_number;
            break;
        }
        if (envelope == nullptr) continue;
        EnvelopeKey* key = static_cast<EnvelopeKey*>(block_alloc(sizeof(EnvelopeKey)));
        if (key == nullptr) return lws_read_no_memory(read);
        key->value = lws5_value(lws_parse_float(lws5_word(read, 0)), motion, channel);
        key->time = lws_parse_float(lws5_word(read, 1));
        key->shape = lws5_shape(lws_parse_int(lws5_word(read, 2)));
        key->tension = lws_parse_float(lws5_word(read, 3));
        key->continuity = lws_parse_float(lws5_word(read, 4));
        key->bias = lws_parse_float(lws5_word(read, 5));
        unordered |= lws5_append(envelope, &last, key);
    }
    lws5_report_order(read, unordered);
    return 0;
}

// Version 2: every channel's keys, then "Pre/PostBehavior" with a pair per channel, numbered as
// later scenes number them. Without that line the values hold before and after the keys.
static int lws5_read_tracks(LwsRead* read, Envelope* channels, int32_t kept, int32_t written, int motion) {
    for (int32_t c = 0; c < written && cursor_left(&read->reader.cursor) > 0; c++) {
        int status = lws5_read_track(read, c < kept ? &channels[c] : nullptr, motion, c);
        if (status != 0) return status;
    }
    const char* behaviors[LWS5_NUMBER_ROOM] = {};
    int pairs = 0;
    if (lws5_take_line(read, "Pre/PostBehavior")) {
        const char* values = read->reader.line + strlen("Pre/PostBehavior");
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
static int lws5_read_block(LwsRead* read, int motion, int32_t room, Envelope** channels, int32_t* count) {
    // A second block for the same item or value replaces the first.
    scene_free_envelopes(channels, *count);
    *count = 0;
    int32_t written = lws5_count_line(read, "channel");
    int32_t kept = written < room ? written : room;
    if (written > room) lws_warn(&read->reader, "%d channels, the first %d read", written, room);
    Envelope* fresh = nullptr;
    if (kept > 0) {
        fresh = static_cast<Envelope*>(block_alloc(static_cast<uint32_t>(kept) * sizeof(Envelope)));
        if (fresh == nullptr) return lws_read_no_memory(read);
    }
    *channels = fresh;
    *count = kept;
    if (read->version >= LWS5_TRACK_VERSION) return lws5_read_tracks(read, fresh, kept, written, motion);
    return lws5_read_frame_keys(read, fresh, kept, motion);
}

// word 1 is a number, or "(envelope)" with a one-channel envelope block on the following lines.
static int lws5_value_or_envelope(LwsRead* read, float* value, Envelope** envelope) {
    if (!lws5_word_is(read, 1, LWS5_ENVELOPE_WORD)) {
        *value = lws_parse_float(lws5_word(read, 1));
        return 0;
    }
    int32_t count = *envelope != nullptr ? 1 : 0;
    return lws5_read_block(read, 0, 1, envelope, &count); // no channel: no envelope, the value stays
}

static float lws5_frame(const LwsRead* read) {
    return static_cast<float>(lws_parse_int(lws5_word(read, 1)));
}

// The preview range is what later scenes play, so it wins; the render range stands in for it in
// a scene that has none.
static int lws5_on_first_frame(LwsRead* read) {
    if (!read->preview_first) read->scene->first_frame = lws5_frame(read);
    return 0;
}

static int lws5_on_last_frame(LwsRead* read) {
    if (!read->preview_last) read->scene->last_frame = lws5_frame(read);
    return 0;
}

static int lws5_on_frame_step(LwsRead* read) {
    if (!read->preview_step) read->scene->frame_step = lws5_frame(read);
    return 0;
}

static int lws5_on_preview_first_frame(LwsRead* read) {
    read->preview_first = 1;
    read->scene->first_frame = lws5_frame(read);
    return 0;
}

static int lws5_on_preview_last_frame(LwsRead* read) {
    read->preview_last = 1;
    read->scene->last_frame = lws5_frame(read);
    return 0;
}

static int lws5_on_preview_frame_step(LwsRead* read) {
    read->preview_step = 1;
    read->scene->frame_step = lws5_frame(read);
    return 0;
}

static int lws5_on_load_object(LwsRead* read) {
    char path[TEXT_SIZE];
    // The path may hold spaces: it is the raw rest of the line after the keyword.
    lws_object_path(read->reader.line, 1, path);
    // LightWave 5 objects have one layer, and its SubPatches (if any) the default level.
    const LwsObjectLine line = {path, OBJECT_FIRST_LAYER, SUBPATCH_DEFAULT_LEVEL, read->scene->unit_scale};
    ObjectRecord* object = nullptr;
    return lws_read_object(read, &line, &object);
}

static int lws5_on_add_null_object(LwsRead* read) {
    return lws_read_add_record(read, ITEM_OBJECT, lws5_word(read, 1));
}

static int lws5_on_add_light(LwsRead* read) {
    return lws_read_add_record(read, ITEM_LIGHT, nullptr);
}

static int lws5_on_add_camera(LwsRead* read) {
    return lws_read_add_record(read, ITEM_CAMERA, nullptr);
}

// Version 1 has no line that adds the camera: its lines begin with ShowCamera or CameraMotion,
// after the lights. A camera item is added when the current item is not one already.
static int lws5_ensure_camera(LwsRead* read) {
    const SceneItem* item = read->current.item;
    if (item != nullptr && item->camera != nullptr) return 0;
    return lws5_on_add_camera(read);
}

// A motion block: its channels replace the current item's. With no item the block's lines are
// read as ordinary lines, none of which is a keyword.
static int lws5_motion(LwsRead* read, const char* keyword) {
    SceneItem* item = lws_read_item(read, keyword);
    if (item == nullptr) return 0;
    return lws5_read_block(read, 1, SCENE_CHANNEL_LIMIT, &item->channels, &item->channel_count);
}

static int lws5_on_object_motion(LwsRead* read) {
    return lws5_motion(read, "ObjectMotion");
}

static int lws5_on_light_motion(LwsRead* read) {
    return lws5_motion(read, "LightMotion");
}

static int lws5_on_camera_motion(LwsRead* read) {
    int status = lws5_ensure_camera(read);
    if (status != 0) return status;
    return lws5_motion(read, "CameraMotion");
}

// A bone's ParentObject counts the bones of its own object, from 1 (0: the object itself).
static int lws5_bone_parent(LwsRead* read) {
    SceneBone* bone = lws_read_bone(read, "ParentObject");
    if (bone == nullptr) return 0;
    int32_t number = lws_parse_int(lws5_word(read, 1));
    bone->parent_bone = 0;
    if (number == 0) return 0;
    const Scene* scene = read->scene;
    int32_t seen = 0;
    for (int32_t b = 0; b < scene->bone_count && b < SCENE_BONE_CAPACITY; b++) {
        if (scene->bone_table[b]->object_index != bone->object_index || ++seen != number) continue;
        if (scene->bone_table[b] != bone) bone->parent_bone = b + 1;
        return 0;
    }
    lws_warn(&read->reader, "ParentObject %d names no bone of the object before it, ignored", number);
    return 0;
}

// AddBone (no item id in LightWave 5): a bone of the current object.
static int lws5_on_add_bone(LwsRead* read) {
    return lws_read_add_bone(read, "");
}

// BoneMotion's block, read as an item's motion block into the bone's channels.
static int lws5_on_bone_motion(LwsRead* read) {
    if (read->current.bone == nullptr && read->current.bone_dropped) {
        Envelope* channels = nullptr; // a dropped bone's block is read and let go
        int32_t count = 0;
        int status = lws5_read_block(read, 1, SCENE_CHANNEL_LIMIT, &channels, &count);
        scene_free_envelopes(&channels, count);
        return status;
    }
    SceneBone* bone = lws_read_bone(read, "BoneMotion");
    if (bone == nullptr) return 0;
    return lws5_read_block(read, 1, SCENE_CHANNEL_LIMIT, &bone->channels, &bone->channel_count);
}

static int lws5_on_parent_object(LwsRead* read) {
    if (read->current.bone != nullptr || read->current.bone_dropped) return lws5_bone_parent(read);
    SceneItem* item = lws_read_item(read, "ParentObject");
    if (item == nullptr) return 0;
    int32_t number = lws_parse_int(lws5_word(read, 1));
    if (number < 0) {
        lws_warn(&read->reader, "ParentObject %d names no object, ignored", number);
        number = 0;
    }
    read->parent_number[read->current.index] = number;
    return 0;
}

// TargetObject: the object the item points at, by its number from 1 (0: none).
static int lws5_on_target_object(LwsRead* read) {
    SceneItem* item = lws_read_item(read, "TargetObject");
    if (item == nullptr) return 0;
    int32_t number = lws_parse_int(lws5_word(read, 1));
    if (number < 0) {
        lws_warn(&read->reader, "TargetObject %d names no object, ignored", number);
        number = 0;
    }
    read->target_number[read->current.index] = number;
    return 0;
}

static int lws5_on_pivot_point(LwsRead* read) {
    SceneItem* item = lws_read_item(read, "PivotPoint");
    if (item != nullptr) lws_read_triple(read, item->pivot, read->scene->unit_scale);
    return 0;
}

static int lws5_on_zoom_factor(LwsRead* read) {
    return lws5_value_or_envelope(read, &read->scene->zoom_factor, &read->scene->zoom_envelope);
}

static int lws5_on_object_dissolve(LwsRead* read) {
    SceneItem* item = lws_read_item(read, "ObjDissolve");
    if (item == nullptr) return 0;
    item->has_dissolve = 1;
    return lws5_value_or_envelope(read, &item->dissolve, &item->dissolve_envelope);
}

static int lws5_on_light_intensity(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LgtIntensity");
    if (light == nullptr) return 0;
    return lws5_value_or_envelope(read, &light->intensity, &light->intensity_envelope);
}

static int lws5_on_metamorph(LwsRead* read) {
    SceneItem* item = lws_read_item(read, "Metamorph");
    if (item == nullptr) return 0;
    return lws5_value_or_envelope(read, &item->morph_amount, &item->morph_amount_envelope);
}

static int lws5_on_morph_target(LwsRead* read) {
    SceneItem* item = lws_read_item(read, "MorphTarget");
    if (item != nullptr) item->morph_target = lws_parse_int(lws5_word(read, 1));
    return 0;
}

static int lws5_on_ambient_color(LwsRead* read) {
    lws_read_triple(read, read->scene->ambient_color, LWS5_COLOR_SCALE);
    return 0;
}

// CustomSize: the frame's width and height in pixels, as FrameSize gives them in later scenes
// (Resolution scales both sides alike, so the shape is CustomSize's).
static int lws5_on_custom_size(LwsRead* read) {
    read->scene->frame_width = lws_parse_int(lws5_word(read, 1));
    read->scene->frame_height = lws_parse_int(lws5_word(read, 2));
    return 0;
}

// PixelAspectRatio picks one of LightWave 5's presets: D2 NTSC (0.86), D1 NTSC (0.9), square
// pixels, D1 PAL (1.0667); -1 is the custom ratio the CustomPixelRatio line after it gives.
static const float LWS5_PIXEL_PRESETS[] = {0.86f, 0.9f, 1.0f, 1.0667f};
constexpr int32_t LWS5_PIXEL_CUSTOM = -1;

static int lws5_on_pixel_aspect_ratio(LwsRead* read) {
    int32_t preset = lws_parse_int(lws5_word(read, 1));
    int32_t count = static_cast<int32_t>(sizeof LWS5_PIXEL_PRESETS / sizeof LWS5_PIXEL_PRESETS[0]);
    // Custom: square until CustomPixelRatio says otherwise; it is read only after this line.
    read->scene->pixel_aspect = preset == LWS5_PIXEL_CUSTOM ? -1.0f : 1.0f;
    if (preset >= 0 && preset < count)
        read->scene->pixel_aspect = LWS5_PIXEL_PRESETS[preset];
    else if (preset != LWS5_PIXEL_CUSTOM)
        lws_warn(&read->reader, "PixelAspectRatio %d, read as square pixels", preset);
    return 0;
}

static int lws5_on_custom_pixel_ratio(LwsRead* read) {
    float ratio = lws_parse_float(lws5_word(read, 1));
    if (read->scene->pixel_aspect >= 0.0f) return 0; // not the custom preset: the preset holds
    read->scene->pixel_aspect = 1.0f;
    if (ratio >= SCENE_PIXEL_ASPECT_MIN && ratio <= SCENE_PIXEL_ASPECT_MAX)
        read->scene->pixel_aspect = ratio;
    else
        lws_warn(&read->reader, "CustomPixelRatio %g, read as 1", static_cast<double>(ratio));
    return 0;
}

static int lws5_on_ambient_intensity(LwsRead* read) {
    read->scene->ambient_intensity = lws_parse_float(lws5_word(read, 1));
    return 0;
}

// LightWave 5's gradient and fog lines: the same words as later scenes, colours of 0..255.
static int lws5_on_solid_backdrop(LwsRead* read) {
    read->scene->world.gradient = lws_parse_int(lws5_word(read, 1)) == 0 ? 1 : 0;
    return 0;
}

static int lws5_on_zenith_color(LwsRead* read) {
    lws_read_triple(read, read->scene->world.zenith_color, LWS5_COLOR_SCALE);
    return 0;
}

static int lws5_on_sky_color(LwsRead* read) {
    lws_read_triple(read, read->scene->world.sky_color, LWS5_COLOR_SCALE);
    return 0;
}

static int lws5_on_ground_color(LwsRead* read) {
    lws_read_triple(read, read->scene->world.ground_color, LWS5_COLOR_SCALE);
    return 0;
}

static int lws5_on_nadir_color(LwsRead* read) {
    lws_read_triple(read, read->scene->world.nadir_color, LWS5_COLOR_SCALE);
    return 0;
}

static int lws5_on_fog_type(LwsRead* read) {
    int32_t type = lws_parse_int(lws5_word(read, 1));
    if (type < FOG_OFF || type > FOG_NONLINEAR2) {
        lws_warn(&read->reader, "FogType %d is not one of 0 to 3, read as 0 (no fog)", type);
        type = FOG_OFF;
    }
    read->scene->world.fog_type = type;
    return 0;
}

static int lws5_on_fog_color(LwsRead* read) {
    lws_read_triple(read, read->scene->world.fog_color, LWS5_COLOR_SCALE);
    return 0;
}

static int lws5_on_backdrop_color(LwsRead* read) {
    lws_read_triple(read, read->scene->backdrop_color, LWS5_COLOR_SCALE);
    return 0;
}

static int lws5_on_light_color(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LightColor");
    if (light != nullptr) lws_read_triple(read, light->color, LWS5_COLOR_SCALE);
    return 0;
}

// LightWave 5 had distant, point and spot lights alone (0, 1, 2).
static int lws5_on_light_type(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LightType");
    int32_t type = LIGHT_NONE;
    if (light == nullptr) return 0;
    if (lws_light_type(lws5_word(read, 1), &type) != 0 || type == LIGHT_LINEAR || type == LIGHT_AREA)
        lws_warn(&read->reader, "LightType %s is not one the player draws, ignored", lws5_word(read, 1));
    else
        light->type = type;
    return 0;
}

// A light value the LightWave look keeps constant (cone, edge, range): a number or an envelope.
static int lws5_light_constant(LwsRead* read, float* value) {
    Envelope* envelope = nullptr;
    int status = lws5_value_or_envelope(read, value, &envelope);
    lws_read_keep_start(&envelope, value);
    return status;
}

// ConeAngle and EdgeAngle: degrees, the cone's half angle and its soft edge.
static int lws5_on_cone_angle(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "ConeAngle");
    if (light == nullptr) return 0;
    int status = lws5_light_constant(read, &light->cone_angle);
    light->cone_angle /= DEGREES_PER_RADIAN;
    return status;
}

static int lws5_on_edge_angle(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "EdgeAngle");
    if (light == nullptr) return 0;
    int status = lws5_light_constant(read, &light->edge_angle);
    light->edge_angle /= DEGREES_PER_RADIAN;
    return status;
}

static int lws5_on_light_falloff(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LightFalloff");
    if (light != nullptr) light->falloff_type = lws_light_old_falloff(lws5_word(read, 1));
    return 0;
}

// LightRange: in the file's units; the frame scales it as it scales positions.
static int lws5_on_light_range(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LightRange");
    return light != nullptr ? lws5_light_constant(read, &light->range) : 0;
}

// A plug-in's data lines may look like anything, keywords included: everything up to EndPlugin
// is stepped over.
static int lws5_on_plugin(LwsRead* read) {
    int32_t start = read->reader.line_number;
    while (lws5_next_line(read)) {
        if (lws5_word_is(read, 0, "EndPlugin")) return 0;
    }
    lws_warn(&read->reader, "the plug-in block of line %d has no EndPlugin", start);
    return 0;
}

struct Lws5Keyword {
    const char* name;
    LwsAction handler;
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
    {"ShowCamera", lws5_ensure_camera},
    {"LightName", lws_read_light_name},
    {"CameraName", lws_read_camera_name},
    {"ObjectMotion", lws5_on_object_motion},
    {"LightMotion", lws5_on_light_motion},
    {"CameraMotion", lws5_on_camera_motion},
    {"ParentObject", lws5_on_parent_object},
    {"TargetObject", lws5_on_target_object},
    {"AddBone", lws5_on_add_bone},
    {"BoneMotion", lws5_on_bone_motion},
    {"PivotPoint", lws5_on_pivot_point},
    {"ZoomFactor", lws5_on_zoom_factor},
    {"ObjDissolve", lws5_on_object_dissolve},
    {"LgtIntensity", lws5_on_light_intensity},
    {"Metamorph", lws5_on_metamorph},
    {"MorphTarget", lws5_on_morph_target},
    {"AmbientColor", lws5_on_ambient_color},
    {"AmbIntensity", lws5_on_ambient_intensity},
    {"CustomSize", lws5_on_custom_size},
    {"PixelAspectRatio", lws5_on_pixel_aspect_ratio},
    {"CustomPixelRatio", lws5_on_custom_pixel_ratio},
    {"BackdropColor", lws5_on_backdrop_color},
    {"SolidBackdrop", lws5_on_solid_backdrop},
    {"ZenithColor", lws5_on_zenith_color},
    {"SkyColor", lws5_on_sky_color},
    {"GroundColor", lws5_on_ground_color},
    {"NadirColor", lws5_on_nadir_color},
    {"FogType", lws5_on_fog_type},
    {"FogColor", lws5_on_fog_color},
    {"LightColor", lws5_on_light_color},
    {"LightType", lws5_on_light_type},
    {"ConeAngle", lws5_on_cone_angle},
    {"EdgeAngle", lws5_on_edge_angle},
    {"LightFalloff", lws5_on_light_falloff},
    {"LightRange", lws5_on_light_range},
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

static int lws5_act_on_line(LwsRead* read) {
    lws_read_range(read);
    if (lws_read_bone_line(read)) return 0;
    for (const Lws5Keyword& keyword : LWS5_KEYWORDS) {
        if (lws5_word_is(read, 0, keyword.name)) return keyword.handler(read);
    }
    if (lws5_is_plugin(lws5_word(read, 0))) return lws5_on_plugin(read);
    return 0;
}

// Counts the objects for the progress total, computes the unit scale as for later scenes and
// takes the frame rate (written as a real number, "30.000000"), which key times need before the
// first motion.
static void lws5_pre_pass(LwsRead* read) {
    LwsReader* reader = &read->reader;
    lws_reader_start(reader, read->file);
    reader->quiet = 1;
    while (lws_read_line(reader)) {
        lws_split_words(reader->line, reader->words);
        if (lws5_word_is(read, 0, "LoadObject")) {
            read->objects.total++;
        } else if (lws5_word_is(read, 0, "FramesPerSecond")) {
            read->frames_per_second = lws_parse_float(lws5_word(read, 1));
        } else {
            lws_read_unit_scale(read);
        }
    }
    lws_read_unit_scale_end(read);
    if (!(read->frames_per_second > 0.0f)) {
        log_message("Warning : %s gives no frame rate above 0, %g frames per second assumed",
                    lws_file_name(reader), static_cast<double>(LWS5_DEFAULT_FPS));
        read->frames_per_second = LWS5_DEFAULT_FPS;
    }
    read->scene->frames_per_second = read->frames_per_second;
    lws_read_progress_start(read);
}

// The item entry of object number (1-based, as ParentObject counts), or -1.
static int32_t lws5_object_item(const Scene* scene, int32_t number) {
    if (number < 1 || number > scene->object_count) return -1;
    const ObjectRecord* object = scene->object_table[number - 1];
    for (int32_t i = 0; i < scene->item_count; i++) {
        if (scene->item_table[i]->object == object) return i;
    }
    return -1;
}

static void lws5_resolve_parents(const LwsRead* read) {
    Scene* scene = read->scene;
    for (int32_t i = 0; i < scene->item_count; i++) {
        int32_t number = read->parent_number[i];
        if (number == 0) continue;
        int32_t parent = lws5_object_item(scene, number);
        if (parent >= 0) {
            scene->item_table[i]->parent_index = parent + 1;
            continue;
        }
        log_message("Warning : %s: item %d has object %d of the scene as its parent, which does not exist",
                    lws_file_name(&read->reader), i + 1, number);
    }
}

static void lws5_resolve_targets(const LwsRead* read) {
    Scene* scene = read->scene;
    for (int32_t i = 0; i < scene->item_count; i++) {
        int32_t number = read->target_number[i];
        if (number == 0) continue;
        int32_t target = lws5_object_item(scene, number);
        if (target >= 0) {
            scene->item_table[i]->target_index = target + 1;
            continue;
        }
        log_message("Warning : %s: item %d targets object %d of the scene, which does not exist, ignored",
                    lws_file_name(&read->reader), i + 1, number);
    }
}

int lws5_read(LwsRead* read) {
    if (lws_read_check(read) != 0) return STATUS_MISSING_ARGUMENT;
    lws_read_start(read);
    lws5_pre_pass(read);
    int status = lws_read_lines(read, lws5_act_on_line);
    lws_read_ranges_end(read);
    if (status != 0) return status;
    lws5_resolve_parents(read);
    lws5_resolve_targets(read);
    return 0;
}
