#include "scene/lws.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "scene/lws5.h"

#include <cstring>

// Scenes of LightWave 9 and later write an item id after some keywords from this version on.
static constexpr int32_t LWS_ITEM_ID_VERSION = 4;
// LightWave 6 wrote version 3; LightWave 5 wrote 1 and an interim release 2, with other keywords
// for objects and motions: those are the LightWave 5 reader's.
static constexpr int32_t LWS_FIRST_READ_VERSION = LWS5_LAST_VERSION + 1;
static constexpr char LWS_ENVELOPE_WORD[] = "(envelope)";

static const char* lws_word(const LwsRead* read, int index) {
    return read->reader.words[index];
}

// Word n of an item line, counting the item id that LightWave 9 and later write after the keyword.
static const char* lws_item_word(const LwsRead* read, int index) {
    return lws_word(read, read->version >= LWS_ITEM_ID_VERSION ? index + 1 : index);
}

// word 1 is a number, or "(envelope)" with an envelope block on the following lines.
static int lws_value_or_envelope(LwsRead* read, float* value, Envelope** envelope) {
    if (!lws_word_is(&read->reader, 1, LWS_ENVELOPE_WORD)) {
        *value = lws_parse_float(lws_word(read, 1));
        return 0;
    }
    // A second envelope for the same value is read into the first one's record.
    if (*envelope == nullptr) *envelope = static_cast<Envelope*>(block_alloc(sizeof(Envelope)));
    if (*envelope == nullptr) return lws_read_no_memory(read);
    envelope_release(*envelope);
    return lws_read_envelope(read, *envelope);
}

static int lws_on_first_frame(LwsRead* read) {
    read->scene->first_frame = static_cast<float>(lws_parse_int(lws_word(read, 1)));
    return 0;
}

static int lws_on_last_frame(LwsRead* read) {
    read->scene->last_frame = static_cast<float>(lws_parse_int(lws_word(read, 1)));
    return 0;
}

static int lws_on_frame_step(LwsRead* read) {
    read->scene->frame_step = static_cast<float>(lws_parse_int(lws_word(read, 1)));
    return 0;
}

static int lws_on_frames_per_second(LwsRead* read) {
    read->scene->frames_per_second = static_cast<float>(lws_parse_int(lws_word(read, 1)));
    return 0;
}

static int lws_is_item_keyword(const char* word) {
    return strcmp(word, "LoadObjectLayer") == 0 || strcmp(word, "LoadObject") == 0 ||
           strcmp(word, "AddNullObject") == 0 || strcmp(word, "AddLight") == 0 ||
           strcmp(word, "AddCamera") == 0;
}

// The SubPatch level of the object item of the current line: its SubPatchLevel line comes after
// the load line, so the item's lines are looked at ahead of the main pass. The line gives the
// level of LightWave's own views first and the render level second; the first is what a
// real-time view shows. Without the line, SUBPATCH_DEFAULT_LEVEL.
static int32_t lws_subpatch_level(const LwsRead* read) {
    LwsReader ahead = read->reader;
    ahead.quiet = 1;
    while (lws_read_line(&ahead)) {
        lws_split_words(ahead.line, ahead.words);
        if (lws_word_is(&ahead, 0, "SubPatchLevel")) return lws_parse_int(ahead.words[1]);
        if (lws_is_item_keyword(ahead.words[0])) break;
    }
    return SUBPATCH_DEFAULT_LEVEL;
}

// The path of a LoadObjectLayer line: the raw rest of the line (a path may hold spaces) after the
// keyword, the layer number and (from LightWave 9 on) the item id.
static void lws_load_path(const LwsRead* read, char out[TEXT_SIZE]) {
    lws_object_path(read->reader.line, read->version >= LWS_ITEM_ID_VERSION ? 3 : 2, out);
}

static int lws_on_load_object(LwsRead* read) {
    char path[TEXT_SIZE];
    lws_load_path(read, path);
    // Layer numbers count from 1; 0 and below ask for the first layer.
    int32_t layer = lws_parse_int(lws_word(read, 1));
    float unit_scale = read->scene->unit_scale;
    const LwsObjectLine line = {path, layer > 0 ? layer : OBJECT_FIRST_LAYER, lws_subpatch_level(read),
                                unit_scale};
    ObjectRecord* object = nullptr;
    int status = lws_read_object(read, &line, &object);
    if (status != 0 || object == nullptr) return status;
    // The layer's pivot is the item's, until a PivotPosition line of the item says otherwise.
    for (int i = 0; i < 3; i++) read->current.item->pivot[i] = object->layer_pivot[i] * unit_scale;
    return 0;
}

