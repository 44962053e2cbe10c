// Scene loading: reads one scene file into a Scene, marks its morph targets, and later frees the
// drawing data of its objects.
//
// The loader owns one file buffer for the scene text, filled at the start of every load and
// emptied before scene_load returns. It does not allocate the Scene (the run driver does, zero-
// filled); the records the reader made are the scene's until scene_release.
#pragma once

#include "scene/scene.h"

#include <cstdint>

// How a scene is loaded. A null request is strict with no progress.
struct SceneLoadRequest {
    SceneProgress progress; // the share of the scene's objects loaded, in percent; may be null
    // 0, strict (the bundled show's rules): an object that does not load, or an image that cannot
    // be used, fails the scene. 1, forgiving (content the user names): an object that does not
    // load stays as a null item and an image that cannot be used is left off its surfaces, each
    // with one warning naming what is left out, where, and why.
    int32_t forgiving;
};

// Loads path into scene (zero-filled by its owner) as request says and logs the load time as
// "%f seconds". 0; STATUS_MISSING_ARGUMENT (scene or path missing); STATUS_SCENE_NOT_OPENED (the
// file cannot be opened, or its path is longer than 191 characters: "Error : %s can not be
// opened !"); STATUS_FAILED (the reader failed: "Error : there is a parsing problem with %s !",
// or scene_init failed). After a failure the items read so far stay in the scene, and the objects
// loaded keep their data until scene_release.
int scene_load(Scene* scene, const char* path, const SceneLoadRequest* request);

// Marks every object that another item names as its morph target (is_morph_target), so that it
// is only blended towards, never drawn itself. A morph target or parent beyond the scene's tables
// names nothing: it is logged and cleared. 0; STATUS_MISSING_ARGUMENT when scene is null.
int scene_init(Scene* scene);

// Gives back everything the scene holds: every item with its envelopes and keys, its light,
// camera or object record (object_release first: the object's arrays and clips), and the zoom
// envelope; the scene is left empty (no items, no objects) with its timing and path as loaded.
// The Scene record itself is its owner's. Safe to call twice. 0; STATUS_MISSING_ARGUMENT when scene
// is null.
int scene_release(Scene* scene);
