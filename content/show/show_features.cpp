/*
 * Holds a hand-written table of which scene slots show which player feature, and works out the
 * same kind of feature set from a scene that is already loaded. The detection side starts at
 * show_scene_features, which walks the scene's items and hands envelopes, surfaces, pictures and
 * lights to small helpers; each returns a bit set and the results are joined with OR, so the order
 * of the checks does not matter. The reporting side turns the table and the static scene list into
 * names and Markdown without loading a scene. Both sides meet in the ShowFeature numbering, which
 * serves as bit number in a set and as row index in the table.
 */
#include "content/show/show_features.h"

#include "content/show/show.h"
#include "core/text.h"
#include "storage/file.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Packs slot numbers into the row's mask, bit n for slot n: in({0, 3, 6, 7}) gives 1 + 8 + 64 +
// 128 = 201. A repeated slot changes nothing, because the bits are joined with OR.
constexpr uint32_t in(std::initializer_list<int> slots) {
    uint32_t mask = 0;
    for (int slot : slots) mask |= 1u << slot;
    return mask;
}

// Row f must describe feature f, since show_feature_names indexes the table by feature number and
// never looks at the row's own feature field. A new feature therefore needs its enum entry and its
// row at the same position; a row left out at the end would still compile, zero-filled, with null
// names. Rows of one group must stay adjacent, because show_markdown prints the group name only
// where it changes.
const ShowFeatureRow TABLE[SHOW_FEATURE_COUNT] = {
    {FEATURE_SPAN_TCB, "span shapes", "TCB", in({0, 1, 2, 3, 4, 5, 6, 7})},
    {FEATURE_SPAN_HERMITE, "span shapes", "Hermite", in({5})},
    {FEATURE_SPAN_BEZIER, "span shapes", "1D Bezier", in({5})},
    {FEATURE_SPAN_LINEAR, "span shapes", "linear", in({0, 3, 6, 7})},
    {FEATURE_SPAN_STEPPED, "span shapes", "stepped", in({2, 4})},
    {FEATURE_SPAN_BEZ2, "span shapes", "BEZ2", in({6})},
    {FEATURE_BEHAVIOR_RESET, "behaviours", "reset", in({7})},
    {FEATURE_BEHAVIOR_CONSTANT, "behaviours", "constant", in({2, 5, 6, 7})},
    {FEATURE_BEHAVIOR_REPEAT, "behaviours", "repeat", in({3, 7})},
    {FEATURE_BEHAVIOR_OSCILLATE, "behaviours", "oscillate", in({0, 2, 5})},
    {FEATURE_BEHAVIOR_OFFSET_REPEAT, "behaviours", "offset repeat", in({4})},
    {FEATURE_BEHAVIOR_LINEAR, "behaviours", "linear", in({7})},
    {FEATURE_LIGHT_POINT, "lights", "point", in({1, 2, 3, 4, 5, 6, 7})},
    {FEATURE_LIGHT_SPOT, "lights", "spot", in({3})},
    {FEATURE_LIGHT_DISTANT, "lights", "distant", in({0, 6})},
    {FEATURE_LIGHT_INTENSITY_ENVELOPE, "lights", "intensity envelope", in({2, 6})},
    {FEATURE_AMBIENT, "lights", "ambient", in({0, 1, 2, 3, 4, 5, 6, 7})},
    {FEATURE_HIERARCHY, "items", "three-level hierarchy", in({2})},
    {FEATURE_PIVOT, "items", "pivot", in({0, 2})},
    {FEATURE_NULL_OBJECT, "items", "null object", in({2, 3, 7})},
    {FEATURE_CAMERA_PARENT, "items", "camera with a parent", in({2})},
    {FEATURE_MORPH_TARGET, "shape and visibility", "morph target (MorphAmount envelope)", in({5})},
    {FEATURE_ENDOMORPHS, "shape and visibility", "endomorphs (MorfForm)", in({5})},
    {FEATURE_DISSOLVE_CONSTANT, "shape and visibility", "dissolve, constant", in({3, 6})},
    {FEATURE_DISSOLVE_ENVELOPE, "shape and visibility", "dissolve, envelope", in({0, 2, 7})},
    {FEATURE_ZOOM_ENVELOPE, "shape and visibility", "zoom envelope", in({7})},
    {FEATURE_PLANAR_X, "mapping", "planar x", in({2, 3, 4, 6, 7})},
    {FEATURE_PLANAR_Y, "mapping", "planar y", in({2, 4, 5, 6, 7})},
    {FEATURE_PLANAR_Z, "mapping", "planar z", in({0, 1, 2, 3, 4, 5, 6, 7})},
    {FEATURE_UV_VMAD, "mapping", "UV map with per-polygon UVs (VMAD)", in({5})},
    {FEATURE_SPHERE_REFLECTION, "mapping", "sphere-mapped reflection", in({1, 2, 3, 5, 6, 7})},
    {FEATURE_SECOND_IMAGE_REFLECTION, "mapping", "second-image reflection", in({6})},
    {FEATURE_SCROLL_UP, "scrolling textures", "up (scup)", in({6})},
    {FEATURE_SCROLL_DOWN, "scrolling textures", "down (scdn)", in({0, 2})},
    {FEATURE_SCROLL_LEFT, "scrolling textures", "left (sclt)", in({4})},
    {FEATURE_SCROLL_RIGHT, "scrolling textures", "right (scrt)", in({4})},
    {FEATURE_ADDITIVE, "surfaces", "additive transparency", in({1, 2, 3, 4, 5, 6, 7})},
    {FEATURE_DOUBLE_SIDED, "surfaces", "double-sided", in({2, 3, 7})},
    {FEATURE_SMOOTH, "surfaces", "smooth", in({1, 2, 3, 4, 5, 6, 7})},
    {FEATURE_FLAT, "surfaces", "flat", in({0, 1, 2, 3, 4, 5, 6, 7})},
    {FEATURE_TGA_8_MAPPED_RAW, "pictures", "TGA 8-bit colour-mapped", in({0})},
    {FEATURE_TGA_8_MAPPED_RLE, "pictures", "TGA 8-bit colour-mapped, run-length", in({0})},
    {FEATURE_TGA_16_RAW, "pictures", "TGA 16-bit", in({2, 4, 6, 7})},
    {FEATURE_TGA_16_RLE, "pictures", "TGA 16-bit, run-length", in({4})},
    {FEATURE_TGA_24_RAW, "pictures", "TGA 24-bit", in({1, 2, 3, 4, 5, 6, 7})},
    {FEATURE_TGA_24_RLE, "pictures", "TGA 24-bit, run-length", in({2, 3, 6, 7})},
    {FEATURE_TGA_32_RAW, "pictures", "TGA 32-bit", in({6})},
    {FEATURE_TGA_32_RLE, "pictures", "TGA 32-bit, run-length", in({6})},
    {FEATURE_JPEG, "pictures", "JPEG", in({1, 2, 3, 4, 5, 6, 7})},
};

