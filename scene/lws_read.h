// Scene reads: the record of one read of a scene text into a Scene, and what both scene readers
// (scene/lws.h for LightWave 6 and later, scene/lws5.h for LightWave 5) do with it alike: passes
// over the lines, the item lines and the lines of the current item, envelope blocks, the unit
// scale of the pre-pass, the progress of object lines and the call of the object loader.
//
// A read keeps everything in its LwsRead, never in the module: two scenes can be read one after
// the other or one inside another (an object loader may read a scene of its own). The records a
// read makes (items, lights, cameras, object records, envelopes and keys) are memory blocks owned
// by the scene; scene_release (scene/scene_load.h) gives every one back.
//
// It does not open files, load objects (the loader it is handed does) or know the keywords of
// either version beyond the item lines they share.
#pragma once

#include "object/object.h"
#include "object/object_load.h"
#include "scene/lws_text.h"
#include "scene/scene.h"
#include "storage/file.h"

#include <cstdint>

// The object an object line asks for: what the reader read of the line, for the loader.
struct LwsObjectLine {
    const char* path;       // as converted from the line (lws_object_path)
    int32_t layer;          // as ObjectRequest numbers layers: LoadObjectLayer's N, or OBJECT_FIRST_LAYER
    int32_t subpatch_level; // the item's SubPatchLevel, else SUBPATCH_DEFAULT_LEVEL
    float unit_scale;       // the scene's, for the object's points
};

// How the objects of a read's object lines are loaded: handed in by whoever reads (scene_load
// hands scene_object_loader's), so that the rules of loading are not the parser's.
struct LwsObjectLoader {
    // Loads the object of line into object (a zero-filled record of the scene, which keeps it
    // whatever the result). 0 when the read goes on; otherwise a status that ends the read, said
    // where the failure was found. Required. What it leaves is what the scene holds: the reader
    // takes the layer's pivot and parent layer from the record (layer_parent -1 for none; a 0
    // left there names layer 0 of the same path).
    int (*load)(void* context, const LwsObjectLine* line, ObjectRecord* object);
    // The pre-pass of LightWave 6 and later announces every object line's path, before any load.
    // May be null.
    void (*expect)(void* context, const char* path);
    // An object line whose item did not fit the scene's tables (announced first where the
    // version has that pre-pass): nothing is loaded for it. May be null.
    void (*skip)(void* context, const char* path);
    void* context; // handed to each call
};

// The item the lines of a read belong to: the one most recently added.
struct LwsCurrent {
    SceneItem* item;
    int32_t index; // its entry in item_table
    int dropped;   // the item did not fit the tables: its lines go quietly
    // The bone the bone lines belong to: the one AddBone most recently added to the item (null
    // before any, and again once another item begins); bone_dropped, it did not fit the table.
    SceneBone* bone;
    int bone_dropped;
    // BoneFalloffType given for the object item itself (1-based, 0 none) before its bones, and
    // its value: each bone of the object added after it takes it.
    int32_t falloff_item;
    int32_t falloff_type;
};

// The objects of a read so far, for the progress callback.
struct LwsProgress {
    SceneProgress report; // may be null
    int32_t total;        // object lines of the file, counted by the pre-pass
    int32_t done;
};

// One read of a scene text. The caller fills the first six fields; the reader sets the others
// afresh when it starts, so one record may serve several reads in turn.
struct LwsRead {
    Scene* scene;           // the scene to fill (zero-filled or released, its defaults set)
    const FileBuffer* file; // the scene text, which must outlive the read
    int32_t version;        // lws_text_version of the text
    SceneProgress progress; // the share of object lines loaded, in percent; may be null
    LwsObjectLoader loader; // loads the object of each object line
    // 1: an object line that names no file leaves its item out, with a warning (the user's
    // content, whose loader must not look for a file of no name); 0: it goes to the loader as any
    // other line does, and fails there (the bundled show's rules).
    int nameless_left_out;

