// Scene loading: reads one scene file into a Scene by the reader of its version, with the rules
// of the request for its objects, marks its morph targets, and later frees everything the scene
// holds.
//
// The rules of loading the objects are this module's, not the readers': it hands each read a
// loader (scene_object_loader) that reads every object file once per load (scene/object_files.h),
// looks for an object named by another machine's path near the scene (storage/search.h), and
// under the forgiving rules keeps an object that does not load as a null item.
//
// The loader owns one file buffer for the scene text, filled at the start of every load and
// emptied before scene_load returns. It does not allocate the Scene (the run driver does, zero-
// filled); the records the reader made are the scene's until scene_release.
#pragma once

#include "scene/lws_read.h"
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

// How the objects of one read are loaded: the rules scene_object_loader's loader follows.
struct SceneObjectRules {
    // The scene file whose lines name the objects (the read's file path): the objects are looked
    // for near it, and the warnings about them name it.
    const char* scene_path;
    int32_t forgiving; // the request's rules (SceneLoadRequest::forgiving)
};

// The loader scene_load hands the scene readers, on rules (which must outlive the read). It loads
// the object of an object line (object_load_layer with the line's layer and SubPatch level) from
// the file read once per load for all the lines that name it (the pre-pass's paths are expected,
// a skipped line is done with its path: scene/object_files.h); a path not found as named is
// looked for near rules->scene_path. Under strict rules an object that does not load ends the
// read with its failure, said where it was found (else "Error : can not load %s !"); under
// forgiving rules it becomes a null item (is_null_object and left_out, its path, layer and unit
// scale kept) with one warning naming the scene, the object and why, and the read goes on. The
// files it keeps go with object_files_reset (scene_read calls it).
LwsObjectLoader scene_object_loader(SceneObjectRules* rules);

// Reads read->file into read->scene (read set up as LwsRead says) by the reader of read->version:
// lws5_read for versions 1 and 2, lws_read for every other; the object files kept for its lines
// are given back when it is over (object_files_reset). Reads with scene_object_loader's loader do
// not nest (the object files are one table for the load). The reader's status;
// STATUS_MISSING_ARGUMENT when read is null.
int scene_read(LwsRead* read);

// Loads path into scene (zero-filled by its owner) as request says; a path that holds an object
// (FORM LWO2, LWO3 or LWOB) gives the scene of that object alone (scene/object_alone.h) and logs the load time as
// "%f seconds" (a timing line, log_timing). 0; STATUS_MISSING_ARGUMENT (scene or path missing); STATUS_SCENE_NOT_OPENED (the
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