// The one is widened to 64 bits before the shift, as features from FEATURE_SCROLL_UP (32) onwards
// would not fit a 32-bit shift.
ShowFeatureSet bit(ShowFeature feature) {
    return ShowFeatureSet{1} << feature;
}

// Spans by the key that ends them, behaviours where the time reaches past the keys.
ShowFeatureSet envelope_features(const Envelope* e, float seconds) {
    // With fewer than two keys there is no span between keys, so such an envelope adds neither a
    // shape nor a behaviour.
    if (e == nullptr || e->key_count < 2 || e->keys == nullptr) return 0;
    // Indexed directly by a key's shape number, so the order here has to follow that numbering;
    // numbers outside 0 to 5 are skipped below.
    const ShowFeature SHAPES[6] = {FEATURE_SPAN_TCB,    FEATURE_SPAN_HERMITE, FEATURE_SPAN_BEZIER,
                                   FEATURE_SPAN_LINEAR, FEATURE_SPAN_STEPPED, FEATURE_SPAN_BEZ2};
    // Indexed by the envelope's pre and post behaviour numbers in the same way.
    const ShowFeature BEHAVIORS[6] = {FEATURE_BEHAVIOR_RESET,         FEATURE_BEHAVIOR_CONSTANT,
                                      FEATURE_BEHAVIOR_REPEAT,        FEATURE_BEHAVIOR_OSCILLATE,
                                      FEATURE_BEHAVIOR_OFFSET_REPEAT, FEATURE_BEHAVIOR_LINEAR};
    ShowFeatureSet set = 0;
    const EnvelopeKey* last = e->keys;
    // The walk starts at the second key because the first one ends no span. Keys with shapes 3, 0
    // and 4 thus give TCB and stepped, but not linear. It also leaves last on the final key for
    // the test of the post behaviour.
    for (const EnvelopeKey* k = e->keys->next; k != nullptr; k = k->next) {
        if (k->shape >= 0 && k->shape < 6) set |= bit(SHAPES[k->shape]);
        last = k;
    }
    // Scene time starts at 0, so the pre behaviour is seen only if the first key lies later than
    // that. With keys from 0 to 6 s in a 12 s scene, only the post behaviour counts; with the last
    // key at exactly 12 s, neither does.
    if (e->keys->time > 0.0f && e->pre_behavior >= 0 && e->pre_behavior < 6)
        set |= bit(BEHAVIORS[e->pre_behavior]);
    if (last->time < seconds && e->post_behavior >= 0 && e->post_behavior < 6) {
        set |= bit(BEHAVIORS[e->post_behavior]);
    }
    return set;
}