    LwsReader reader; // the lines
    LwsCurrent current;
    LwsProgress objects;
    // The line at which a block (an envelope, a LightWave 5 motion or channel) ended with the data
    // before its keys did: the text was cut short there, by a copy or a save still going on;
    // 0 when none did.
    int32_t cut_line;
    // The file's last line when it is an object line that names no file (the text was cut short
    // in it) and nameless_left_out is 1; 0 otherwise.
    int32_t nameless_last_line;
    float view_zoom; // last ViewZoomFactor of the pre-pass
    int zoom_given;  // 1 once the pre-pass met a ViewZoomFactor line
    int grid_given;  // 1 once the pre-pass met a GridSize line
    // Per item: the number of the parent named by a light or camera number (LightWave 6 and
    // later: parent_kind says which kind; the kind's items may come later in the file) or by
    // ParentObject (LightWave 5, from 1, 0 for none); both are looked up after the main pass.
    int32_t parent_number[SCENE_ITEM_CAPACITY];
    // LightWave 6 and later.
    char group[TEXT_SIZE];                     // current morph group
    int32_t parent_kind[SCENE_ITEM_CAPACITY];  // ITEM_LIGHT, ITEM_CAMERA, ITEM_BONE or 0
    int32_t parent_given[SCENE_ITEM_CAPACITY]; // 1: a ParentItem line; the layer's parent does not apply
    // A TargetItem naming a light or camera: its kind and number among its kind, looked up after
    // the main pass as parents are; LightWave 5's TargetObject: the object's number, from 1.
    int32_t target_kind[SCENE_ITEM_CAPACITY];
    int32_t target_number[SCENE_ITEM_CAPACITY];
    // LightWave 5.
    float frames_per_second; // turns key frames into seconds
    int preview_first;       // 1 once a preview range line was read: it wins over the render range
    int preview_last;
    int preview_step;
    // Both versions: 1 once a PreviewLastFrame line was read (else the preview ends where the
    // render range does).
    int preview_last_given;
};

// A keyword's handler, or a pass's action on each line: 0 to read on, else the read's status.
typedef int (*LwsAction)(LwsRead* read);

// 0 when read has a scene, a file and a loader; STATUS_MISSING_ARGUMENT otherwise.
int lws_read_check(const LwsRead* read);

// Starts a read's own state: no current item, no object line yet, no parents.
void lws_read_start(LwsRead* read);

// Reads every line of the file from its first one, warnings on, each split into words and handed
// to act, until act returns other than 0; then the warning totals (lws_warn_totals). The status
// act returned, or 0.
int lws_read_lines(LwsRead* read, LwsAction act);

// "Not enough memory to read the scene <path>" said (the scene's path, else the file's);
// STATUS_FAILED, the status that ends the read.
int lws_read_no_memory(const LwsRead* read);

// A pre-pass line that sets the unit scale: ViewZoomFactor is kept in read->view_zoom, and
// GridSize sets grid_size and unit_scale (10 / GridSize x the last ViewZoomFactor before it), as
// LightWave's scenes of every version scale positions. 1 when the line was one of the two.
int lws_read_unit_scale(LwsRead* read);

// At the end of the pre-pass: a scene without a GridSize or a ViewZoomFactor line gets a unit
// scale of 1. Scenes written by hand or by other tools often leave out the view lines, and the
// product of a missing factor (0) would put every point at the origin.
void lws_read_unit_scale_end(LwsRead* read);

// LightWave's two frame ranges, read alike in every version: lws_read_start gives the scene
// Layout's values for a new scene; lws_read_range reads FirstFrame, LastFrame, FrameStep, their
// Preview lines (whole frames, as Layout writes them) and FramesPerSecond (a real number) into
// render_range, preview_range and range_fps, and says 1 when the line was one of them (the line
// is left to the reader's own table too); lws_read_ranges_end, after the main pass, ends the
// preview where the render range ends when the file gave no PreviewLastFrame, and takes
// SCENE_DEFAULT_FPS for a rate that is not a number above 0.
int lws_read_range(LwsRead* read);
void lws_read_ranges_end(LwsRead* read);

// Words 1 to 3 of the current line as numbers times factor.
void lws_read_triple(const LwsRead* read, float out[3], float factor);

// LightType's word: 0 distant, 1 point, 2 spot, 3 linear, 4 area (LightWave 6 on), into *type. 0;
// STATUS_FAILED (and *type unchanged) for any other word.
int lws_light_type(const char* word, int32_t* type);

// LightFalloffType's word: 0 off, 1 linear, 2 inverse distance, 3 inverse distance squared
// (LightFalloff), into *falloff. 0; STATUS_FAILED (and *falloff unchanged) for any other word.
int lws_light_falloff(const char* word, int32_t* falloff);

