// tavrix-info: what the player reads from a scene, an object or a picture, for users who want to
// know why their content looks as it does, and for tests.
//
// tavrix-info [--json] [--at SECONDS]... [--content DIR] FILE
//
// The kind is found from the file's bytes: LWSC text is a scene, a FORM LWO2, LWO3 or LWOB an
// object, anything else is handed to the texture registry, which knows every picture the player
// reads. Everything is read as the player reads content a user names: in the forgiving mode, so a
// missing object or image is reported (its warning on the standard error stream) instead of
// failing the whole file.
// Exit codes: 0 the file was read, 1 the file itself cannot be read, 2 wrong command line.
#include "app/misuse.h"
#include "build_info.h"
#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "image/texture.h"
#include "object/layer_list.h"
#include "object/look_mesh.h"
#include "object/object_load.h"
#include "scene/frame.h"
#include "scene/lws_text.h"
#include "scene/object_files.h"
#include "scene/scene_load.h"
#include "storage/file.h"
#include "storage/path.h"
#include "storage/search.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// In GNU's form ("Usage:", then "  or:" lines), which the build's manual page is made from.
static const char USAGE[] = "Usage: tavrix-info [--json] [--at SECONDS]... [--content DIR] FILE\n"
                            "  or:  tavrix-info --help | --version\n";

static const char HELP[] =
    "Says what the Tavrix player reads from a scene, an object or a picture. The kind of FILE is\n"
    "found from its bytes: an LWSC scene (LightWave 5 and later), a FORM LWO2, LWO3 or LWOB\n"
    "object, or a picture of any kind the player reads (TGA, JPEG, PNG, BMP, GIF, PSD, IFF ILBM\n"
    "and PBM). Content is read as the player reads content a user names: a missing or unreadable\n"
    "object or image is reported (with a warning on the standard error stream), not fatal.\n"
    "\n"
    "  --json          one JSON document instead of text\n"
    "  --at SECONDS    a scene time at which to give every item's motion channels (repeatable)\n"
    "  --content DIR   the content root, where a scene's objects and an object's images are\n"
    "                  looked for after the current folder (default: the file's folder, or its\n"
    "                  parent when that folder is named Scenes or Objects)\n"
    "\n"
    "A scene: its version, the frames per second it plays at (FramesPerSecond), its render range\n"
    "(FirstFrame to LastFrame, every FrameStep-th frame: what the player plays unless --range\n"
    "says otherwise) and its preview range (PreviewFirstFrame to PreviewLastFrame, every\n"
    "PreviewFrameStep-th frame), a line the file lacks taking the value of Layout's new scene\n"
    "(render frames 1 to 60, preview from 0 to LastFrame, 30 frames per second), its backdrop\n"
    "(solid or LightWave's gradient) and fog (FogType and its values, the enveloped ones named),\n"
    "and its items\n"
    "in file order, each with its type (object, null, light, camera), name, the object file and\n"
    "layer it loads, where that file was found and whether it loaded, its parent's item index\n"
    "(-1: none), its target's (TargetItem, TargetObject) or its alignment to its path (with the\n"
    "look-ahead), the key count of motion channels 0 to 8 (position x y z; heading, pitch, bank in\n"
    "radians; scale x y z) and their values at each --at time as the player evaluates them: local\n"
    "to the parent, before the unit scale, a channel the item does not have reading 0 (1 for\n"
    "scale); then its bones (which do not draw): name, object item, parent bone, rest position,\n"
    "direction and length, weight map, falloff, strength and whether active.\n"
    "An object: its form and, per layer, its number as a scene's LoadObjectLayer gives it (from 1)\n"
    "with the LAYR chunk's number beside (from 0), pivot, parent layer, the points and polygons the\n"
    "file holds, and what the player draws: the points after SubPatch refinement and the triangles\n"
    "the LightWave look cuts by ear clipping (beside the classic look's fan triangles), its weight\n"
    "maps (bone weights: name and the points each lists); its\n"
    "surfaces with the images they name, where each was found and what it was read as, and each\n"
    "surface as LightWave shades it: base channels, texture layers in evaluation order, node\n"
    "material, and what the LightWave look leaves out.\n"
    "A picture: its kind, size and the SHA-256 of its decoded pixels as R, G, B, A bytes, rows\n"
    "from top to bottom, so that two pictures can be checked to decode alike.\n"
    "\n"
    "JSON (null where a value does not apply or was not found):\n"
    "  scene:   {\"file\", \"version\", \"first_frame\", \"last_frame\" (the render range's), \"fps\",\n"
    "            \"render_range\": {\"first\", \"last\", \"step\"}, \"preview_range\" (the same),\n"
    "            \"backdrop\": {\"gradient\", \"color\", \"zenith\", \"sky\", \"ground\", \"nadir\",\n"
    "            \"sky_squeeze\", \"ground_squeeze\"}, \"fog\": {\"type\" (FogType), \"kind\",\n"
    "            \"min_distance\", \"max_distance\", \"min_amount\", \"max_amount\", \"enveloped\":\n"
    "            [names; their values at 0 s], \"color\", \"backdrop_fog\"},\n"
    "            \"default_range\" (\"render\": the one the player plays), \"items\": [{\"type\",\n"
    "            \"name\", \"file\", \"layer\", \"found\", \"loaded\", \"parent\", \"target\" (-1:\n"
    "            none), \"align_to_path\" (null, or {\"look_ahead\" (seconds, 0: a frame),\n"
    "            \"look_steps\"}), \"keys\": [9 counts],\n"
    "            \"at\": [{\"time\", \"channels\": [9 values]}]}], \"bones\": [{\"name\", \"object\"\n"
    "            (its item), \"parent_bone\" (null: the object), \"rest_position\", \"rest_direction\",\n"
    "            \"rest_length\", \"weight_map\", \"falloff\", \"strength\", \"active\"}]}\n"
    "  object:  {\"file\", \"form\", \"layers\": [{\"layer\" (as scenes count), \"number\" (LAYR),\n"
    "            \"pivot\": [x, y, z], \"parent\" (LAYR, -1: none), \"parent_layer\", \"points\",\n"
    "            \"polygons\" (in the file), \"triangles\" (fans), \"subpatch_level\", \"drawn_points\",\n"
    "            \"drawn_triangles\" (ear clipping), \"weight_maps\": [{\"name\", \"points\"}],\n"
    "            \"loaded\"}], \"surfaces\": [{\"name\",\n"
    "            \"images\": [{\"name\", \"found\", \"kind\", \"width\", \"height\"}]}],\n"
    "            \"shading\": [{\"surface\", \"color\": [r, g, b], \"diffuse\", \"luminosity\",\n"
    "            \"specular\", \"glossiness\", \"reflection\", \"transparency\", \"translucency\",\n"
    "            \"bump\", \"smoothing_angle\", \"double_sided\", \"vertex_color_map\", \"layers\":\n"
    "            [{\"kind\", \"channel\", \"projection\", \"image\", \"procedural\", \"gradient\",\n"
    "            \"blend\", \"opacity\", \"enabled\"}], \"node_material\", \"skipped_nodes\",\n"
    "            \"look_leaves_out\": [texts]}]}\n"
    "  picture: {\"file\", \"kind\", \"width\", \"height\", \"rgba_sha256\"}\n"
    "\n"
    "Exit codes: 0 the file was read, 1 the file itself cannot be read, 2 wrong command line.\n";