static int lws_on_add_null_object(LwsRead* read) {
    return lws_read_add_record(read, ITEM_OBJECT, lws_item_word(read, 1));
}

static int lws_on_add_light(LwsRead* read) {
    return lws_read_add_record(read, ITEM_LIGHT, nullptr);
}

static int lws_on_add_camera(LwsRead* read) {
    return lws_read_add_record(read, ITEM_CAMERA, nullptr);
}

static int lws_on_light_intensity(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LightIntensity");
    if (light == nullptr) return 0;
    return lws_value_or_envelope(read, &light->intensity, &light->intensity_envelope);
}

// A light value the LightWave look keeps constant (cone, edge, range): a number or an envelope.
static int lws_light_constant(LwsRead* read, float* value) {
    Envelope* envelope = nullptr;
    int status = lws_value_or_envelope(read, value, &envelope);
    lws_read_keep_start(&envelope, value);
    return status;
}

// LightConeAngle and LightEdgeAngle: degrees, as LightWave writes them (the cone's half angle).
static int lws_on_light_cone_angle(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LightConeAngle");
    if (light == nullptr) return 0;
    int status = lws_light_constant(read, &light->cone_angle);
    light->cone_angle /= DEGREES_PER_RADIAN;
    return status;
}

static int lws_on_light_edge_angle(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LightEdgeAngle");
    if (light == nullptr) return 0;
    int status = lws_light_constant(read, &light->edge_angle);
    light->edge_angle /= DEGREES_PER_RADIAN;
    return status;
}

static int lws_on_light_falloff_type(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LightFalloffType");
    if (light != nullptr && lws_light_falloff(lws_word(read, 1), &light->falloff_type) != 0)
        lws_warn(&read->reader, "LightFalloffType %s is not one LightWave has, ignored", lws_word(read, 1));
    return 0;
}

// LightFalloff, in scenes converted from LightWave 5.
static int lws_on_light_falloff(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LightFalloff");
    if (light != nullptr) light->falloff_type = lws_light_old_falloff(lws_word(read, 1));
    return 0;
}

// LightRange: in the file's units; the frame scales it as it scales positions.
static int lws_on_light_range(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LightRange");
    return light != nullptr ? lws_light_constant(read, &light->range) : 0;
}

static int lws_on_frame_size(LwsRead* read) {
    read->scene->frame_width = lws_parse_int(lws_word(read, 1));
    read->scene->frame_height = lws_parse_int(lws_word(read, 2));
    return 0;
}

// PixelAspect: a frame made for pixels that are not square (0.9 for D1 NTSC) is that much
// narrower on a square-pixel screen. A value outside SCENE_PIXEL_ASPECT_MIN..MAX is left unread
// (square pixels), with a warning.
static int lws_on_pixel_aspect(LwsRead* read) {
    float aspect = lws_parse_float(lws_word(read, 1));
    if (aspect >= SCENE_PIXEL_ASPECT_MIN && aspect <= SCENE_PIXEL_ASPECT_MAX)
        read->scene->pixel_aspect = aspect;
    else
        lws_warn(&read->reader, "PixelAspect %g, read as 1", static_cast<double>(aspect));
    return 0;
}

// CurrentCamera is written after every item, so its number is only looked up when a frame needs
// the camera (scene_start_camera).
static int lws_on_current_camera(LwsRead* read) {
    read->scene->current_camera = lws_parse_int(lws_word(read, 1));
    return 0;
}

static int lws_on_light_type(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LightType");
    if (light != nullptr) lws_light_type(lws_word(read, 1), &light->type);
    return 0;
}

static int lws_on_pivot_position(LwsRead* read) {
    SceneItem* item = lws_read_item(read, "PivotPosition");
    if (item != nullptr) lws_read_triple(read, item->pivot, read->scene->unit_scale);
    return 0;
}

static int lws_on_backdrop_color(LwsRead* read) {
    lws_read_triple(read, read->scene->backdrop_color, 1.0f);
    return 0;
}