// Tests only for the presence of two keys, not for differing values: two equal keys still count as
// animated.
bool animated(const Envelope* e) {
    return e != nullptr && e->key_count >= 2;
}

// Collects what does not depend on the item's kind: envelopes, pivot, dissolve and parents. Both
// scene and item must be non-null; the optional envelope pointers may be null, as
// envelope_features accepts that.
ShowFeatureSet item_features(const Scene* scene, const SceneItem* item, float seconds) {
    ShowFeatureSet set = 0;
    for (int32_t c = 0; c < item->channel_count && item->channels != nullptr; c++) {
        set |= envelope_features(&item->channels[c], seconds);
    }
    set |= envelope_features(item->morph_amount_envelope, seconds);
    set |= envelope_features(item->dissolve_envelope, seconds);
    // Bounded by the capacity as well as the count, so that a larger count cannot read past the
    // morf_forms array.
    for (int32_t f = 0; f < item->morf_form_count && f < SCENE_MORF_FORM_CAPACITY; f++) {
        set |= envelope_features(item->morf_forms[f].envelope, seconds);
    }
    if (item->pivot[0] != 0.0f || item->pivot[1] != 0.0f || item->pivot[2] != 0.0f) set |= bit(FEATURE_PIVOT);
    // An envelope takes precedence over the constant value, even if it has a single key. A
    // constant dissolve of 0 also counts as constant here, while object_features still treats such
    // an object as additive.
    if (item->has_dissolve) {
        set |=
            bit(item->dissolve_envelope != nullptr ? FEATURE_DISSOLVE_ENVELOPE : FEATURE_DISSOLVE_CONSTANT);
    }
    // Three levels means this object, its parent and its grandparent are all objects. A null
    // object or a non-object as parent or grandparent breaks the chain, though the item at the
    // bottom may itself be a null object.
    const SceneItem* parent = scene_item_parent(scene, item);
    if (item->object != nullptr && parent != nullptr && parent->object != nullptr &&
        !parent->object->is_null_object) {
        const SceneItem* grandparent = scene_item_parent(scene, parent);
        if (grandparent != nullptr && grandparent->object != nullptr &&
            !grandparent->object->is_null_object) {
            set |= bit(FEATURE_HIERARCHY);
        }
    }
    if (item->camera != nullptr && parent != nullptr) set |= bit(FEATURE_CAMERA_PARENT);
    return set;
}

// The TGA variant of a picture, from its header: depth 8 is colour-mapped and read run-length
// unless its type is 1; the other depths are run-length with type 10.
ShowFeatureSet picture_features(const TextureRecord* record) {
    if (record == nullptr) return 0;
    // An alias stands for another record, whose kind and path are used from here on. One step is
    // followed, not a chain.
    if (record->alias != nullptr) record = record->alias;
    if (record->image_kind == IMAGE_JPEG) return bit(FEATURE_JPEG);
    if (record->image_kind != IMAGE_TGA) return 0;
    FileBuffer file = {};
    char path[TEXT_SIZE];
    text_copy(path, sizeof path, record->path);
    // A TGA header is 18 bytes long, so a shorter file has no complete header to read. A picture
    // that fails to load adds no feature, and the buffer is released on this path too.
    if (file_load(&file, path) != 0 || file.size < 18) {
        file_release(&file);
        return 0;
    }
    // Byte 2 of a TGA header is the image type and byte 16 the bits per pixel. Both are copied out
    // before the release, after which the file data must not be touched.
    int type = file.data[2];
    int depth = file.data[16];
    file_release(&file);
    switch (depth) {
    case 8:
        return bit(type == 1 ? FEATURE_TGA_8_MAPPED_RAW : FEATURE_TGA_8_MAPPED_RLE);
    case 16:
        return bit(type == 10 ? FEATURE_TGA_16_RLE : FEATURE_TGA_16_RAW);
    case 24:
        return bit(type == 10 ? FEATURE_TGA_24_RLE : FEATURE_TGA_24_RAW);
    case 32:
        return bit(type == 10 ? FEATURE_TGA_32_RLE : FEATURE_TGA_32_RAW);
    default:
        return 0;
    }
}