constexpr int INFO_READ = 0;
constexpr int INFO_FAILED = 1;
constexpr int INFO_USAGE = 2;
// Content a user names is read by the forgiving rules, so that what is missing is reported
// instead of failing the whole file.
constexpr int32_t INFO_FORGIVING = 1;

struct InfoRequest {
    int json = 0;
    std::vector<float> times;
    const char* content = nullptr; // null: from the file's folder
    const char* file = nullptr;
};

using InfoText = std::optional<std::string>; // nullopt: null in JSON

struct InfoItem {
    std::string type;
    std::string name;
    InfoText file;
    std::optional<int> layer;
    InfoText found;
    std::optional<bool> loaded;
    int parent = -1;
    int target = -1;       // the item its heading and pitch point at, -1: none
    bool aligned = false;  // heading and pitch follow its path (when it has no target)
    float look_ahead = 0;  // seconds; 0: a frame
    int look_steps = 0;
    std::array<int32_t, FRAME_MOTION_CHANNELS> keys = {};
    std::vector<std::array<float, FRAME_MOTION_CHANNELS>> at;
};

// LightWave's two frame ranges and the rate they play at; the player plays the render range
// unless --range says otherwise (app/play_range.h).
// A bone as the scene gives it (scene/scene.h, SceneBone).
struct InfoBone {
    std::string name;
    int object = -1;      // the item index of the object it belongs to
    int parent_bone = -1; // the bone index of its parent bone, -1: the object
    float rest_position[3] = {0, 0, 0};
    float rest_direction[3] = {0, 0, 0};
    float rest_length = 0, strength = 0;
    InfoText weight_map;         // null: none
    std::optional<int> falloff;  // BoneFalloffType; null: not given
    bool active = false;
};

struct InfoScene {
    int version = 0;
    SceneRange render = {}, preview = {};
    float fps = 0;
    std::vector<InfoItem> items;
    // The backdrop and fog as the scene gives them; the envelopes' pointers are not kept, the
    // names of the fog values given as envelopes instead.
    float backdrop[3] = {0, 0, 0};
    SceneWorld world = {};
    std::vector<std::string> enveloped;
    std::vector<InfoBone> bones;
};

// A layer as its file holds it and as the player draws it.
struct InfoLayer {
    int number = 0; // as the LAYR chunk gives it; scenes count from 1 (layer_list_scene_number)
    float pivot[3] = {0, 0, 0};
    int parent = -1;              // the parent's LAYR number, -1: none
    int points = 0, polygons = 0; // in the file
    int triangles = 0;            // the object's fans, as the classic backend draws them
    int subpatch_level = 0;
    int drawn_points = 0;    // after SubPatch refinement
    int drawn_triangles = 0; // the LightWave look's ear clipping (object/look_mesh.h)
    // The weight maps (bone weights): name and how many points the map lists.
    std::vector<std::pair<std::string, int>> weight_maps;
    bool loaded = false;
};

struct InfoImage {
    std::string name;
    InfoText found;
    InfoText kind; // what it was read as; null when it could not be used
    int width = 0, height = 0;
};

// One texture layer as the LightWave look draws it.
struct InfoTextureLayer {
    std::string kind, channel, projection, blend;
    InfoText image, procedural, gradient;
    float opacity = 1;
    bool enabled = true;
};

// A surface as LightWave shades it (object/shading.h) and what the look leaves out of it.
struct InfoShading {
    std::string surface;
    float color[3] = {0, 0, 0};
    // diffuse, luminosity, specular, glossiness, reflection, transparency, translucency, bump,
    // smoothing angle (radians), in INFO_SHADING_VALUES' order.
    float values[9] = {};
    bool double_sided = false;
    InfoText vertex_color_map, node_material, skipped_nodes;
    std::vector<InfoTextureLayer> layers;
    std::vector<std::string> left_out;
};

constexpr const char* INFO_SHADING_VALUES[9] = {"diffuse",      "luminosity", "specular",
                                                "glossiness",   "reflection", "transparency",
                                                "translucency", "bump",       "smoothing_angle"};

struct InfoSurface {
    std::string name;
    std::vector<InfoImage> images;
    InfoShading shading;
};

struct InfoObject {
    std::string form;
    std::vector<InfoLayer> layers;
    std::vector<InfoSurface> surfaces;
};

struct InfoPicture {
    std::string kind;
    int width = 0, height = 0;
    std::string sha256;
};

// JSON text. Strings keep bytes above 127 where they form valid UTF-8; any other byte is written
// as the code point of the same value (\u00XX), so names in a DOS code page stay readable.

// The length of the valid UTF-8 sequence at s (left bytes remain), or 0.
static size_t info_utf8_length(const unsigned char* s, size_t left) {
    unsigned char c = s[0];
    size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (c < 0xC2 || c > 0xF4 || left < length) return 0;
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
    unsigned char high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
    if (s[1] < low || s[1] > high) return 0;
    for (size_t i = 2; i < length; i++) {
        if ((s[i] & 0xC0) != 0x80) return 0;
    }
    return length;
}

static void info_json_string(std::string* out, const std::string& text) {
    static const char* const SHORT_ESCAPES[] = {"\\b", "\\t", "\\n", nullptr, "\\f", "\\r"};
    *out += '"';
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = s[i];
        size_t length = c >= 0x80 ? info_utf8_length(s + i, text.size() - i) : 1;
        if (c == '"' || c == '\\') {
            *out += '\\';
            *out += static_cast<char>(c);
        } else if (c >= 0x08 && c <= 0x0D && SHORT_ESCAPES[c - 0x08] != nullptr) {
            *out += SHORT_ESCAPES[c - 0x08];
        } else if (c < 0x20 || length == 0) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            *out += escaped;
        } else {
            out->append(text, i, length);
            i += length;
            continue;
        }
        i++;
    }
    *out += '"';
}

static void info_json_text(std::string* out, const InfoText& text) {
    if (text) {
        info_json_string(out, *text);
    } else {
        *out += "null";
    }
}

// Nine significant digits give every float back exactly; JSON has no NaN or infinity.
static std::string info_number(double value) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    snprintf(text, sizeof text, "%.9g", value);
    return text;
}

static void info_json_key(std::string* out, const char* key) {
    info_json_string(out, key);
    *out += ": ";
}

template <typename T>
static std::string info_json_list(const T* values, size_t count) {
    std::string out = "[";
    for (size_t i = 0; i < count; i++) out += (i > 0 ? ", " : "") + info_number(values[i]);
    return out + "]";
}

// Reading the file.