static int lws_on_ambient_color(LwsRead* read) {
    lws_read_triple(read, read->scene->ambient_color, 1.0f);
    return 0;
}

static int lws_on_ambient_intensity(LwsRead* read) {
    read->scene->ambient_intensity = lws_parse_float(lws_word(read, 1));
    return 0;
}

// The backdrop's and fog's lines (LightWave's Effects panel). A colour line sets its triple; the
// four fog values may each be an envelope.
static int lws_on_solid_backdrop(LwsRead* read) {
    read->scene->world.gradient = lws_parse_int(lws_word(read, 1)) == 0 ? 1 : 0;
    return 0;
}

static int lws_on_zenith_color(LwsRead* read) {
    lws_read_triple(read, read->scene->world.zenith_color, 1.0f);
    return 0;
}

static int lws_on_sky_color(LwsRead* read) {
    lws_read_triple(read, read->scene->world.sky_color, 1.0f);
    return 0;
}

static int lws_on_ground_color(LwsRead* read) {
    lws_read_triple(read, read->scene->world.ground_color, 1.0f);
    return 0;
}

static int lws_on_nadir_color(LwsRead* read) {
    lws_read_triple(read, read->scene->world.nadir_color, 1.0f);
    return 0;
}

static int lws_on_sky_squeeze(LwsRead* read) {
    read->scene->world.sky_squeeze = lws_parse_float(lws_word(read, 1));
    return 0;
}

static int lws_on_ground_squeeze(LwsRead* read) {
    read->scene->world.ground_squeeze = lws_parse_float(lws_word(read, 1));
    return 0;
}

static int lws_on_fog_type(LwsRead* read) {
    int32_t type = lws_parse_int(lws_word(read, 1));
    if (type < FOG_OFF || type > FOG_NONLINEAR2) {
        lws_warn(&read->reader, "FogType %d is not one of 0 to 3, read as 0 (no fog)", type);
        type = FOG_OFF;
    }
    read->scene->world.fog_type = type;
    return 0;
}

static int lws_on_fog_min_distance(LwsRead* read) {
    SceneWorld* w = &read->scene->world;
    return lws_value_or_envelope(read, &w->fog_min_distance, &w->fog_min_distance_envelope);
}

static int lws_on_fog_max_distance(LwsRead* read) {
    SceneWorld* w = &read->scene->world;
    return lws_value_or_envelope(read, &w->fog_max_distance, &w->fog_max_distance_envelope);
}

static int lws_on_fog_min_amount(LwsRead* read) {
    SceneWorld* w = &read->scene->world;
    return lws_value_or_envelope(read, &w->fog_min_amount, &w->fog_min_amount_envelope);
}

static int lws_on_fog_max_amount(LwsRead* read) {
    SceneWorld* w = &read->scene->world;
    return lws_value_or_envelope(read, &w->fog_max_amount, &w->fog_max_amount_envelope);
}

static int lws_on_fog_color(LwsRead* read) {
    lws_read_triple(read, read->scene->world.fog_color, 1.0f);
    return 0;
}

static int lws_on_backdrop_fog(LwsRead* read) {
    read->scene->world.backdrop_fog = lws_parse_int(lws_word(read, 1)) != 0 ? 1 : 0;
    return 0;
}

static int lws_on_light_color(LwsRead* read) {
    SceneLight* light = lws_read_light(read, "LightColor");
    if (light != nullptr) lws_read_triple(read, light->color, 1.0f);
    return 0;
}

// A bone's lines come after AddBone, up to the next bone or item: its motion is the bone's.
static int lws_in_bone(const LwsRead* read) {
    return read->current.bone != nullptr || read->current.bone_dropped;
}

// NumChannels: the motion block of an item or a bone.
static int lws_read_num_channels(LwsRead* read, Envelope** channels, int32_t* channel_count) {
    int32_t count = lws_parse_int(lws_word(read, 1));
    if (count < 0) {
        lws_warn(&read->reader, "NumChannels %d, read as 0", count);
        count = 0;
    }
    // Only channels 0..9 are ever read, so no more records than that are made.
    if (count > SCENE_CHANNEL_LIMIT) count = SCENE_CHANNEL_LIMIT;
    // A second motion block of the item replaces the first.
    scene_free_envelopes(channels, *channel_count);
    *channel_count = 0;
    if (count == 0) return 0;
    *channels = static_cast<Envelope*>(block_alloc(static_cast<uint32_t>(count) * sizeof(Envelope)));
    if (*channels == nullptr) return lws_read_no_memory(read);
    *channel_count = count;
    return 0;
}