ShowFeatureSet scroll_features(const TextureRecord* record) {
    // The first entry only fills index 0 so that the scroll value can be used as index directly;
    // the range check below keeps it from being reached. The other four must stay in the order of
    // the scroll values.
    const ShowFeature KINDS[5] = {SHOW_FEATURE_COUNT, FEATURE_SCROLL_UP, FEATURE_SCROLL_DOWN,
                                  FEATURE_SCROLL_LEFT, FEATURE_SCROLL_RIGHT};
    if (record == nullptr || record->scroll <= SCROLL_NONE || record->scroll > SCROLL_RIGHT) return 0;
    return bit(KINDS[record->scroll]);
}

// additive: whether the object is drawn with its own opacity of 1 (no constant dissolve above
// zero), which keeps transparent surfaces additive.
ShowFeatureSet surface_features(const SurfaceRecord* s, bool additive) {
    if (s->triangle_count <= 0) return 0;
    ShowFeatureSet set = bit(s->smooth ? FEATURE_SMOOTH : FEATURE_FLAT);
    if (s->double_sided) set |= bit(FEATURE_DOUBLE_SIDED);
    if (s->transparent && additive) set |= bit(FEATURE_ADDITIVE);
    // Both pictures are counted before the early returns below, so a reflection picture counts
    // even on a surface without a texture of its own.
    set |= picture_features(s->texture) | picture_features(s->reflection_texture);
    // Projection, reflection and scrolling are counted only for a surface that has a texture.
    if (s->texture == nullptr) return set;
    // Reflective with no second picture means the texture itself is the sphere-mapped reflection.
    // Returning here leaves out the surface's projection axis, UV map and scrolling.
    if (s->reflective && s->reflection_texture == nullptr) return set | bit(FEATURE_SPHERE_REFLECTION);
    // A reflective surface that gets this far has a reflection texture. Its first texture is still
    // mapped in the ordinary way, so the planar axis and scrolling are added below as well.
    if (s->reflective && s->projection != PROJECTION_UV) set |= bit(FEATURE_SECOND_IMAGE_REFLECTION);
    if (s->projection == PROJECTION_PLANAR && s->axis >= 0 && s->axis <= 2) {
        const ShowFeature AXES[3] = {FEATURE_PLANAR_X, FEATURE_PLANAR_Y, FEATURE_PLANAR_Z};
        set |= bit(AXES[s->axis]);
    }
    // A UV map alone is not enough: it must hold at least one per-polygon UV entry.
    if (s->projection == PROJECTION_UV && s->uv_map != nullptr && s->uv_map->polygon_uv_count > 0) {
        set |= bit(FEATURE_UV_VMAD);
    }
    return set | scroll_features(s->texture);
}

// Shared by the surface features and the triangle count, so that both leave out the same objects.
// Null is accepted and counts as not drawn.
bool drawn(const ObjectRecord* o) {
    return o != nullptr && !o->is_null_object && !o->is_morph_target;
}

// The item must have an object; show_scene_features checks that before the call. Null object and
// morph features are recorded before the test for drawn, surface features only after it.
ShowFeatureSet object_features(const Scene* scene, const SceneItem* item) {
    ShowFeatureSet set = 0;
    ObjectRecord* o = item->object;
    if (o->is_null_object) set |= bit(FEATURE_NULL_OBJECT);
    ObjectRecord* target = scene_morph_target(scene, item);
    // The target counts only if it has as many points as the object and the morph amount has at
    // least two keys; a constant amount is not enough.
    if (target != nullptr && animated(item->morph_amount_envelope) && target->point_count == o->point_count) {
        set |= bit(FEATURE_MORPH_TARGET);
    }
    for (int32_t f = 0; f < item->morf_form_count && f < SCENE_MORF_FORM_CAPACITY; f++) {
        // The form name is what follows the first dot: "Face.Smile" is compared as "Smile", and a
        // name without a dot is compared whole. The feature counts only when the object really has
        // a morph of that name and the form's envelope is animated.
        const char* dot = strchr(item->morf_forms[f].name, '.');
        const char* form = dot != nullptr ? dot + 1 : item->morf_forms[f].name;
        for (int32_t m = 0; m < o->morph_count; m++) {
            if (strcmp(o->morphs[m].name, form) == 0 && animated(item->morf_forms[f].envelope))
                set |= bit(FEATURE_ENDOMORPHS);
        }
    }
    if (!drawn(o)) return set;
    // A constant dissolve of 0.5 turns additive off, one of 0 leaves it on. An envelope also
    // leaves it on, whatever its values.
    bool additive = !item->has_dissolve || item->dissolve_envelope != nullptr || item->dissolve == 0.0f;
    for (int32_t i = 0; i < o->surface_count && o->surfaces != nullptr; i++) {
        set |= surface_features(&o->surfaces[i], additive);
    }
    return set;
}

