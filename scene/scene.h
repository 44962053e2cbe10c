// Scene model: one LWS scene in memory with its timing, backdrop, ambient light, camera zoom,
// frame size and items (objects, null objects, lights, cameras).
//
// All records are zero-filled memory blocks owned by the scene: items, their lights, cameras and
// object records, envelopes and their keys; scene_release (scene/scene_load.h) gives every one of
// them back. Positions read from the
// file are multiplied by unit_scale; rotations are radians in the file and degrees for drawing
// (x 57.2957763671875); z is negated where file coordinates become drawing coordinates.
//
// The records hold what the file says and what loading made of it, nothing of a frame: where the
// items stand at a time is worked out by scene_evaluate (scene/frame.h) into a frame record.
#pragma once

#include "object/object.h"
#include "object/envelope.h"
#include "core/status.h"

#include <cstdint>

constexpr int SCENE_ITEM_CAPACITY = 300;
constexpr int SCENE_OBJECT_CAPACITY = 300;
constexpr int SCENE_MORF_FORM_CAPACITY = 64;
constexpr int SCENE_BONE_CAPACITY = 1000;
constexpr int SCENE_CHANNEL_LIMIT = 10; // channel lines 0..9 are read
constexpr float DEGREES_PER_RADIAN = 57.2957763671875f;
// The camera zoom of a scene without a ZoomFactor line, and of one whose zoom comes out as 0 (an
// envelope through 0), which would make the perspective undefined: LightWave's own default.
constexpr float SCENE_DEFAULT_ZOOM = 3.2f;
// Pixel aspects read from a scene: video formats lie between 0.5 and 2 (anamorphic 1.78 at most);
// far beyond would make a frame a line, so such a value is taken for damage.
constexpr float SCENE_PIXEL_ASPECT_MIN = 0.1f;
constexpr float SCENE_PIXEL_ASPECT_MAX = 10.0f;

enum SceneItemKind : int32_t {
    ITEM_OBJECT = 1, // objects and null objects
    ITEM_LIGHT = 2,
    ITEM_CAMERA = 3,
    // A bone of an object's skeleton: kept in the scene's bone_table, never in item_table, so
    // that items keep the numbers LightWave gives them (its object numbers count objects alone).
    // Bones do not draw.
    ITEM_BONE = 4,
};

// One bone (AddBone and the lines after it, up to the next bone or item): what the scene says
// of it, read but not yet used to deform its object. Rest position in the file's units and axes
// (not scaled, z not negated), rest direction heading, pitch, bank as the file gives them;
// LightWave's values where a line is missing: active, strength 1, rest length 1.
struct SceneBone {
    char name[TEXT_SIZE];        // BoneName; "Bone" without one
    char id[TEXT_SIZE];          // AddBone's item id (LightWave 9 on), "" without
    int32_t object_index;        // 1-based into item_table: the object item it follows
    int32_t parent_bone;         // 1-based into bone_table: its parent bone; 0, the object itself
    float rest_position[3];
    float rest_direction[3];
    float rest_length;
    float strength;              // BoneStrength
    int32_t active;              // BoneActive
    int32_t falloff_type;        // BoneFalloffType as the file gives it; -1 when not given
    char weight_map[TEXT_SIZE];  // BoneWeightMapName, "" for none
    int32_t weight_map_only;     // BoneWeightMapOnly
    int32_t normalization;       // BoneNormalization
    int32_t channel_count;       // BoneMotion's channels, as items' motions are read
    Envelope* channels;
};

enum LightType : int32_t {
    LIGHT_NONE = 0,
    LIGHT_POINT = 1,
    LIGHT_SPOT = 2,
    LIGHT_DISTANT = 3,
    LIGHT_LINEAR = 4, // drawn by the LightWave look as a point light at its centre
    LIGHT_AREA = 5,   // likewise
};

// LightFalloffType's values.
enum LightFalloff : int32_t {
    FALLOFF_NONE = 0,
    FALLOFF_LINEAR = 1,           // reaches 0 at range
    FALLOFF_INVERSE = 2,          // range / distance
    FALLOFF_INVERSE_SQUARED = 3,  // (range / distance)^2
};

struct MorfForm {
    char name[TEXT_SIZE]; // group "." form, for example "Default.Smile"
    Envelope* envelope;   // weight over time
};

struct SceneLight {
    char name[TEXT_SIZE];
    int32_t type;         // LightType
    float color[3];
    float intensity;      // LightIntensity's value; with an envelope, its value at a time instead
    Envelope* intensity_envelope;
    // What the LightWave look uses beyond the classic drawing: the spot cone's half angle and its
    // soft edge (radians, ConeAngle and EdgeAngle), falloff (LightFalloffType) with its range or
    // nominal distance (LightRange, in the file's units: the frame scales it by the unit scale).
    // Without their lines, LightWave's defaults: 30 and 5 degrees, no falloff, range 1. Given as
    // envelopes, their values at the scene's start.
    float cone_angle;
    float edge_angle;
    int32_t falloff_type;
    float range;
};