static int lws_on_num_channels(LwsRead* read) {
    if (lws_in_bone(read)) {
        SceneBone* bone = lws_read_bone(read, "NumChannels");
        return bone != nullptr ? lws_read_num_channels(read, &bone->channels, &bone->channel_count) : 0;
    }
    SceneItem* item = lws_read_item(read, "NumChannels");
    if (item == nullptr) return 0;
    return lws_read_num_channels(read, &item->channels, &item->channel_count);
}

static int lws_on_morph_amount(LwsRead* read) {
    SceneItem* item = lws_read_item(read, "MorphAmount");
    if (item == nullptr) return 0;
    return lws_value_or_envelope(read, &item->morph_amount, &item->morph_amount_envelope);
}

static int lws_on_object_dissolve(LwsRead* read) {
    SceneItem* item = lws_read_item(read, "ObjectDissolve");
    if (item == nullptr) return 0;
    item->has_dissolve = 1;
    return lws_value_or_envelope(read, &item->dissolve, &item->dissolve_envelope);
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

static int lws_on_group(LwsRead* read) {
    LwsReader* reader = &read->reader;
    lws_read_line(reader);
    lws_read_line(reader);
    lws_split_words(reader->line, reader->words);
    if (!lws_quoted_name(reader->line, read->group)) lws_strip_ends(lws_word(read, 0), read->group);
    return 0;
}

// The form name of a MorfForm block from its name line: word 0 without its opening quote, with
// word 1 after a space when word 0 does not end the quote, without its closing quote.
static void lws_form_name(const LwsRead* read, char out[TEXT_SIZE]) {
    if (lws_quoted_name(read->reader.line, out)) return;
    const char* first = lws_word(read, 0);
    text_copy(out, TEXT_SIZE, first[0] != '\0' ? first + 1 : "");
    size_t length = strlen(first);
    if (length == 0 || first[length - 1] != '"') {
        text_append(out, TEXT_SIZE, " ");
        text_append(out, TEXT_SIZE, lws_word(read, 1));
    }
    length = strlen(out);
    if (length > 0) out[length - 1] = '\0';
}

static int lws_on_morf_form(LwsRead* read) {
    SceneItem* item = lws_read_item(read, "MorfForm");
    if (item == nullptr) return 0;
    LwsReader* reader = &read->reader;
    if (item->morf_form_count >= SCENE_MORF_FORM_CAPACITY) {
        lws_warn(reader, "more than %d MorfForm blocks in one item, ignored", SCENE_MORF_FORM_CAPACITY);
        return 0;
    }
    lws_read_line(reader);
    lws_split_words(reader->line, reader->words);
    char name[TEXT_SIZE];
    lws_form_name(read, name);
    MorfForm* form = &item->morf_forms[item->morf_form_count];
    text_copy(form->name, sizeof form->name, read->group);
    text_append(form->name, sizeof form->name, ".");
    text_append(form->name, sizeof form->name, name);
    lws_read_line(reader);
    form->envelope = static_cast<Envelope*>(block_alloc(sizeof(Envelope)));
    if (form->envelope == nullptr) return lws_read_no_memory(read);
    item->morf_form_count++;
    return lws_read_envelope(read, form->envelope);
}

// envelope's keys copied into *copy (made when null, emptied first). 0; STATUS_FAILED without
// memory (said).
static int lws_copy_envelope(LwsRead* read, const Envelope* envelope, Envelope** copy) {
    if (*copy == nullptr) *copy = static_cast<Envelope*>(block_alloc(sizeof(Envelope)));
    if (*copy == nullptr) return lws_read_no_memory(read);
    envelope_release(*copy);
    (*copy)->pre_behavior = envelope->pre_behavior;
    (*copy)->post_behavior = envelope->post_behavior;
    EnvelopeKey* previous = nullptr;
    for (const EnvelopeKey* key = envelope->keys; key != nullptr; key = key->next) {
        EnvelopeKey* made = static_cast<EnvelopeKey*>(block_alloc(sizeof(EnvelopeKey)));
        if (made == nullptr) return lws_read_no_memory(read);
        *made = *key;
        made->next = nullptr;
        made->prev = previous;
        if (previous != nullptr)
            previous->next = made;
        else
            (*copy)->keys = made;
        previous = made;
        (*copy)->key_count++;
    }
    return 0;
}

// A camera's ZoomFactor is its own, and the scene's as the last one read (a camera without the
// line looks with that).
static int lws_on_zoom_factor(LwsRead* read) {
    Scene* scene = read->scene;
    SceneItem* item = read->current.dropped ? nullptr : read->current.item;
    SceneCamera* camera = item != nullptr ? item->camera : nullptr;
    if (camera == nullptr) return lws_value_or_envelope(read, &scene->zoom_factor, &scene->zoom_envelope);
    int enveloped = lws_word_is(&read->reader, 1, LWS_ENVELOPE_WORD);
    int status = lws_value_or_envelope(read, &camera->zoom_factor, &camera->zoom_envelope);
    if (status != 0) return status;
    camera->has_zoom = 1;
    if (enveloped) return lws_copy_envelope(read, camera->zoom_envelope, &scene->zoom_envelope);
    scene->zoom_factor = camera->zoom_factor;
    return 0;
}

static int lws_on_morph_target(LwsRead* read) {
    SceneItem* item = lws_read_item(read, "MorphTarget");
    if (item != nullptr) item->morph_target = lws_parse_int(lws_word(read, 1));
    return 0;
}

static int32_t lws_hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0; // as LightWave writes them: lower case only; anything else counts as 0
}

