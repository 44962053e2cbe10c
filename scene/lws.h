// LWS reader: turns the text of one LightWave scene file (LightWave 6 and later) into a Scene.
//
// Only the keywords the player needs are read: timing, frame size, zoom, backdrop and ambient
// light, the objects to load, null objects, lights, the camera, motion channels with their
// envelopes, parents, pivots, morph targets, endomorph weights and dissolve; every other line is
// skipped. Each object line loads its object file through object_load. The reader does not open
// the scene file (scene_load does), check what it reads for sense beyond staying inside its
// buffers and tables, or keep anything after the call.
//
// LoadObjectLayer N loads layer N of the object file (LightWave counts from 1; the LAYR chunk
// numbered N - 1), refining its SubPatches to the level of the item's SubPatchLevel line (its
// first number), else SUBPATCH_DEFAULT_LEVEL. A file named by several lines is read once per
// scene load (scene/object_files.h). The layer's pivot is the item's until a PivotPosition line
// of the item sets it; the layer's parent layer is the item's parent where the item has no
// ParentItem line (the first item of the same file's parent layer).
//
// Input as it exists: lines as scene/lws_text.h reads them (the file's last line is never acted
// on). LightWave 9 and later (version 4 and up on the
// line after "LWSC") write an item id after the keyword of LoadObjectLayer (after the layer
// number), AddLight, AddCamera and AddNullObject; it is stepped over. Versions 1 and 2 (LightWave
// 5) are handed to scene/lws5.h; both read the text through scene/lws_text.h.
#pragma once

#include "object/object_load.h"
#include "scene/lws_text.h"
#include "scene/scene.h"
#include "scene/scene_load.h"
#include "storage/file.h"

#include <cstdint>

// The item the lines of a read belong to: the one most recently added. Both scene readers keep
// one, so that their item lines and the lines of the current item are read by the same rules.
struct LwsCurrent {
    SceneItem* item;
    int32_t index; // its entry in item_table
    int dropped;   // the item did not fit the tables: its lines go quietly
};

// The objects of a read so far, for the progress callback.
struct LwsProgress {
    SceneProgress report; // may be null
    int32_t total;        // object lines of the file, counted by the pre-pass
    int32_t done;
};

// "Not enough memory" said; STATUS_FAILED, the status that ends the read.
int lws_no_memory(void);

// Reads every line of the reader's file from its first one, warnings on, each split into words
// and handed to act, until act returns other than 0; then, for each kind of warning that came more
// than LWS_WARNINGS_SAID times, "Warning : <file>: N more warnings like that of line L were not
// listed". The status act returned, or 0.
int lws_read_lines(LwsReader* reader, int (*act)(void));

// A pre-pass line that sets the unit scale: ViewZoomFactor is kept in *view_zoom, and GridSize
// sets grid_size and unit_scale (10 / GridSize x the last ViewZoomFactor before it), as
// LightWave's scenes of every version scale positions. 1 when the line was one of the two.
int lws_unit_scale_line(const LwsReader* reader, Scene* scene, float* view_zoom);

// Words 1 to 3 of the current line as numbers times factor.
void lws_read_triple(const LwsReader* reader, float out[3], float factor);

// LightType's word: 0 distant, 1 point, 2 spot, into *type. 0; -1 (and *type unchanged) for any
// other word.
int lws_light_type(const char* word, int32_t* type);

// Adds an item of kind to the scene and makes it current (scene_add_item); null when it did not
// fit (then later lines for it go quietly) or memory ran out.
SceneItem* lws_current_add(Scene* scene, LwsCurrent* current, int32_t kind);

// The item lines AddNullObject (kind ITEM_OBJECT, a null object called name), AddLight and
// AddCamera: the item with its record, made current. 0; scene_item_refused's status when the item
// was not added; lws_item_record's otherwise.
int lws_current_add_record(Scene* scene, LwsCurrent* current, int32_t kind, const char* name);

// The current item for a line of keyword; null without one ("%s before any item, ignored" warned
// unless the item was dropped). The light or camera forms also warn, and give null, for an item of
// another kind ("%s for an item that is not a light, ignored").
SceneItem* lws_current_item(LwsReader* reader, const LwsCurrent* current, const char* keyword);
SceneLight* lws_current_light(LwsReader* reader, const LwsCurrent* current, const char* keyword);
SceneCamera* lws_current_camera(LwsReader* reader, const LwsCurrent* current, const char* keyword);

// LightName and CameraName: word 1 names the current light or camera (warned and ignored for an
// item of another kind). 0.
int lws_read_light_name(LwsReader* reader, const LwsCurrent* current);
int lws_read_camera_name(LwsReader* reader, const LwsCurrent* current);

// One more object line read: the share of the total loaded, in percent, goes to the callback.
void lws_progress_object(LwsProgress* progress);

// Reads the envelope block that follows the line announcing it: the opening line, the key count
// (0 and negative counts read one key, negative ones logged), one line per key and the behaviour
// line; the closing line is left for the caller. Keys are memory blocks linked in file order,
// owned by the scene (they go with block_free_all). A block cut short by the end of the data keeps
// the keys read (logged). 0; -2 (an argument missing); -1 (no memory, logged).
int lws_read_envelope(LwsReader* reader, Envelope* envelope);

// The record of a new item of kind (ITEM_OBJECT: a null object called name; ITEM_LIGHT,
// ITEM_CAMERA), hung on item and, for an object, added to the scene's objects. 0; -1 without
// memory (logged); -2 when scene or item is null.
int lws_item_record(Scene* scene, SceneItem* item, int32_t kind, const char* name);

// The object of a scene's object line (its layer, SubPatch level and rules in request) into object,
// from the file read once per scene load (scene/object_files.h), looked for near scene_path when
// it is not found as named (storage/search.h). In a forgiving request an object that does not
// load becomes a null item with one warning naming scene_path, and the result is 0.
// 0; the load's failure otherwise, said where it was found (or "Error : can not load %s !").
int lws_load_object(ObjectRecord* object, const char* path, const ObjectRequest* request, const char* scene_path,
                    float unit_scale);

// Makes scene the one lws_read fills from file (scene_load does this). Null clears.
void lws_set_source(Scene* scene, const FileBuffer* file);

// Reads the current source into its scene as request says (null: strict, no progress). Scenes of
// versions 1 and 2 (LightWave 5) go to lws5_read (scene/lws5.h); for the others: a pre-pass for
// the object count, ViewZoomFactor and GridSize (grid_size, unit_scale), then the main pass. The
// request's progress (may be null) gets 0 after the pre-pass and the share of objects loaded after
// each object; its objects load by its rules. 0 when the data has been read;
// -1 when an object file fails to load ("Error : can not load %s !" with the converted path; the
// items read so far stay in the scene) or memory runs out; -2 when no scene or file is set.
int lws_read(const SceneLoadRequest* request);

// The keyword of entry index (from 0) of the table the main pass acts on, or null past the last:
// what tools that make scene text (the fuzz mutator) put on lines to reach every handler.
const char* lws_keyword_name(int32_t index);
