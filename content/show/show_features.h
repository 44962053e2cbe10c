// The show's feature table: which scene shows which feature of the player, machine-readable,
// and the check that a loaded scene really shows them.
//
// show_scene_features looks at a scene as the player loaded it (its items, envelopes, lights,
// objects, surfaces and pictures) and says which features it uses, so that a test can hold the
// table against the generated content and coverage cannot slip unnoticed. It reads the headers
// of TGA pictures through the file loader (the archive must be open, or the files on disk), and
// loads, draws and changes nothing.
#pragma once

#include "scene/scene.h"

#include <cstdint>
#include <string>

enum ShowFeature : int {
    FEATURE_SPAN_TCB,
    FEATURE_SPAN_HERMITE,
    FEATURE_SPAN_BEZIER,
    FEATURE_SPAN_LINEAR,
    FEATURE_SPAN_STEPPED,
    FEATURE_SPAN_BEZ2,
    FEATURE_BEHAVIOR_RESET,
    FEATURE_BEHAVIOR_CONSTANT,
    FEATURE_BEHAVIOR_REPEAT,
    FEATURE_BEHAVIOR_OSCILLATE,
    FEATURE_BEHAVIOR_OFFSET_REPEAT,
    FEATURE_BEHAVIOR_LINEAR,
    FEATURE_LIGHT_POINT,
    FEATURE_LIGHT_SPOT,
    FEATURE_LIGHT_DISTANT,
    FEATURE_LIGHT_INTENSITY_ENVELOPE,
    FEATURE_AMBIENT,
    FEATURE_HIERARCHY,
    FEATURE_PIVOT,
    FEATURE_NULL_OBJECT,
    FEATURE_CAMERA_PARENT,
    FEATURE_MORPH_TARGET,
    FEATURE_ENDOMORPHS,
    FEATURE_DISSOLVE_CONSTANT,
    FEATURE_DISSOLVE_ENVELOPE,
    FEATURE_ZOOM_ENVELOPE,
    FEATURE_PLANAR_X,
    FEATURE_PLANAR_Y,
    FEATURE_PLANAR_Z,
    FEATURE_UV_VMAD,
    FEATURE_SPHERE_REFLECTION,
    FEATURE_SECOND_IMAGE_REFLECTION,
    FEATURE_SCROLL_UP,
    FEATURE_SCROLL_DOWN,
    FEATURE_SCROLL_LEFT,
    FEATURE_SCROLL_RIGHT,
    FEATURE_ADDITIVE,
    FEATURE_DOUBLE_SIDED,
    FEATURE_SMOOTH,
    FEATURE_FLAT,
    FEATURE_TGA_8_MAPPED_RAW,
    FEATURE_TGA_8_MAPPED_RLE,
    FEATURE_TGA_16_RAW,
    FEATURE_TGA_16_RLE,
    FEATURE_TGA_24_RAW,
    FEATURE_TGA_24_RLE,
    FEATURE_TGA_32_RAW,
    FEATURE_TGA_32_RLE,
    FEATURE_JPEG,
    SHOW_FEATURE_COUNT
};

typedef uint64_t ShowFeatureSet; // bit f for ShowFeature f
static_assert(SHOW_FEATURE_COUNT <= 64, "a feature set is one 64-bit word");

struct ShowFeatureRow {
    ShowFeature feature;
    const char* group; // the table's first column, e.g. "span shapes"
    const char* name;  // e.g. "TCB"
    uint32_t slots;    // bit n: scene n shows it
};

// One row per feature, in ShowFeature order (a static table of SHOW_FEATURE_COUNT rows).
const ShowFeatureRow* show_feature_table(void);

// The features that a loaded scene shows over seconds of its own time (the span its envelopes
// are evaluated in: the play length, or the overlay's 63 s for slot 0). An envelope counts with
// two keys or more; a span shape counts for the key that ends it; a behaviour only when the time
// reaches beyond that end of the envelope. Surfaces count when they have triangles and their
// object is drawn (not a null object, not a morph target).
ShowFeatureSet show_scene_features(const Scene* scene, float seconds);

// Triangles that the player draws for the scene: those of every object that is neither a null
// object nor a morph target.
int show_scene_drawn_triangles(const Scene* scene);

// The feature names of a set, comma-separated ("TCB spans, point light").
std::string show_feature_names(ShowFeatureSet set);

// docs/moonrise.md: the scene list with lengths and triangle counts, the frames, and the
// feature table.
std::string show_markdown(void);