static int32_t lws_item_number(const char* number) {
    int32_t index = 0;
    for (int i = 1; i < 8 && number[i] != '\0'; i++) index = index * 16 + lws_hex_digit(number[i]);
    return index;
}

// The bone whose AddBone gave the item id number, among those read so far; 0 when none did.
static int32_t lws_bone_of_id(const Scene* scene, const char* number) {
    for (int32_t b = 0; b < scene->bone_count && b < SCENE_BONE_CAPACITY; b++) {
        if (strcmp(scene->bone_table[b]->id, number) == 0) return b + 1;
    }
    return 0;
}

// A bone's ParentItem: another bone (type 4, found by the id its AddBone gave), or the object
// it belongs to (any other type), which is every bone's parent where no bone is.
static int lws_bone_parent_item(LwsRead* read) {
    SceneBone* bone = lws_read_bone(read, "ParentItem");
    if (bone == nullptr) return 0;
    const char* number = lws_word(read, 1);
    bone->parent_bone = 0;
    if (number[0] != '4') return 0;
    int32_t parent = lws_bone_of_id(read->scene, number);
    if (parent == 0)
        lws_warn(&read->reader, "ParentItem %s names no bone before it, ignored", number);
    else if (read->scene->bone_table[parent - 1] != bone)
        bone->parent_bone = parent;
    return 0;
}

// Item numbers are a type digit (1 object, 2 light, 3 camera, 4 bone) and seven hexadecimal
// digits, the 0-based number of the item. Objects count among all items in file order, as
// LightWave lists every object before the lights and cameras; lights and cameras count among
// their own kind. A bone does not draw: an item whose parent is a bone follows the bone's object,
// looked up once every bone is read.
static int lws_on_parent_item(LwsRead* read) {
    if (lws_in_bone(read)) return lws_bone_parent_item(read);
    SceneItem* item = lws_read_item(read, "ParentItem");
    if (item == nullptr) return 0;
    const char* number = lws_word(read, 1);
    int32_t at = read->current.index;
    item->parent_index = 0;
    read->parent_kind[at] = 0;
    read->parent_given[at] = 1;
    if (strlen(number) < 8) {
        lws_warn(&read->reader, "ParentItem %s is not an eight-digit item number, ignored", number);
        return 0;
    }
    int32_t index = lws_item_number(number);
    if (number[0] == '2' || number[0] == '3' || number[0] == '4') {
        read->parent_kind[at] = number[0] == '2' ? ITEM_LIGHT : number[0] == '3' ? ITEM_CAMERA : ITEM_BONE;
        read->parent_number[at] = index;
    } else if (index >= SCENE_ITEM_CAPACITY) {
        lws_warn(&read->reader, "ParentItem %s names no item, ignored", number);
    } else {
        item->parent_index = index + 1;
    }
    return 0;
}