ShowFeatureSet light_features(const SceneLight* light) {
    // Indexed by the light type, with index 0 as an unused filler that the range check keeps out
    // of reach.
    const ShowFeature TYPES[4] = {SHOW_FEATURE_COUNT, FEATURE_LIGHT_POINT, FEATURE_LIGHT_SPOT,
                                  FEATURE_LIGHT_DISTANT};
    ShowFeatureSet set = animated(light->intensity_envelope) ? bit(FEATURE_LIGHT_INTENSITY_ENVELOPE) : 0;
    if (light->type >= LIGHT_POINT && light->type <= LIGHT_DISTANT) set |= bit(TYPES[light->type]);
    return set;
}

// Lists the slots in ascending order, so a mask of 21 (1 + 4 + 16) gives "0, 2, 4". Bits at
// SHOW_SLOTS or above are ignored, and an empty mask gives an empty string.
std::string slot_list(uint32_t slots) {
    std::string text;
    for (int slot = 0; slot < SHOW_SLOTS; slot++) {
        if ((slots & (1u << slot)) == 0) continue;
        if (!text.empty()) text += ", ";
        text += std::to_string(slot);
    }
    return text;
}

} // namespace

const ShowFeatureRow* show_feature_table(void) {
    return TABLE;
}

ShowFeatureSet show_scene_features(const Scene* scene, float seconds) {
    if (scene == nullptr) return 0;
    // The zoom envelope belongs to the scene rather than to an item, so its spans and behaviours
    // are gathered here, apart from the item loop.
    ShowFeatureSet set = envelope_features(scene->zoom_envelope, seconds);
    if (animated(scene->zoom_envelope)) set |= bit(FEATURE_ZOOM_ENVELOPE);
    // Ambient light needs a positive intensity and at least one positive colour component; if
    // either is missing, it adds no light.
    if (scene->ambient_intensity > 0.0f &&
        (scene->ambient_color[0] > 0.0f || scene->ambient_color[1] > 0.0f ||
         scene->ambient_color[2] > 0.0f)) {
        set |= bit(FEATURE_AMBIENT);
    }
    for (int32_t i = 0; i < scene->item_count; i++) {
        const SceneItem* item = scene->item_table[i];
        set |= item_features(scene, item, seconds);
        if (item->object != nullptr) set |= object_features(scene, item);
        if (item->light != nullptr) {
            // The intensity envelope is passed on separately because light_features reports only
            // that it is animated, and item_features does not look at light envelopes.
            set |= light_features(item->light) | envelope_features(item->light->intensity_envelope, seconds);
        }
    }
    return set;
}

int show_scene_drawn_triangles(const Scene* scene) {
    int count = 0;
    // The null test sits in the loop condition, so a null scene gives 0.
    for (int32_t i = 0; scene != nullptr && i < scene->object_count; i++) {
        if (drawn(scene->object_table[i])) count += scene->object_table[i]->triangle_count;
    }
    return count;
}

std::string show_feature_names(ShowFeatureSet set) {
    std::string text;
    for (int f = 0; f < SHOW_FEATURE_COUNT; f++) {
        if ((set & bit(static_cast<ShowFeature>(f))) == 0) continue;
        if (!text.empty()) text += ", ";
        // Each name carries its group, since "linear" is both a span shape and a behaviour. A set
        // with bits 0 and 12 gives "span shapes: TCB, lights: point".
        text += std::string(TABLE[f].group) + ": " + TABLE[f].name;
    }
    return text;
}