// A folder named like this holds one kind of content; the content root is the folder above it.
static bool info_is_content_folder(const fs::path& folder) {
    std::string name = folder.filename().string();
    return text_equal_nocase(name.c_str(), "Scenes") || text_equal_nocase(name.c_str(), "Objects");
}

static void info_set_root(const InfoRequest& request) {
    if (request.content != nullptr) {
        file_set_root(fs::absolute(request.content).lexically_normal().string().c_str());
        return;
    }
    fs::path folder = fs::absolute(request.file).lexically_normal().parent_path();
    if (info_is_content_folder(folder)) folder = folder.parent_path();
    file_set_root(folder.string().c_str());
}

// Where the player finds path (a host path, or a member of the archive), or null.
static InfoText info_where(const char* path) {
    char probe[TEXT_SIZE];
    char where[4096];
    text_copy(probe, sizeof probe, path);
    if (file_where(probe, where, sizeof where) != 0) return std::nullopt;
    return std::string(where);
}

// Scenes.

// Line 2 of the text, after "LWSC".
static int info_scene_version(const FileBuffer* file) {
    LwsReader reader = {};
    reader.quiet = 1;
    lws_reader_start(&reader, file);
    lws_read_line(&reader);
    lws_read_line(&reader);
    return lws_parse_int(reader.line);
}

static void info_item_kind(const SceneItem* item, InfoItem* info) {
    if (item->light != nullptr) {
        info->type = "light";
        info->name = item->light->name;
    } else if (item->camera != nullptr) {
        info->type = "camera";
        info->name = item->camera->name;
    } else if (item->object != nullptr && item->object->is_null_object && !item->object->left_out) {
        info->type = "null";
        info->name = item->object->path;
    } else if (item->object != nullptr) {
        const ObjectRecord* object = item->object;
        info->type = "object";
        info->name = path_base(object->path);
        info->file = object->path;
        info->layer = layer_list_scene_number(object->layer_number);
        info->found = info_where(object->file[0] != '\0' ? object->file : object->path);
        info->loaded = !object->left_out;
    }
}

static InfoItem info_item(const Scene* scene, const SceneItem* item, const std::vector<float>& times) {
    InfoItem info;
    info_item_kind(item, &info);
    const SceneItem* parent = scene_item_parent(scene, item);
    info.parent = parent != nullptr ? item->parent_index - 1 : -1;
    info.target = item->target_index > 0 ? item->target_index - 1 : -1;
    info.aligned = item->align_to_path != 0 && info.target < 0;
    info.look_ahead = item->path_look_ahead > 0.0f ? item->path_look_ahead : 0.0f;
    info.look_steps = item->path_look_steps;
    for (int32_t n = 0; n < FRAME_MOTION_CHANNELS; n++) info.keys[n] = frame_channel_keys(item, n);
    for (float time : times) {
        std::array<float, FRAME_MOTION_CHANNELS> values;
        for (int32_t n = 0; n < FRAME_MOTION_CHANNELS; n++) values[n] = frame_channel_value(item, n, time);
        info.at.push_back(values);
    }
    return info;
}

static void info_strings_json(std::string* out, const std::vector<std::string>& texts);

static void info_world_read(const Scene* scene, InfoScene* info) {
    for (int i = 0; i < 3; i++) info->backdrop[i] = scene->backdrop_color[i];
    info->world = scene->world;
    const SceneWorld& w = scene->world;
    // An enveloped value is given at time 0, as the scene starts.
    const struct {
        const char* name;
        const Envelope* envelope;
        float* value;
    } values[] = {{"min_distance", w.fog_min_distance_envelope, &info->world.fog_min_distance},
                  {"max_distance", w.fog_max_distance_envelope, &info->world.fog_max_distance},
                  {"min_amount", w.fog_min_amount_envelope, &info->world.fog_min_amount},
                  {"max_amount", w.fog_max_amount_envelope, &info->world.fog_max_amount}};
    for (const auto& value : values)
        if (value.envelope != nullptr) {
            info->enveloped.push_back(value.name);
            *value.value = envelope_evaluate(value.envelope, 0.0f);
        }
    info->world.fog_min_distance_envelope = nullptr;
    info->world.fog_max_distance_envelope = nullptr;
    info->world.fog_min_amount_envelope = nullptr;
    info->world.fog_max_amount_envelope = nullptr;
}

// FogType by LightWave's names.
static const char* info_fog_kind(int32_t type) {
    static const char* const KINDS[] = {"off", "linear", "nonlinear 1", "nonlinear 2"};
    return type >= FOG_OFF && type <= FOG_NONLINEAR2 ? KINDS[type] : "off";
}

static InfoText info_text_or_null(const char* text) {
    return text[0] != '\0' ? InfoText(std::string(text)) : std::nullopt;
}

static int info_scene_read(const InfoRequest& request, const FileBuffer* file, InfoScene* info) {
    info->version = info_scene_version(file);
    Scene* scene = static_cast<Scene*>(block_alloc(sizeof(Scene)));
    const SceneLoadRequest rules = {nullptr, INFO_FORGIVING};
    if (scene == nullptr || scene_load(scene, request.file, &rules) != 0) {
        if (scene != nullptr) scene_release(scene);
        fprintf(stderr, "tavrix-info: %s cannot be read as a scene\n", request.file);
        return INFO_FAILED;
    }
    info->render = scene->render_range;
    info->preview = scene->preview_range;
    info->fps = scene->range_fps;
    info_world_read(scene, info);
    for (int32_t i = 0; i < scene->item_count; i++)
        info->items.push_back(info_item(scene, scene->item_table[i], request.times));
    for (int32_t b = 0; b < scene->bone_count; b++) {
        const SceneBone* bone = scene->bone_table[b];
        InfoBone out;
        out.name = bone->name;
        out.object = bone->object_index - 1;
        out.parent_bone = bone->parent_bone - 1;
        for (int i = 0; i < 3; i++) {
            out.rest_position[i] = bone->rest_position[i];
            out.rest_direction[i] = bone->rest_direction[i];
        }
        out.rest_length = bone->rest_length;
        out.strength = bone->strength;
        out.weight_map = info_text_or_null(bone->weight_map);
        if (bone->falloff_type >= 0) out.falloff = bone->falloff_type;
        out.active = bone->active != 0;
        info->bones.push_back(out);
    }
    scene_release(scene);
    return INFO_READ;
}

static std::string info_range_json(const SceneRange& range) {
    return "{\"first\": " + info_number(range.first) + ", \"last\": " + info_number(range.last) +
           ", \"step\": " + info_number(range.step) + "}";
}