struct SceneCamera {
    char name[TEXT_SIZE];
    // The camera's own ZoomFactor (LightWave keeps one per camera): has_zoom 1 once its line was
    // read, the envelope a block the camera owns. The scene's zoom_factor and zoom_envelope keep
    // the last one read, whichever camera it was of.
    int32_t has_zoom;
    float zoom_factor;
    Envelope* zoom_envelope;
};

struct SceneItem {
    ObjectRecord* object;  // object and null-object items
    SceneLight* light;     // light items
    SceneCamera* camera;   // camera items
    int32_t parent_index;  // 1-based into item_table; 0 = no parent
    Envelope* morph_amount_envelope;
    int32_t morph_target;  // 1-based into object_table; 0 or less = none
    float morph_amount;
    int32_t morf_form_count;
    MorfForm morf_forms[SCENE_MORF_FORM_CAPACITY];
    int32_t has_dissolve;
    Envelope* dissolve_envelope;
    float dissolve;        // 0 visible .. 1 invisible
    int32_t channel_count;
    Envelope* channels;    // channel_count embedded records
    float pivot[3];        // x unit scale, file axes
    // Targeting (TargetItem, LightWave 5's TargetObject): 1-based into item_table, 0 = none. The
    // item's heading and pitch point at the target's world position every frame, in place of its
    // own heading and pitch channels; bank stays its own. scene_init drops a target that names no
    // item, the item itself, or one whose placement depends on the item's (a loop).
    int32_t target_index;
    // Align to path (LightWave 6's HController or PController 2): without a target, heading and
    // pitch follow the tangent of the item's own position path, from its position at the time to
    // the one path_look_ahead seconds later (PathAlignLookAhead; 0 or less: one frame), looking up
    // to path_look_steps look-aheads further (PathAlignMaxLookSteps) where it stands still.
    int32_t align_to_path;
    float path_look_ahead;
    int32_t path_look_steps;
    SceneItem* next;       // next item of the same kind
};

// One of LightWave's frame ranges: from frame first to frame last, every step-th frame.
struct SceneRange {
    float first;
    float last;
    float step;
};

// What Layout writes for a new scene, which a scene without the line has: render frames 1 to 60,
// preview frames 0 to 60 (a missing PreviewLastFrame takes the render range's last frame, which
// LightWave's scene format says supplies the preview's), every frame, 30 frames a second.
constexpr SceneRange SCENE_DEFAULT_RENDER_RANGE = {1.0f, 60.0f, 1.0f};
constexpr SceneRange SCENE_DEFAULT_PREVIEW_RANGE = {0.0f, 60.0f, 1.0f};
constexpr float SCENE_DEFAULT_FPS = 30.0f;

// LightWave's gradient backdrop and fog, as the scene's lines give them. Colours 0..1 (a
// LightWave 5 scene's 0..255 scaled); distances in the file's metres (not yet x unit scale).
struct SceneWorld {
    int32_t gradient;       // 1: SolidBackdrop 0, the gradient below; 0: BackdropColor alone
    float zenith_color[3];  // straight up
    float sky_color[3];     // at the horizon, above it
    float ground_color[3];  // at the horizon, below it
    float nadir_color[3];   // straight down
    float sky_squeeze;      // SkySqueezeAmount, GroundSqueezeAmount: how the two blends are shaped
    float ground_squeeze;
    int32_t fog_type;       // SceneFogType
    float fog_min_distance; // FogMinDistance .. FogMaxDistance: where the fog goes from its min
    float fog_max_distance; // amount to its max amount
    float fog_min_amount;
    float fog_max_amount;
    float fog_color[3];
    int32_t backdrop_fog;   // BackdropFog 1: the fog takes the backdrop behind, not fog_color
    // The envelopes of the four fog values where the scene gives them (else null): release with
    // scene_release.
    Envelope* fog_min_distance_envelope;
    Envelope* fog_max_distance_envelope;
    Envelope* fog_min_amount_envelope;
    Envelope* fog_max_amount_envelope;
};

// FogType as LightWave names them.
enum SceneFogType { FOG_OFF = 0, FOG_LINEAR = 1, FOG_NONLINEAR1 = 2, FOG_NONLINEAR2 = 3 };

// What Layout gives a new scene: its gradient colours and squeezes of 2, fog off from 0 to 1 metre
// at amounts 0 to 1 in grey (the values LightWave 6+ writes; a scene without the lines has them).
void scene_world_defaults(SceneWorld* world);