// TargetItem names its target in ParentItem's item-number form; a light or camera is looked up
// once every item is read, an object at once.
static int lws_on_target_item(LwsRead* read) {
    SceneItem* item = lws_read_item(read, "TargetItem");
    if (item == nullptr) return 0;
    const char* number = lws_word(read, 1);
    int32_t at = read->current.index;
    item->target_index = 0;
    read->target_kind[at] = 0;
    if (strlen(number) < 8) {
        lws_warn(&read->reader, "TargetItem %s is not an eight-digit item number, ignored", number);
        return 0;
    }
    int32_t index = 0;
    for (int i = 1; i < 8; i++) index = index * 16 + lws_hex_digit(number[i]);
    if (number[0] == '2' || number[0] == '3') {
        read->target_kind[at] = number[0] == '2' ? ITEM_LIGHT : ITEM_CAMERA;
        read->target_number[at] = index;
    } else if (index >= SCENE_ITEM_CAPACITY) {
        lws_warn(&read->reader, "TargetItem %s names no item, ignored", number);
    } else {
        item->target_index = index + 1;
    }
    return 0;
}

// HController and PController: 2 is LightWave's "align to path" controller (0 keys, 1 target,
// 3 inverse kinematics).
static int lws_on_controller(LwsRead* read) {
    SceneItem* item = lws_read_item(read, lws_word(read, 0));
    if (item != nullptr && lws_parse_int(lws_word(read, 1)) == 2) item->align_to_path = 1;
    return 0;
}

static int lws_on_path_look_ahead(LwsRead* read) {
    SceneItem* item = lws_read_item(read, "PathAlignLookAhead");
    if (item != nullptr) item->path_look_ahead = lws_parse_float(lws_word(read, 1));
    return 0;
}

static int lws_on_path_look_steps(LwsRead* read) {
    SceneItem* item = lws_read_item(read, "PathAlignMaxLookSteps");
    if (item != nullptr) item->path_look_steps = lws_parse_int(lws_word(read, 1));
    return 0;
}

static int lws_read_channel(LwsRead* read, Envelope* channels, int32_t channel_count) {
    int32_t n = lws_parse_int(lws_word(read, 1));
    // A dropped channel's block is then read as ordinary lines, none of which is a keyword.
    if (n < 0 || n >= SCENE_CHANNEL_LIMIT) {
        lws_warn(&read->reader, "Channel %d is not one of channels 0 to %d, ignored", n,
                 SCENE_CHANNEL_LIMIT - 1);
        return 0;
    }
    if (n >= channel_count) {
        lws_warn(&read->reader, "Channel %d beyond NumChannels %d, ignored", n, channel_count);
        return 0;
    }
    // A channel named twice is read again: the keys of the first block go.
    envelope_release(&channels[n]);
    return lws_read_envelope(read, &channels[n]);
}

static int lws_on_channel(LwsRead* read) {
    if (lws_in_bone(read)) {
        SceneBone* bone = lws_read_bone(read, "Channel");
        return bone != nullptr ? lws_read_channel(read, bone->channels, bone->channel_count) : 0;
    }
    SceneItem* item = lws_read_item(read, "Channel");
    if (item == nullptr) return 0;
    return lws_read_channel(read, item->channels, item->channel_count);
}

// AddBone, with its item id from LightWave 9 on: the bone of the current object.
static int lws_on_add_bone(LwsRead* read) {
    return lws_read_add_bone(read, read->version >= LWS_ITEM_ID_VERSION ? lws_word(read, 1) : "");
}

// BoneMotion opens the bone's motion block: its NumChannels and Channel lines follow.
static int lws_on_bone_motion(LwsRead* read) {
    lws_read_bone(read, "BoneMotion");
    return 0;
}