static std::string info_world_json(const InfoScene& scene) {
    const SceneWorld& w = scene.world;
    std::string out = ",\n \"backdrop\": {\"gradient\": ";
    out += w.gradient ? "true" : "false";
    out += ", \"color\": " + info_json_list(scene.backdrop, 3) + ", \"zenith\": " + info_json_list(w.zenith_color, 3);
    out += ", \"sky\": " + info_json_list(w.sky_color, 3) + ", \"ground\": " + info_json_list(w.ground_color, 3);
    out += ", \"nadir\": " + info_json_list(w.nadir_color, 3) + ", \"sky_squeeze\": " + info_number(w.sky_squeeze);
    out += ", \"ground_squeeze\": " + info_number(w.ground_squeeze) + "},\n \"fog\": {\"type\": ";
    out += std::to_string(w.fog_type) + ", ";
    info_json_key(&out, "kind");
    info_json_string(&out, info_fog_kind(w.fog_type));
    out += ", \"min_distance\": " + info_number(w.fog_min_distance) +
           ", \"max_distance\": " + info_number(w.fog_max_distance);
    out += ", \"min_amount\": " + info_number(w.fog_min_amount) + ", \"max_amount\": " + info_number(w.fog_max_amount);
    out += ", ";
    info_json_key(&out, "enveloped");
    info_strings_json(&out, scene.enveloped);
    out += ", \"color\": " + info_json_list(w.fog_color, 3);
    out += std::string(", \"backdrop_fog\": ") + (w.backdrop_fog ? "true" : "false") + "}";
    return out;
}

static std::string info_world_text(const InfoScene& scene) {
    const SceneWorld& w = scene.world;
    char line[512];
    if (w.gradient)
        snprintf(line, sizeof line,
                 "  backdrop: gradient, zenith %g %g %g, sky %g %g %g, ground %g %g %g, nadir %g %g %g, "
                 "sky squeeze %g, ground squeeze %g\n",
                 w.zenith_color[0], w.zenith_color[1], w.zenith_color[2], w.sky_color[0], w.sky_color[1],
                 w.sky_color[2], w.ground_color[0], w.ground_color[1], w.ground_color[2], w.nadir_color[0],
                 w.nadir_color[1], w.nadir_color[2], w.sky_squeeze, w.ground_squeeze);
    else
        snprintf(line, sizeof line, "  backdrop: solid %g %g %g\n", scene.backdrop[0], scene.backdrop[1],
                 scene.backdrop[2]);
    std::string out = line;
    if (w.fog_type == FOG_OFF) return out + "  fog: off\n";
    snprintf(line, sizeof line, "  fog: %s, distance %g to %g, amount %g to %g, colour %g %g %g%s",
             info_fog_kind(w.fog_type), w.fog_min_distance, w.fog_max_distance, w.fog_min_amount, w.fog_max_amount,
             w.fog_color[0], w.fog_color[1], w.fog_color[2], w.backdrop_fog ? ", fading to the backdrop" : "");
    out += line;
    for (size_t i = 0; i < scene.enveloped.size(); i++)
        out += (i == 0 ? ", enveloped (their values at 0 s): " : ", ") + scene.enveloped[i];
    return out + "\n";
}

static std::string info_scene_json(const InfoRequest& request, const InfoScene& scene) {
    std::string out = "{";
    info_json_key(&out, "file");
    info_json_string(&out, request.file);
    out += ", \"version\": " + std::to_string(scene.version);
    // first_frame and last_frame: the frames the player plays by default, its render range's.
    out += ", \"first_frame\": " + info_number(scene.render.first);
    out += ", \"last_frame\": " + info_number(scene.render.last);
    out += ", \"fps\": " + info_number(scene.fps) + ",\n \"render_range\": " + info_range_json(scene.render);
    out += ", \"preview_range\": " + info_range_json(scene.preview);
    out += info_world_json(scene);
    out += ", \"default_range\": \"render\",\n \"items\": [";
    for (size_t i = 0; i < scene.items.size(); i++) {
        const InfoItem& item = scene.items[i];
        out += i > 0 ? ",\n  {" : "\n  {";
        info_json_key(&out, "type");
        info_json_string(&out, item.type);
        out += ", ";
        info_json_key(&out, "name");
        info_json_string(&out, item.name);
        out += ", ";
        info_json_key(&out, "file");
        info_json_text(&out, item.file);
        out += ", \"layer\": " + (item.layer ? std::to_string(*item.layer) : "null") + ", ";
        info_json_key(&out, "found");
        info_json_text(&out, item.found);
        out += std::string(", \"loaded\": ") + (item.loaded ? (*item.loaded ? "true" : "false") : "null");
        out += ", \"parent\": " + std::to_string(item.parent);
        out += ", \"target\": " + std::to_string(item.target) + ", \"align_to_path\": ";
        out += item.aligned ? "{\"look_ahead\": " + info_number(item.look_ahead) +
                                  ", \"look_steps\": " + std::to_string(item.look_steps) + "}"
                            : std::string("null");
        out += ", \"keys\": " + info_json_list(item.keys.data(), item.keys.size()) + ", \"at\": [";
        for (size_t t = 0; t < item.at.size(); t++) {
            out += (t > 0 ? ", {\"time\": " : "{\"time\": ") + info_number(request.times[t]);
            out += ", \"channels\": " + info_json_list(item.at[t].data(), item.at[t].size()) + "}";
        }
        out += "]}";
    }
    out += "\n ],\n \"bones\": [";
    for (size_t b = 0; b < scene.bones.size(); b++) {
        const InfoBone& bone = scene.bones[b];
        out += b > 0 ? ",\n  {" : "\n  {";
        info_json_key(&out, "name");
        info_json_string(&out, bone.name);
        out += ", \"object\": " + std::to_string(bone.object);
        out += ", \"parent_bone\": " + (bone.parent_bone >= 0 ? std::to_string(bone.parent_bone) : "null");
        out += ", \"rest_position\": " + info_json_list(bone.rest_position, 3);
        out += ", \"rest_direction\": " + info_json_list(bone.rest_direction, 3);
        out += ", \"rest_length\": " + info_number(bone.rest_length) + ", ";
        info_json_key(&out, "weight_map");
        info_json_text(&out, bone.weight_map);
        out += ", \"falloff\": " + (bone.falloff ? std::to_string(*bone.falloff) : "null");
        out += ", \"strength\": " + info_number(bone.strength);
        out += std::string(", \"active\": ") + (bone.active ? "true}" : "false}");
    }
    return out + "\n ]}\n";
}

// "  render range: frames 0 to 1000, step 1 (...)": the step as the file gives it (the player
// plays a step below 1 as every frame).
static std::string info_range_text(const char* name, const SceneRange& range, const char* note) {
    char line[256];
    snprintf(line, sizeof line, "  %s range: frames %g to %g, step %g%s\n", name, range.first, range.last,
             range.step, note);
    return line;
}