struct Scene {
    char path[TEXT_SIZE];
    int32_t load_time_ms;
    // The frames the bundled show plays by (scene/view.h's scene_play_length, frame_scene_time):
    // the preview range, or a LightWave 5 scene's render range where it has none; and
    // FramesPerSecond as the file gives it (0 without the line, in scenes after LightWave 5).
    float first_frame;
    float last_frame;
    float frame_step;
    float frames_per_second;
    // LightWave's two ranges kept apart, each line the file lacks taking Layout's value for a new
    // scene, and the rate they play at: FramesPerSecond, or SCENE_DEFAULT_FPS without one above 0.
    SceneRange render_range;
    SceneRange preview_range;
    float range_fps;
    // How the viewer plays the scene (app/play_range.h sets it after each load): 0, by the bundled
    // show's timing above; 1, the frames of play_range at range_fps, at real speed.
    int32_t plays_range;
    SceneRange play_range;
    float grid_size;
    float unit_scale; // 10 / GridSize x ViewZoomFactor; 1 when the file lacks either line
    float backdrop_color[3];
    float ambient_intensity;
    float ambient_color[3];
    // The world around the objects (LightWave's Effects panel): SceneWorld, read from the
    // backdrop and fog lines (scene_world_defaults without them: a solid backdrop, no fog).
    SceneWorld world;
    SceneItem* objects;
    SceneItem* lights;
    SceneItem* cameras;
    int32_t object_count;
    ObjectRecord* object_table[SCENE_OBJECT_CAPACITY];
    int32_t item_count;
    SceneItem* item_table[SCENE_ITEM_CAPACITY];
    // The bones of every object, in file order (SceneBone); dropped_bones counts those past the
    // table, the first said when it is dropped.
    int32_t bone_count;
    SceneBone* bone_table[SCENE_BONE_CAPACITY];
    int32_t dropped_bones;
    Envelope* zoom_envelope;
    float zoom_factor;
    int32_t frame_width;
    int32_t frame_height;
    // Width / height of one pixel of the frame (PixelAspect; LightWave 5's PixelAspectRatio
    // preset or CustomPixelRatio), SCENE_PIXEL_ASPECT_MIN to MAX; 0 when the file does not say
    // (and -1 for LightWave 5's custom preset without its ratio): square pixels.
    float pixel_aspect;
    // The camera the scene starts with: CurrentCamera's number (from 0, among the cameras in the
    // order they were added), 0 without the line; one beyond the cameras names the first.
    int32_t current_camera;
    // 1: a scene made in memory for one object given alone (no scene file names it): the viewer
    // shows it on the free camera, turning slowly until the mouse moves it.
    int32_t object_alone;
    // Items and objects of this load that did not fit the tables: the first of each is said when
    // it is dropped, the totals by scene_report_dropped once the load is over.
    int32_t dropped_items;
    int32_t dropped_objects;
};

// Adds a bone that follows the object item object_index (1-based into item_table) to the
// scene's bone_table: a zero-filled block with LightWave's defaults (name "Bone", active,
// strength and rest length 1, falloff not given). Null when the table is full (dropped, counted,
// the first drop logged) or no memory is left (logged).
SceneBone* scene_add_bone(Scene* scene, int32_t object_index);

// Called with the share of a scene's objects loaded so far, in percent (0..100).
typedef void (*SceneProgress)(int percent);

// Adds an item of kind (SceneItemKind) to the scene: a zero-filled SceneItem appended to
// item_table and to the end of the list of its kind. The caller attaches the kind's record
// (object, light or camera). Null when scene is null, kind unknown, item_table is full (the item
// is dropped and counted, the tables are never written past; the first drop is logged) or no
// memory is left (logged: the reader ends the load: scene_item_refused). The item
// is a memory block owned by the scene; it goes with block_free_all.
SceneItem* scene_add_item(Scene* scene, int32_t kind);

// The status of an item line whose scene_add_item gave null: 0 when item_table is full (the item
// is dropped and the scene reads on), STATUS_FAILED when memory ran out (the scene cannot be
// whole: its load ends).
int scene_item_refused(const Scene* scene);

// Appends an object record to object_table. 0; STATUS_MISSING_ARGUMENT (an argument missing);
// STATUS_FAILED when the table is full (the record is not kept and is counted; the first one is
// logged).
int scene_add_object(Scene* scene, ObjectRecord* object);

// Frees count envelopes at *envelopes (one memory block: an item's channels, or a single
// envelope) with their keys, and sets *envelopes to null. Null or empty: nothing.
void scene_free_envelopes(Envelope** envelopes, int32_t count);

// Once a load is over: how many items and objects it dropped in all, one line each when more
// than one was (the first drop was said when it happened). Nothing for a null scene.
void scene_report_dropped(const Scene* scene);

// The item's parent (entry parent_index - 1 of item_table), or null when it has none or the
// index names no item.
SceneItem* scene_item_parent(const Scene* scene, const SceneItem* item);

// The scene's cameras: how many camera items it holds, the n-th of them (from 0, in the order
// they were added; null beyond them) and the one it starts with (current_camera's, else the
// first; null without cameras).
int32_t scene_camera_count(const Scene* scene);
SceneItem* scene_camera(const Scene* scene, int32_t n);
SceneItem* scene_start_camera(const Scene* scene);

// The object the item blends towards (entry morph_target - 1 of object_table), or null when it
// has none or the index is beyond object_count.
ObjectRecord* scene_morph_target(const Scene* scene, const SceneItem* item);