// LightFalloff's word (LightWave 5, and scenes converted from it): on, any value but 0, is
// LightWave 5's one falloff, linear to nothing at LightRange (FALLOFF_LINEAR); off, FALLOFF_NONE.
int32_t lws_light_old_falloff(const char* word);

// For a value the scene reader keeps constant although the file may give an envelope (a light's
// cone, edge and range, which the LightWave look does not animate): the envelope's value at the
// scene's start into *value, the envelope freed (*envelope null). Without one, nothing.
void lws_read_keep_start(Envelope** envelope, float* value);

// Adds an item of kind to the scene and makes it current (scene_add_item); null when it did not
// fit (then later lines for it go quietly) or memory ran out.
SceneItem* lws_read_add(LwsRead* read, int32_t kind);

// The item lines AddNullObject (kind ITEM_OBJECT, a null object called name), AddLight and
// AddCamera: the item with its record, made current; a light's record starts with LightWave's
// cone and falloff (a 30 degree cone, 5 degree edge, no falloff, range 1). 0; scene_item_refused's status when the item
// was not added; STATUS_FAILED without memory for its record (lws_read_no_memory).
int lws_read_add_record(LwsRead* read, int32_t kind, const char* name);

// The current item for a line of keyword; null without one ("%s before any item, ignored" warned
// unless the item was dropped). The light or camera forms also warn, and give null, for an item of
// another kind ("%s for an item that is not a light, ignored").
SceneItem* lws_read_item(LwsRead* read, const char* keyword);
SceneLight* lws_read_light(LwsRead* read, const char* keyword);
SceneCamera* lws_read_camera(LwsRead* read, const char* keyword);

// LightName and CameraName: word 1 names the current light, the rest of the line (spaces and
// all, "Camera (2)") the current camera (warned and ignored for an item of another kind). 0.
int lws_read_light_name(LwsRead* read);
int lws_read_camera_name(LwsRead* read);

// AddBone: a bone of the current object item, made current (id: AddBone's item id, "" without).
// Warned and ignored before any item or for an item that is not an object. 0; STATUS_FAILED
// without memory for it (lws_read_no_memory).
int lws_read_add_bone(LwsRead* read, const char* id);

// The current bone for a line of keyword; null without one ("%s before any bone, ignored" warned
// unless the bone was dropped).
SceneBone* lws_read_bone(LwsRead* read, const char* keyword);

// The bone lines both versions write alike: BoneName, BoneActive, BoneRestPosition,
// BoneRestDirection, BoneRestLength, BoneStrength, BoneFalloffType (also given for the object
// before its bones), BoneWeightMapName, BoneWeightMapOnly, BoneNormalization. 1 when the line
// was one of them (read into the current bone), 0 otherwise.
int lws_read_bone_line(LwsRead* read);

// Keyword index of lws_read_bone_line's lines, null past the last (for the fuzzing mutator).
const char* lws_bone_keyword_name(int32_t index);

// The pre-pass is over: the progress callback gets 0.
void lws_read_progress_start(LwsRead* read);

// One more object line read: the share of the total loaded, in percent, goes to the callback.
void lws_read_progress(LwsRead* read);

// The item of an object line, made current, with a record of its own that the loader fills and
// that is then added to the scene's objects; the line of an item that did not fit goes to the
// loader's skip. Both count for the progress, a line whose load fails does not. 0 with
// *object the item's record; scene_item_refused's status (0 for a full table) with *object null
// when the item was not added; STATUS_FAILED without memory for the record or when the loader
// fails (the item stays in the scene, its record out of object_table; *object null).
int lws_read_object(LwsRead* read, const LwsObjectLine* line, ObjectRecord** object);

// Reads the envelope block that follows the line announcing it: the opening line, the key count
// (0 and negative counts read one key, negative ones logged), one line per key and the behaviour
// line; the closing line is left for the caller. Keys are memory blocks linked in file order,
// owned by the envelope. A block cut short by the end of the data keeps the keys read (logged). 0;
// STATUS_MISSING_ARGUMENT (an argument missing); STATUS_FAILED (no memory, logged).
int lws_read_envelope(LwsRead* read, Envelope* envelope);