static std::string info_scene_text(const InfoRequest& request, const InfoScene& scene) {
    char line[512];
    snprintf(line, sizeof line, "scene %s\n  version %d, %g frames per second, items: %zu\n", request.file,
             scene.version, scene.fps, scene.items.size());
    std::string out = line;
    out += info_range_text("render", scene.render, " (the player plays it by default)");
    out += info_range_text("preview", scene.preview, " (the player plays it with --range preview)");
    out += info_world_text(scene);
    for (size_t i = 0; i < scene.items.size(); i++) {
        const InfoItem& item = scene.items[i];
        snprintf(line, sizeof line, "  %zu %s \"%s\", parent %d\n", i, item.type.c_str(), item.name.c_str(),
                 item.parent);
        out += line;
        if (item.target >= 0) out += "      target " + std::to_string(item.target) + "\n";
        if (item.aligned) {
            snprintf(line, sizeof line, "      aligned to its path, looking %g s ahead (0: a frame), %d look steps\n",
                     static_cast<double>(item.look_ahead), item.look_steps);
            out += line;
        }
        if (item.file) {
            out += "      file " + *item.file + ", layer " + std::to_string(*item.layer) + ", ";
            out += (item.found ? "found at " + *item.found : std::string("not found")) +
                   (*item.loaded ? "" : ", not loaded: a null item stands in") + "\n";
        }
        out += "      keys";
        for (int32_t keys : item.keys) out += " " + std::to_string(keys);
        out += "\n";
        for (size_t t = 0; t < item.at.size(); t++) {
            snprintf(line, sizeof line, "      at %g:", request.times[t]);
            out += line;
            for (float value : item.at[t]) {
                snprintf(line, sizeof line, " %g", value);
                out += line;
            }
            out += "\n";
        }
    }
    for (size_t b = 0; b < scene.bones.size(); b++) {
        const InfoBone& bone = scene.bones[b];
        std::string parent = bone.parent_bone >= 0 ? "bone " + std::to_string(bone.parent_bone) : "its object";
        snprintf(line, sizeof line, "  bone %zu \"%s\" of item %d, parent %s, %s\n", b, bone.name.c_str(),
                 bone.object, parent.c_str(), bone.active ? "active" : "inactive");
        out += line;
        snprintf(line, sizeof line, "      rest at (%g, %g, %g), direction (%g, %g, %g), length %g\n",
                 bone.rest_position[0], bone.rest_position[1], bone.rest_position[2], bone.rest_direction[0],
                 bone.rest_direction[1], bone.rest_direction[2], bone.rest_length);
        out += line;
        std::string falloff = bone.falloff ? std::to_string(*bone.falloff) : std::string("not given");
        snprintf(line, sizeof line, "      weight map %s, falloff %s, strength %g\n",
                 bone.weight_map ? bone.weight_map->c_str() : "none", falloff.c_str(), bone.strength);
        out += line;
    }
    return out;
}

// Objects.

static const char* info_image_kind(int32_t kind) {
    static const char* const NAMES[] = {"TGA", "JPEG", "PNG", "BMP", "GIF", "PSD", "ILBM", "PBM"};
    return kind >= IMAGE_TGA && kind <= IMAGE_PBM ? NAMES[kind - IMAGE_TGA] : nullptr;
}

static InfoImage info_image(const TextureRecord* record) {
    InfoImage image;
    image.name = record->name[0] != '\0' ? record->name : record->path;
    image.found = info_where(record->path);
    if (texture_is_registered(record)) {
        const TextureRecord* decoded = record->alias != nullptr ? record->alias : record;
        const char* kind = info_image_kind(decoded->image_kind);
        if (kind != nullptr) image.kind = std::string(kind);
        image.width = decoded->width;
        image.height = decoded->height;
    }
    return image;
}

// What the LightWave look does not draw of a layer: a procedural or a gradient input it does not
// know, a displacement (it moves geometry). A reference object it draws (the layer placed in that
// item's space), or says at drawing when the scene has no item of that name.
static void info_layer_left_out(const TextureLayer* layer, std::vector<std::string>* left_out) {
    if (layer->kind == LAYER_PROCEDURAL && layer->procedural_kind == PROCEDURAL_UNKNOWN)
        left_out->push_back(std::string("procedural \"") + layer->procedural + "\"");
    if (layer->kind == LAYER_GRADIENT && layer->gradient_input == GRADIENT_UNKNOWN)
        left_out->push_back(std::string("gradient input \"") + layer->gradient_name + "\"");
    if (layer->blend == BLEND_DISPLACEMENT)
        left_out->push_back(std::string("displacement on ") + shading_channel_name(layer->channel));
}

static InfoTextureLayer info_texture_layer(const TextureLayer* layer) {
    InfoTextureLayer info;
    info.kind = shading_layer_kind_name(layer->kind);
    info.channel = shading_channel_name(layer->channel);
    info.projection = shading_projection_name(layer->projection);
    info.blend = shading_blend_name(layer->blend);
    if (layer->texture != nullptr)
        info.image =
            std::string(layer->texture->name[0] != '\0' ? layer->texture->name : layer->texture->path);
    if (layer->kind == LAYER_PROCEDURAL) info.procedural = std::string(layer->procedural);
    if (layer->kind == LAYER_GRADIENT) info.gradient = std::string(layer->gradient_name);
    info.opacity = layer->opacity;
    info.enabled = layer->enabled != 0;
    return info;
}

static InfoShading info_shading(const SurfaceRecord* surface) {
    const SurfaceShading* shading = &surface->shading;
    InfoShading info;
    info.surface = surface->name;
    for (int i = 0; i < 3; i++) info.color[i] = shading->color[i];
    const float values[9] = {shading->diffuse,      shading->luminosity, shading->specular,
                             shading->glossiness,   shading->reflection, shading->transparency,
                             shading->translucency, shading->bump,       shading->smoothing_angle};
    for (int i = 0; i < 9; i++) info.values[i] = values[i];
    info.double_sided = shading->double_sided != 0;
    info.vertex_color_map = info_text_or_null(shading->vertex_color_map);
    info.node_material = info_text_or_null(shading->node_material);
    info.skipped_nodes = info_text_or_null(shading->skipped_nodes);
    for (int32_t i = 0; shading->layers != nullptr && i < shading->layer_count; i++) {
        info.layers.push_back(info_texture_layer(&shading->layers[i]));
        info_layer_left_out(&shading->layers[i], &info.left_out);
    }
    // Shader plug-ins, "; "-separated.
    std::string shaders = shading->shaders;
    for (size_t at = 0; !shaders.empty() && at != std::string::npos;) {
        size_t end = shaders.find("; ", at);
        info.left_out.push_back("shader \"" + shaders.substr(at, end == std::string::npos ? end : end - at) +
                                "\"");
        at = end == std::string::npos ? end : end + 2;
    }
    return info;
}

// The images the surface is drawn with, then those it names that could not be used, each once.
static InfoSurface info_surface(const SurfaceRecord* surface) {
    InfoSurface info;
    info.name = surface->name;
    std::vector<const TextureRecord*> records = {surface->texture, surface->reflection_texture};
    for (int32_t i = 0; i < surface->left_out_count && i < SURFACE_LEFT_OUT_CAPACITY; i++)
        records.push_back(surface->left_out[i]);
    std::vector<const TextureRecord*> seen;
    for (const TextureRecord* record : records) {
        if (record == nullptr || std::find(seen.begin(), seen.end(), record) != seen.end()) continue;
        seen.push_back(record);
        info.images.push_back(info_image(record));
    }
    info.shading = info_shading(surface);
    return info;
}