struct LwsKeyword {
    int word; // the word that holds the keyword
    const char* name;
    LwsAction handler;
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
    {0, "LightName", lws_read_light_name},
    {0, "CameraName", lws_read_camera_name},
    {0, "LightIntensity", lws_on_light_intensity},
    {0, "FrameSize", lws_on_frame_size},
    {0, "PixelAspect", lws_on_pixel_aspect},
    {0, "LightType", lws_on_light_type},
    {0, "LightConeAngle", lws_on_light_cone_angle},
    {0, "LightEdgeAngle", lws_on_light_edge_angle},
    {0, "LightFalloffType", lws_on_light_falloff_type},
    {0, "LightFalloff", lws_on_light_falloff},
    {0, "LightRange", lws_on_light_range},
    {0, "PivotPosition", lws_on_pivot_position},
    {0, "BackdropColor", lws_on_backdrop_color},
    {0, "SolidBackdrop", lws_on_solid_backdrop},
    {0, "ZenithColor", lws_on_zenith_color},
    {0, "SkyColor", lws_on_sky_color},
    {0, "GroundColor", lws_on_ground_color},
    {0, "NadirColor", lws_on_nadir_color},
    {0, "SkySqueezeAmount", lws_on_sky_squeeze},
    {0, "GroundSqueezeAmount", lws_on_ground_squeeze},
    {0, "FogType", lws_on_fog_type},
    {0, "FogMinDistance", lws_on_fog_min_distance},
    {0, "FogMaxDistance", lws_on_fog_max_distance},
    {0, "FogMinAmount", lws_on_fog_min_amount},
    {0, "FogMaxAmount", lws_on_fog_max_amount},
    {0, "FogColor", lws_on_fog_color},
    {0, "BackdropFog", lws_on_backdrop_fog},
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
    {0, "TargetItem", lws_on_target_item},
    {0, "HController", lws_on_controller},
    {0, "PController", lws_on_controller},
    {0, "PathAlignLookAhead", lws_on_path_look_ahead},
    {0, "PathAlignMaxLookSteps", lws_on_path_look_steps},
    {0, "Channel", lws_on_channel},
    {0, "CurrentCamera", lws_on_current_camera},
    {0, "AddBone", lws_on_add_bone},
    {0, "BoneMotion", lws_on_bone_motion},
};

const char* lws_keyword_name(int32_t index) {
    int32_t count = static_cast<int32_t>(sizeof LWS_KEYWORDS / sizeof LWS_KEYWORDS[0]);
    return index >= 0 && index < count ? LWS_KEYWORDS[index].name : nullptr;
}

static int lws_act_on_line(LwsRead* read) {
    lws_read_range(read);
    if (lws_read_bone_line(read)) return 0;
    for (const LwsKeyword& keyword : LWS_KEYWORDS) {
        if (lws_word_is(&read->reader, keyword.word, keyword.name)) return keyword.handler(read);
    }
    return 0;
}

// Line 1 "LWSC", line 2 the format version: a text without them, or of a version before
// LightWave 6, is read all the same, and said to be one.
static void lws_check_header(LwsRead* read) {
    LwsReader* reader = &read->reader;
    lws_reader_start(reader, read->file);
    reader->quiet = 1;
    lws_read_line(reader);
    lws_split_words(reader->line, reader->words);
    if (!lws_word_is(reader, 0, "LWSC")) {
        log_message("Warning : %s does not start with LWSC, it may not be a scene", lws_file_name(reader));
        return;
    }
    if (read->version < LWS_FIRST_READ_VERSION) {
        log_message(
            "Warning : %s is a scene of version %d, written before LightWave 6: its objects and motions "
            "are not read",
            lws_file_name(reader), read->version);
    }
}

// Counts the objects for the progress total, announces their paths to the loader and computes
// the unit scale. It runs whatever the progress callback: positions and objects are scaled by
// unit_scale, which must not depend on whether someone watches the progress.
static void lws_pre_pass(LwsRead* read) {
    LwsReader* reader = &read->reader;
    lws_reader_start(reader, read->file);
    reader->quiet = 1;
    while (lws_read_line(reader)) {
        lws_split_words(reader->line, reader->words);
        if (lws_word_is(reader, 0, "LoadObjectLayer")) {
            read->objects.total++;
            char path[TEXT_SIZE];
            lws_load_path(read, path);
            // A line that names no file that the main pass leaves out: nothing to expect.
            int left_out = path[0] == '\0' && read->nameless_left_out;
            if (read->loader.expect != nullptr && !left_out) read->loader.expect(read->loader.context, path);
        } else {
            lws_read_unit_scale(read);
        }
    }
    lws_read_unit_scale_end(read);
    lws_read_progress_start(read);
}