// The command that draws slot's picture in docs/: the scene at its still moment, and for slot 0
// the overlay at its own moment over the scene that plays at that point of the show.
// The second of the show at which slot's picture is taken: the scenes play one after another
// from 0 s, and the overlay's own time starts at SHOW_OVERLAY_START.
static int show_frame_second(int slot) {
    const ShowSceneInfo* info = show_scene_info();
    float seconds = info[slot].still;
    // The overlay's still is in its own time, so only its start is added. Here and below the
    // fraction is cut off, giving the whole second that the table prints and the frame number is
    // computed from.
    if (slot == 0) return static_cast<int>(SHOW_OVERLAY_START + seconds);
    // Starts at slot 1 because the overlay takes no turn in the sequence. With a still of 5 s,
    // slot 3 would give 18 + 12 + 5 = 35.
    for (int before = 1; before < slot; before++) seconds += info[before].seconds;
    return static_cast<int>(seconds);
}

// Ten frames a second keep each scene change within a tenth of a second of its second (a
// scene gives way on the first frame after its end) without thousands of files.
constexpr int SHOW_CAPTURE_FPS = 10;

static std::string show_frames_markdown(void) {
    std::string md = "\n## Frames\n\n"
                     "One frame of each scene at 640 x 480, taken from the show by the player's capture "
                     "mode (offscreen, Mesa's llvmpipe). In the build folder, "
                     "`./tavrix --capture-frames frames --fps 10 --resolution 640x480` writes "
                     "`frames/frame-NNNNNN.png` for every tenth of a second of the show; each picture is "
                     "the frame of the second named here, copied to `docs/moonrise-<slot>.png`. From 17 "
                     "to 80 s the title is drawn over the scene that plays.\n\n"
                     "| slot | frame | second of the show | captured file |\n|---|---|---|---|\n";
    const ShowSceneInfo* info = show_scene_info();
    for (int slot = 0; slot < SHOW_SLOTS; slot++) {
        std::string png = "moonrise-" + std::to_string(slot) + ".png";
        int second = show_frame_second(slot);
        char file[32];
        // Frames are numbered from 0 at second 0, so second 35 is frame-000350.png. This holds
        // only while the "--fps 10" in the text above agrees with SHOW_CAPTURE_FPS.
        snprintf(file, sizeof file, "frame-%06d.png", second * SHOW_CAPTURE_FPS);
        md += "| " + std::to_string(slot) + " | ![" + info[slot].title + "](" + png + ") | " +
              std::to_string(second) + " | `" + file + "` |\n";
    }
    return md;
}

// Needs no loaded scene or open archive of its own: lengths and texts come from the static scene
// list, scene marks from TABLE and triangle counts from show_scene_triangles.
std::string show_markdown(void) {
    std::string md = "# Moonrise, the bundled show\n\n"
                     "Generated by `tavrix-showbuild` (content/showbuild.cpp on content/show/); "
                     "`tavrix-showbuild --markdown` writes this file. The build packs the scenes, objects "
                     "and pictures with the music into `Moonrise.TVX`.\n\n"
                     "## Scenes\n\n"
                     "| slot | scene | seconds | triangles | what happens |\n|---|---|---|---|---|\n";
    const ShowSceneInfo* info = show_scene_info();
    for (int slot = 0; slot < SHOW_SLOTS; slot++) {
        char seconds[16];
        // %g drops trailing zeros, so 12 s is printed as "12", where std::to_string would give
        // "12.000000".
        snprintf(seconds, sizeof seconds, "%g", static_cast<double>(info[slot].seconds));
        md += "| " + std::to_string(slot) + " | " + info[slot].title + " | " +
              (slot == 0 ? std::string("17 to 80 s, over the others") : std::string(seconds)) + " | " +
              std::to_string(show_scene_triangles(slot)) + " | " + info[slot].about + " |\n";
    }
    md += show_frames_markdown();
    md += "\n## Features\n\nWhich scene shows which feature of the player; the test suite loads the built "
          "archive and checks every row against what the scenes really use.\n\n"
          "| kind | feature | scenes |\n|---|---|---|\n";
    // Empty at first, so that the first row differs from it and prints its group.
    const char* group = "";
    for (const ShowFeatureRow& row : TABLE) {
        // Compares the text rather than the pointers, because equal string literals need not share
        // one address. Later rows of a group get an empty first cell.
        bool first = strcmp(group, row.group) != 0;
        group = row.group;
        md += std::string("| ") + (first ? row.group : "") + " | " + row.name + " | " + slot_list(row.slots) +
              " |\n";
    }
    return md;
}