// The triangles the LightWave look cuts the object's polygons into; -1 when its mesh cannot be
// built (no memory, said by the build).
static int info_look_triangles(const ObjectRecord* object) {
    LookMesh mesh = {};
    int triangles = look_mesh_build(object, &mesh) == 0 ? mesh.index_count / 3 : -1;
    look_mesh_release(&mesh);
    return triangles;
}

static InfoLayer info_layer_of(const ObjectRecord* object, int32_t number, int loaded) {
    InfoLayer layer;
    layer.number = number;
    layer.loaded = loaded;
    if (!loaded) return layer;
    for (int i = 0; i < 3; i++) layer.pivot[i] = object->layer_pivot[i];
    layer.parent = object->layer_parent;
    layer.points = object->point_count - object->subpatch_point_count;
    layer.polygons = object->polygon_count - object->subpatch_polygon_count;
    layer.triangles = object->triangle_count;
    layer.subpatch_level = object->subpatch_level;
    layer.drawn_points = object->point_count;
    layer.drawn_triangles = info_look_triangles(object);
    for (int32_t m = 0; m < object->weight_map_count; m++)
        layer.weight_maps.emplace_back(object->weight_maps[m].name, object->weight_maps[m].point_weight_count);
    return layer;
}

// Loads one layer; the surfaces (shared by every layer) are taken from the first that loads.
static void info_object_layer(const FileBuffer* file, int32_t number, InfoObject* info) {
    ObjectRecord* object = static_cast<ObjectRecord*>(block_alloc(sizeof(ObjectRecord)));
    if (object == nullptr) return;
    ObjectRequest request = layer_list_request(number, SUBPATCH_DEFAULT_LEVEL, INFO_FORGIVING);
    int loaded = object_load_layer(object, file->path, file, &request, 1.0f) == 0;
    info->layers.push_back(info_layer_of(object, number, loaded));
    bool first = loaded && std::none_of(info->layers.begin(), info->layers.end() - 1,
                                        [](const InfoLayer& layer) { return layer.loaded; });
    for (int32_t i = 0; first && object->surfaces != nullptr && i < object->surface_count; i++)
        info->surfaces.push_back(info_surface(&object->surfaces[i]));
    object_release(object);
    block_free(object);
}

static int info_object_read(const InfoRequest& request, const FileBuffer* file, InfoObject* info) {
    LayerList list;
    if (layer_list_read(&list, file) != 0) {
        fprintf(stderr, "tavrix-info: %s cannot be read as an object\n", request.file);
        return INFO_FAILED;
    }
    info->form = std::string(reinterpret_cast<const char*>(file->data) + 8, 4);
    // The layers are read as a scene reads several of one file: one load, which says once where
    // each image named by another machine's path was found.
    search_begin();
    for (int32_t i = 0; i < list.count; i++) info_object_layer(file, list.numbers[i], info);
    search_end();
    if (list.unlisted > 0)
        fprintf(stderr, "tavrix-info: %s has more than %d layers; %d LAYR chunks are not listed\n",
                request.file, LAYER_LIST_CAPACITY, list.unlisted);
    if (std::none_of(info->layers.begin(), info->layers.end(), [](const InfoLayer& l) { return l.loaded; })) {
        fprintf(stderr, "tavrix-info: %s: no layer of the object can be read\n", request.file);
        return INFO_FAILED;
    }
    return INFO_READ;
}

static void info_image_json(std::string* out, const InfoImage& image) {
    *out += "{";
    info_json_key(out, "name");
    info_json_string(out, image.name);
    *out += ", ";
    info_json_key(out, "found");
    info_json_text(out, image.found);
    *out += ", ";
    info_json_key(out, "kind");
    info_json_text(out, image.kind);
    *out += ", \"width\": " + (image.kind ? std::to_string(image.width) : "null");
    *out += ", \"height\": " + (image.kind ? std::to_string(image.height) : "null") + "}";
}

static void info_texture_layer_json(std::string* out, const InfoTextureLayer& layer) {
    const std::pair<const char*, InfoText> texts[] = {
        {"kind", layer.kind},   {"channel", layer.channel},       {"projection", layer.projection},
        {"image", layer.image}, {"procedural", layer.procedural}, {"gradient", layer.gradient},
        {"blend", layer.blend}};
    *out += "{";
    for (const auto& text : texts) {
        info_json_key(out, text.first);
        info_json_text(out, text.second);
        *out += ", ";
    }
    *out += "\"opacity\": " + info_number(layer.opacity);
    *out += std::string(", \"enabled\": ") + (layer.enabled ? "true}" : "false}");
}

static void info_strings_json(std::string* out, const std::vector<std::string>& texts) {
    *out += "[";
    for (size_t i = 0; i < texts.size(); i++) {
        if (i > 0) *out += ", ";
        info_json_string(out, texts[i]);
    }
    *out += "]";
}

static void info_shading_json(std::string* out, const InfoShading& shading) {
    *out += "{";
    info_json_key(out, "surface");
    info_json_string(out, shading.surface);
    *out += ", \"color\": " + info_json_list(shading.color, 3);
    for (int i = 0; i < 9; i++)
        *out += std::string(", \"") + INFO_SHADING_VALUES[i] + "\": " + info_number(shading.values[i]);
    *out += std::string(", \"double_sided\": ") + (shading.double_sided ? "true" : "false") + ", ";
    info_json_key(out, "vertex_color_map");
    info_json_text(out, shading.vertex_color_map);
    *out += ",\n   \"layers\": [";
    for (size_t i = 0; i < shading.layers.size(); i++) {
        *out += i > 0 ? ",\n    " : "\n    ";
        info_texture_layer_json(out, shading.layers[i]);
    }
    *out += "],\n   ";
    info_json_key(out, "node_material");
    info_json_text(out, shading.node_material);
    *out += ", ";
    info_json_key(out, "skipped_nodes");
    info_json_text(out, shading.skipped_nodes);
    *out += ", ";
    info_json_key(out, "look_leaves_out");
    info_strings_json(out, shading.left_out);
    *out += "}";
}

static std::string info_layer_parent_json(const InfoLayer& layer) {
    return layer.parent >= 0 ? std::to_string(layer_list_scene_number(layer.parent)) : "null";
}