static SceneItem* lws_nth_of_kind(const Scene* scene, int32_t kind, int32_t number) {
    SceneItem* item = kind == ITEM_LIGHT ? scene->lights : scene->cameras;
    for (int32_t i = 0; i < number && item != nullptr; i++) item = item->next;
    return item;
}

// The object item of the bone whose item id has the number (its low seven digits), or 0.
static int32_t lws_bone_object(const Scene* scene, int32_t number) {
    for (int32_t b = 0; b < scene->bone_count && b < SCENE_BONE_CAPACITY; b++) {
        const SceneBone* bone = scene->bone_table[b];
        if (bone->id[0] == '4' && strlen(bone->id) >= 8 && lws_item_number(bone->id) == number)
            return bone->object_index;
    }
    return 0;
}

static void lws_resolve_parents(LwsRead* read) {
    Scene* scene = read->scene;
    for (int32_t i = 0; i < scene->item_count; i++) {
        int32_t kind = read->parent_kind[i];
        if (kind == 0) continue;
        if (kind == ITEM_BONE) {
            int32_t object = lws_bone_object(scene, read->parent_number[i]);
            scene->item_table[i]->parent_index = object != i + 1 ? object : 0;
            if (object == 0)
                log_message("Warning : %s: item %d has bone %d of the scene as its parent, which does not exist",
                            lws_file_name(&read->reader), i + 1, read->parent_number[i] + 1);
            continue;
        }
        SceneItem* parent = lws_nth_of_kind(scene, kind, read->parent_number[i]);
        for (int32_t j = 0; parent != nullptr && j < scene->item_count; j++) {
            if (scene->item_table[j] == parent) scene->item_table[i]->parent_index = j + 1;
        }
        if (parent == nullptr) {
            log_message("Warning : %s: item %d has %s %d of the scene as its parent, which does not exist",
                        lws_file_name(&read->reader), i + 1, kind == ITEM_LIGHT ? "light" : "camera",
                        read->parent_number[i] + 1);
        }
    }
}

static void lws_resolve_targets(LwsRead* read) {
    Scene* scene = read->scene;
    for (int32_t i = 0; i < scene->item_count; i++) {
        int32_t kind = read->target_kind[i];
        if (kind == 0) continue;
        SceneItem* target = lws_nth_of_kind(scene, kind, read->target_number[i]);
        for (int32_t j = 0; target != nullptr && j < scene->item_count; j++) {
            if (scene->item_table[j] == target) scene->item_table[i]->target_index = j + 1;
        }
        if (target == nullptr) {
            log_message("Warning : %s: item %d targets %s %d of the scene, which does not exist, ignored",
                        lws_file_name(&read->reader), i + 1, kind == ITEM_LIGHT ? "light" : "camera",
                        read->target_number[i] + 1);
        }
    }
}

// The item of the scene that holds layer number of the object file path, or -1.
static int32_t lws_layer_item(const Scene* scene, const char* path, int32_t number) {
    for (int32_t i = 0; i < scene->item_count; i++) {
        const ObjectRecord* object = scene->item_table[i]->object;
        if (object == nullptr || object->is_null_object || object->layer_number != number) continue;
        if (text_equal_nocase(object->path, path)) return i;
    }
    return -1;
}

// A layer's parent layer (the parent field of its LAYR chunk) is the item's parent where the
// scene gives no ParentItem, as LightWave does: the first item of the same file's parent layer.
static void lws_resolve_layer_parents(const LwsRead* read) {
    Scene* scene = read->scene;
    for (int32_t i = 0; i < scene->item_count; i++) {
        SceneItem* item = scene->item_table[i];
        const ObjectRecord* object = item->object;
        if (object == nullptr || object->is_null_object || object->layer_parent < 0) continue;
        if (read->parent_given[i]) continue;
        int32_t parent = lws_layer_item(scene, object->path, object->layer_parent);
        if (parent >= 0) item->parent_index = parent + 1;
    }
}

int lws_read(LwsRead* read) {
    if (lws_read_check(read) != 0) return STATUS_MISSING_ARGUMENT;
    lws_read_start(read);
    lws_check_header(read);
    lws_pre_pass(read);
    int status = lws_read_lines(read, lws_act_on_line);
    lws_read_ranges_end(read);
    if (status != 0) return status;
    lws_resolve_parents(read);
    lws_resolve_targets(read);
    lws_resolve_layer_parents(read);
    return 0;
}