static void info_layer_json(std::string* out, const InfoLayer& layer) {
    *out += "{\"layer\": " + std::to_string(layer_list_scene_number(layer.number));
    *out += ", \"number\": " + std::to_string(layer.number);
    *out +=
        ", \"pivot\": " + info_json_list(layer.pivot, 3) + ", \"parent\": " + std::to_string(layer.parent);
    *out += ", \"parent_layer\": " + info_layer_parent_json(layer);
    *out +=
        ", \"points\": " + std::to_string(layer.points) + ", \"polygons\": " + std::to_string(layer.polygons);
    *out += ", \"triangles\": " + std::to_string(layer.triangles);
    *out += ", \"subpatch_level\": " + std::to_string(layer.subpatch_level);
    *out += ", \"drawn_points\": " + std::to_string(layer.drawn_points);
    *out += ", \"drawn_triangles\": " + std::to_string(layer.drawn_triangles);
    *out += ", \"weight_maps\": [";
    for (size_t m = 0; m < layer.weight_maps.size(); m++) {
        *out += m > 0 ? ", {" : "{";
        info_json_key(out, "name");
        info_json_string(out, layer.weight_maps[m].first.c_str());
        *out += ", \"points\": " + std::to_string(layer.weight_maps[m].second) + "}";
    }
    *out += "]";
    *out += std::string(", \"loaded\": ") + (layer.loaded ? "true}" : "false}");
}

static std::string info_object_json(const InfoRequest& request, const InfoObject& object) {
    std::string out = "{";
    info_json_key(&out, "file");
    info_json_string(&out, request.file);
    out += ", ";
    info_json_key(&out, "form");
    info_json_string(&out, object.form);
    out += ",\n \"layers\": [";
    for (size_t i = 0; i < object.layers.size(); i++) {
        out += i > 0 ? ",\n  " : "\n  ";
        info_layer_json(&out, object.layers[i]);
    }
    out += "\n ],\n \"surfaces\": [";
    for (size_t i = 0; i < object.surfaces.size(); i++) {
        out += i > 0 ? ",\n  {" : "\n  {";
        info_json_key(&out, "name");
        info_json_string(&out, object.surfaces[i].name);
        out += ", \"images\": [";
        for (size_t m = 0; m < object.surfaces[i].images.size(); m++) {
            if (m > 0) out += ", ";
            info_image_json(&out, object.surfaces[i].images[m]);
        }
        out += "]}";
    }
    // Beside the surfaces, in their order: each as LightWave shades it.
    out += "\n ],\n \"shading\": [";
    for (size_t i = 0; i < object.surfaces.size(); i++) {
        out += i > 0 ? ",\n  " : "\n  ";
        info_shading_json(&out, object.surfaces[i].shading);
    }
    return out + "\n ]}\n";
}

static std::string info_image_text(const InfoImage& image) {
    std::string out = "    image " + image.name + ": ";
    if (!image.found) return out + "not found\n";
    out += "found at " + *image.found;
    if (!image.kind) return out + ", not readable\n";
    return out + " (" + *image.kind + " " + std::to_string(image.width) + " x " +
           std::to_string(image.height) + ")\n";
}

static std::string info_shading_text(const InfoShading& shading) {
    char line[512];
    snprintf(line, sizeof line, "    shading: colour (%g, %g, %g)", shading.color[0], shading.color[1],
             shading.color[2]);
    std::string out = line;
    for (int i = 0; i < 9; i++) {
        snprintf(line, sizeof line, ", %s %g", INFO_SHADING_VALUES[i], shading.values[i]);
        out += line;
    }
    out += shading.double_sided ? ", double-sided" : "";
    if (shading.vertex_color_map) out += ", vertex colours " + *shading.vertex_color_map;
    out += "\n";
    for (size_t i = 0; i < shading.layers.size(); i++) {
        const InfoTextureLayer& layer = shading.layers[i];
        std::string what = layer.image ? *layer.image
                                       : (layer.procedural ? *layer.procedural
                                                           : (layer.gradient ? *layer.gradient : "no image"));
        snprintf(line, sizeof line, "    layer %zu: %s on %s, %s, %s, opacity %g, %s%s\n", i + 1,
                 layer.kind.c_str(), layer.channel.c_str(), layer.projection.c_str(), what.c_str(),
                 layer.opacity, layer.blend.c_str(), layer.enabled ? "" : ", disabled");
        out += line;
    }
    if (shading.node_material) out += "    node material " + *shading.node_material + "\n";
    if (shading.skipped_nodes) out += "    nodes left out: " + *shading.skipped_nodes + "\n";
    for (const std::string& what : shading.left_out)
        out += "    the LightWave look leaves out " + what + "\n";
    return out;
}

// "layer 2 (LAYR 1)": as a scene's LoadObjectLayer names it, the file's number beside.
static std::string info_layer_name(int32_t number) {
    return "layer " + std::to_string(layer_list_scene_number(number)) + " (LAYR " + std::to_string(number) +
           ")";
}

static std::string info_layer_text(const InfoLayer& layer) {
    std::string out = "  " + info_layer_name(layer.number) + ": ";
    if (!layer.loaded) return out + "cannot be read\n";
    char line[512];
    snprintf(line, sizeof line, "pivot (%g, %g, %g), parent %s\n", layer.pivot[0], layer.pivot[1],
             layer.pivot[2], layer.parent >= 0 ? info_layer_name(layer.parent).c_str() : "none");
    out += line;
    snprintf(line, sizeof line, "    in the file: %d points, %d polygons\n", layer.points, layer.polygons);
    out += line;
    std::string subpatches =
        layer.subpatch_level > 0 ? ", SubPatch level " + std::to_string(layer.subpatch_level) : "";
    snprintf(line, sizeof line,
             "    drawn: %d points%s, %d triangles by the LightWave look's ear clipping, %d by the classic "
             "look's fans\n",
             layer.drawn_points, subpatches.c_str(), layer.drawn_triangles, layer.triangles);
    out += line;
    if (layer.weight_maps.empty()) return out;
    out += "    weight maps:";
    for (size_t m = 0; m < layer.weight_maps.size(); m++) {
        int points = layer.weight_maps[m].second;
        out += (m > 0 ? ", " : " ") + layer.weight_maps[m].first + " (" + std::to_string(points) +
               (points == 1 ? " point)" : " points)");
    }
    return out + "\n";
}

static std::string info_object_text(const InfoRequest& request, const InfoObject& object) {
    char line[512];
    snprintf(line, sizeof line, "object %s\n  form %s, layers: %zu\n", request.file, object.form.c_str(),
             object.layers.size());
    std::string out = line;
    for (const InfoLayer& layer : object.layers) out += info_layer_text(layer);
    out += "  surfaces: " + std::to_string(object.surfaces.size()) + "\n";
    for (const InfoSurface& surface : object.surfaces) {
        out += "  surface \"" + surface.name + "\"\n";
        for (const InfoImage& image : surface.images) out += info_image_text(image);
        out += info_shading_text(surface.shading);
    }
    return out;
}

// Pictures.

// SHA-256 of the pixels as R, G, B, A bytes from the top row down; the registry keeps the bottom
// row first.
static std::string info_rgba_sha256(const TextureRecord* record) {
    sha256_ctx context;
    sha256_init(&context);
    size_t row = static_cast<size_t>(record->width) * 4;
    for (int32_t y = record->height - 1; y >= 0; y--)
        sha256_update(&context, row, record->pixels + row * static_cast<size_t>(y));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    std::string hex;
    char pair[3];
    for (uint8_t byte : digest) {
        snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

// The registry loads and decodes the picture as it does for an object's clip, kind and all.
static int info_picture_read(const InfoRequest& request, InfoPicture* info) {
    TextureRecord* record = static_cast<TextureRecord*>(block_alloc(sizeof(TextureRecord)));
    if (record == nullptr || !text_copy(record->path, sizeof record->path, request.file)) {
        fprintf(stderr, "tavrix-info: %s: the path is longer than %d characters\n", request.file, TEXT_MAX);
        return INFO_FAILED;
    }
    int status = texture_register(record);
    const char* kind = info_image_kind(record->image_kind);
    if (status != 0 || kind == nullptr || record->pixels == nullptr) {
        if (record->image_kind == IMAGE_UNKNOWN) {
            fprintf(stderr, "tavrix-info: %s is not a scene, an object or a picture the player reads\n",
                    request.file);
        } else {
            fprintf(stderr, "tavrix-info: %s cannot be read as a picture\n", request.file);
        }
        return INFO_FAILED;
    }
    info->kind = kind;
    info->width = record->width;
    info->height = record->height;
    info->sha256 = info_rgba_sha256(record);
    return INFO_READ;
}

static std::string info_picture_json(const InfoRequest& request, const InfoPicture& picture) {
    std::string out = "{";
    info_json_key(&out, "file");
    info_json_string(&out, request.file);
    out += ", ";
    info_json_key(&out, "kind");
    info_json_string(&out, picture.kind);
    out +=
        ", \"width\": " + std::to_string(picture.width) + ", \"height\": " + std::to_string(picture.height);
    out += ", \"rgba_sha256\": \"" + picture.sha256 + "\"}\n";
    return out;
}

static std::string info_picture_text(const InfoRequest& request, const InfoPicture& picture) {
    return "picture " + std::string(request.file) + "\n  " + picture.kind + ", " +
           std::to_string(picture.width) + " x " + std::to_string(picture.height) + "\n  RGBA SHA-256 " +
           picture.sha256 + "\n";
}

// The file as a whole: what kind it is and which reader reports it.

static bool info_is_scene(const FileBuffer* file) {
    return file->size >= 4 && memcmp(file->data, "LWSC", 4) == 0;
}

static bool info_is_object(const FileBuffer* file) {
    if (file->size < 12 || memcmp(file->data, "FORM", 4) != 0) return false;
    const char* form = reinterpret_cast<const char*>(file->data) + 8;
    return memcmp(form, "LWO2", 4) == 0 || memcmp(form, "LWO3", 4) == 0 || memcmp(form, "LWOB", 4) == 0 ||
           memcmp(form, "LXOB", 4) == 0;
}

static int info_report(const InfoRequest& request, const FileBuffer* file, std::string* out) {
    if (info_is_scene(file)) {
        InfoScene scene;
        int status = info_scene_read(request, file, &scene);
        if (status == INFO_READ)
            *out = request.json ? info_scene_json(request, scene) : info_scene_text(request, scene);
        return status;
    }
    if (info_is_object(file)) {
        InfoObject object;
        int status = info_object_read(request, file, &object);
        if (status == INFO_READ)
            *out = request.json ? info_object_json(request, object) : info_object_text(request, object);
        return status;
    }
    InfoPicture picture;
    int status = info_picture_read(request, &picture);
    if (status == INFO_READ)
        *out = request.json ? info_picture_json(request, picture) : info_picture_text(request, picture);
    return status;
}

// The file must be there and readable as the user named it; the player's loader then reads it.
static int info_run(const InfoRequest& request) {
    FILE* probe = fopen(request.file, "rb");
    if (probe == nullptr || fs::is_directory(request.file)) {
        fprintf(stderr, "tavrix-info: cannot read %s: %s\n", request.file,
                probe != nullptr ? "it is a folder" : strerror(errno));
        if (probe != nullptr) fclose(probe);
        return INFO_FAILED;
    }
    fclose(probe);
    info_set_root(request);
    // The report reads the same from run to run: no load times among its warnings.
    log_set_timings(0);
    texture_init();
    FileBuffer file = {};
    char path[TEXT_SIZE];
    std::string out;
    int status = INFO_FAILED;
    if (!text_copy(path, sizeof path, request.file)) {
        fprintf(stderr, "tavrix-info: %s: the path is longer than %d characters\n", request.file, TEXT_MAX);
    } else if (file_load(&file, path) != 0) {
        fprintf(stderr, "tavrix-info: cannot read %s\n", request.file);
    } else {
        status = info_report(request, &file, &out);
    }
    file_release(&file);
    texture_delete_all();
    block_free_all();
    fputs(out.c_str(), stdout);
    return status;
}

// A finite number of seconds, or nothing.
static bool info_seconds(const char* text, float* seconds) {
    char* end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(static_cast<float>(value))) return false;
    *seconds = static_cast<float>(value);
    return true;
}

// What info_parse made of the command line.
enum InfoParsed : int {
    INFO_PARSED = 0, // a request to run
    INFO_WRONG = 1,  // wrong: the usage says what is right
    INFO_SAID = 2,   // wrong, and said already
};

static bool info_is_option(const char* argument) {
    for (const char* option : {"--json", "--at", "--content"}) {
        if (strcmp(argument, option) == 0) return true;
    }
    return false;
}

static int info_parse(int argc, char** argv, InfoRequest* request) {
    for (int i = 1; i < argc; i++) {
        bool has_value = i + 1 < argc;
        if (strcmp(argv[i], "--json") == 0) {
            request->json = 1;
        } else if (strcmp(argv[i], "--at") == 0 && has_value) {
            float seconds = 0.0f;
            if (!info_seconds(argv[++i], &seconds)) {
                fprintf(stderr, "tavrix-info: --at takes a number of seconds, not '%s'\n", argv[i]);
                return INFO_WRONG;
            }
            request->times.push_back(seconds);
        } else if (strcmp(argv[i], "--content") == 0 && has_value) {
            request->content = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0' && !info_is_option(argv[i])) {
            misuse_say("tavrix-info", "unknown option '%s'", argv[i]);
            return INFO_SAID;
        } else if (argv[i][0] == '-' || request->file != nullptr) {
            return INFO_WRONG;
        } else {
            request->file = argv[i];
        }
    }
    return request->file != nullptr ? INFO_PARSED : INFO_WRONG;
}

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            printf("%s\n%s", USAGE, HELP);
            return INFO_READ;
        }
        if (strcmp(argv[i], "--version") == 0 || strcmp(argv[i], "-v") == 0) {
            fputs(TAVRIX_VERSION_LINE, stdout);
            return INFO_READ;
        }
    }
    InfoRequest request;
    int parsed = info_parse(argc, argv, &request);
    if (parsed != INFO_PARSED) {
        if (parsed == INFO_WRONG) fputs(USAGE, stderr);
        return INFO_USAGE;
    }
    return info_run(request);
}
