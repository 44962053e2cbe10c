// Frame record: everything one frame of a scene shows, worked out once on the CPU by
// scene_evaluate and then drawn by a renderer backend (render/render.h), exported or looked at.
// It does not produce any graphics call.
//
// For a scene at a time (seconds of scene time) and a view (the frame's size, scroll offset,
// outline mode, and whether it is drawn over another picture), the record holds:
// - every item's placement (its motion channels as an ItemTransform) and world matrix, with the
//   parent chain resolved: loops ignored, at most FRAME_ANCESTOR_CAPACITY ancestors; an item with
//   a target takes the heading and pitch that point its +z at the target's origin (both through
//   their parents), one aligned to its path those along its own path from the time to a
//   look-ahead later, in place of its own heading and pitch channels (its bank stays), so that
//   the camera, lights and objects of every backend, the capture and the tools turn alike;
// - the camera's view and projection (zoom, frame size and aspect): a camera item of the scene,
//   or the viewer's free camera (the view's own matrix, at the scene's zoom);
// - every light's colour, intensity, world position and direction (those of a scene made for
//   an object alone, seen on the free camera, placed about the eye: they turn with it);
// - every object to draw, in the scene's order: its model matrix, opacity (1 - dissolve,
//   clamped), endomorph weights and morph-target amount, and the shape to draw: the object's
//   own rest arrays, or the frame's morphed copy of them.
//
// Axes: drawing axes are LightWave's with z negated (x right, y up, the camera looking down -z).
// An item is placed by T(position) R_y(-heading) R_x(-pitch) R_z(bank) T(pivot offset) S(scale):
// heading about y first, then pitch about x, then bank about z, turned the other way for heading
// and pitch once z is mirrored. Objects take the scene's unit scale on their own scale, their
// ancestors do not.
//
// Answers for scenes that do not say everything:
// - no camera item: the scene is seen from the origin, looking down -z, unrotated;
// - several camera items: the view's camera_item, else the one CurrentCamera names, else the
//   first;
// - a channel the item does not have (beyond NumChannels, or without keys) reads 0 for position
//   and rotation and 1 for scale;
// - a parent chain that loops is ignored (the item is placed as if it had no parent, as one whose
//   parent names itself); a chain deeper than FRAME_ANCESTOR_CAPACITY keeps the nearest
//   ancestors;
// - a morph target beyond the object table, or with fewer points than the object, is not
//   blended;
// - a frame size without height (or width) takes the view's aspect, then 4:3; a zoom of 0 the
//   default zoom SCENE_DEFAULT_ZOOM; a frame size's aspect takes the pixel aspect (scene/frame_fit.h).
//
// A frame record is made once (frame_create) and evaluated again for every frame: the morphed
// copies are kept between evaluations and grow only when an object needs more room, so a scene
// played frame after frame allocates nothing after its first frame.
#pragma once

#include "core/matrix.h"
#include "scene/scene.h"

#include <cstdint>

constexpr int FRAME_ANCESTOR_CAPACITY = 200;
// The perspective's planes: the eye's plane at distance 1, the far plane the single-precision
// value nearest to 1e14, so that nothing a scene holds is cut off.
constexpr float FRAME_NEAR_PLANE = 1.0f;
constexpr double FRAME_FAR_PLANE = 100000000376832.0;
// Motion channels 0..8: position x, y, z; heading, pitch, bank (radians); scale x, y, z.
constexpr int32_t FRAME_MOTION_CHANNELS = 9;

// The evaluated placement of one item at one time. Angles in degrees.
struct ItemTransform {
    float position[3];     // channels 0, 1 x unit scale; channel 2 x unit scale, negated
    float pitch;           // channel 4
    float heading;         // channel 3
    float bank;            // channel 5
    float scale[3];        // channels 6, 7, 8
    float pivot_offset[3]; // -pivot x, -pivot y, +pivot z
};

// What a frame shows of a scene besides its time: set by the caller (scene/view.h computes it
// from the show's clock).
struct SceneView {
    Scene* scene;        // null: nothing to draw
    float time_fraction; // share of the play length that has played; not clamped
    float scroll_offset; // texture scroll of this frame
    int32_t lines_mode;  // 1: polygons as outlines
    int32_t over;        // 1: drawn over the picture (only depth is cleared), 0: a frame of its own
    int32_t width;       // the frame's size in pixels, for the aspect of a scene without FrameSize
    int32_t height;
    int32_t held;        // 1: the play stands still (paused): a scene that plays a range shows the
                         // whole frame nearest, not every FrameStep-th (scene/view.h)
    // Which camera looks. VIEW_CAMERA_START (zero, so that a view set up without it draws as
    // every view did): the scene's own, the one it starts with (scene_start_camera);
    // VIEW_CAMERA_ITEM: camera_item, one of the scene's camera items (the start camera when it is
    // not one); VIEW_CAMERA_FREE: the viewer's free camera, camera_view and camera_near, at the
    // zoom of camera_item (of the start camera when it is not one of the scene's cameras).
    int32_t camera_kind;
    const SceneItem* camera_item;
    Matrix4 camera_view; // drawing axes to the eye, turns and a move only (scene/free_camera.h)
    float camera_near;   // the near plane's distance; 0 or less: FRAME_NEAR_PLANE
};

enum SceneViewCamera : int32_t {
    VIEW_CAMERA_START = 0,
    VIEW_CAMERA_ITEM = 1,
    VIEW_CAMERA_FREE = 2,
};

struct FrameItem {
    ItemTransform transform; // its channels at the frame's time
    int32_t parent;          // entry of items whose placement it inherits; -1: none
    int32_t depth;           // ancestors applied (the nearest ones of a longer chain)
    Matrix4 world;           // ancestors' placements x its own (scale 1): what its children inherit
};

struct FrameCamera {
    int32_t item;       // entry of items; -1 without a camera item, or for the free camera
    int32_t free;       // 1: the view's free camera looks (view is the SceneView's camera_view)
    float near_plane;   // FRAME_NEAR_PLANE, or the free camera's: the projection's near plane
    float zoom;         // after SCENE_DEFAULT_ZOOM for 0
    float aspect;       // frame width / height
    float half_width;   // aspect / zoom: the near rectangle is (+-half_width, +-half_height) at 1
    float half_height;  // 1 / zoom
    Matrix4 view;       // drawing axes to the eye: the inverse of the camera's chain of turns and
                        // moves (scale and pivot do not move a camera)
    Matrix4 projection; // the perspective of the near rectangle, near_plane, FRAME_FAR_PLANE
    float position[3];  // where the eye is, in drawing axes
};

struct FrameLight {
    const SceneLight* light;
    int32_t item;   // entry of items: the light's own channels are its transform there
    int32_t number; // its place in the scene's light list, from 0, lights without a record counted
    int32_t type;   // LightType
    float color[3];
    float intensity;          // the envelope's value at the time, else LightIntensity's
    float world_position[3];  // with its parents
    float world_direction[3]; // where it shines (its own +z, the drawing axes' -z), length 1
    float cone_angle;         // spot lights: the cone's half angle and its soft edge, radians
    float edge_angle;
    int32_t falloff_type;     // LightFalloff
    float range;              // x unit scale
};

struct FrameObject {
    const ObjectRecord* object;
    int32_t item;            // entry of items: its ancestors' chain
    ItemTransform transform; // its own placement (the same as items[item].transform)
    float factor;            // the scale its own placement is applied with: the scene's unit scale
    Matrix4 model;           // the object's points to drawing axes
    float opacity;           // 1 - dissolve, clamped to 0..1; 1 without a dissolve
    float morph_amount;      // the morph-target blend's amount (0 without one)
    float weights[OBJECT_MORPH_CAPACITY]; // the endomorphs' weights, by morph slot
    const float* points;     // the shape to draw: object->points, or the frame's morphed copy
    const float* normals;    // object->normals, or the frame's morphed copy
};

// A morphed copy of one drawn object's points and normals, kept from frame to frame.
struct FrameShape {
    float* points;
    float* normals;
    int32_t capacity; // points (and normals) the arrays hold
};

// The backdrop and fog at the frame's time: the scene's SceneWorld with the fog's envelopes
// evaluated and its distances x the unit scale (the drawing axes' units, as positions are).
struct FrameWorld {
    int32_t gradient; // 1: the gradient backdrop; 0: the solid backdrop colour
    float zenith[3];
    float sky[3];
    float ground[3];
    float nadir[3];
    float sky_squeeze;
    float ground_squeeze;
    int32_t fog_type; // SceneFogType; FOG_OFF: no fog
    float fog_min_distance;
    float fog_max_distance;
    float fog_min_amount;
    float fog_max_amount;
    float fog_color[3];
    int32_t backdrop_fog;
};

struct Frame {
    const Scene* scene;
    float time; // seconds of scene time
    float scroll_offset;
    int32_t lines_mode;
    int32_t over;
    int32_t width;
    int32_t height;
    float backdrop[3];
    float ambient[3]; // colour x intensity
    FrameWorld world;
    FrameCamera camera;
    int32_t item_count; // = the scene's item_count
    FrameItem items[SCENE_ITEM_CAPACITY];
    int32_t light_count; // lights with a record, in list order
    FrameLight lights[SCENE_ITEM_CAPACITY];
    int32_t object_count; // objects drawn: neither null objects nor morph targets
    FrameObject objects[SCENE_OBJECT_CAPACITY];
    FrameShape shapes[SCENE_OBJECT_CAPACITY]; // by entry of objects
};

// A zero-filled frame record (a memory block), or null without memory ("Not enough memory for a
// frame record"). Release with frame_destroy.
Frame* frame_create(void);
// Frees the morphed copies and the record. Null: nothing.
void frame_destroy(Frame* frame);

// The scene time in seconds for a share of the play: last_frame / frames_per_second x fraction,
// so 0 when the scene starts and last_frame / frames_per_second at its end, whatever its first
// frame. 0 when scene is null.
float frame_scene_time(const Scene* scene, float fraction);

// Fills frame with the scene at time (seconds of scene time) as view shows it. 0; -2 when scene,
// view or frame is null; -5 when a morphed copy could not be had ("Not enough memory for a frame
// of %s": that object is drawn in its rest shape).
int scene_evaluate(const Scene* scene, float time, const SceneView* view, Frame* frame);

// The keys of the item's motion channel n: 0 when the item does not have it (beyond its
// channels, or without keys). 0 for a null item.
int32_t frame_channel_keys(const SceneItem* item, int32_t n);

// Motion channel n of the item at time: the envelope's value, local to the parent and before the
// unit scale; a channel the item does not have reads 0 for position and rotation and 1 for scale
// (channels 6 to 8). 0 for a null item.
float frame_channel_value(const SceneItem* item, int32_t n, float time);

// Fills transform from the item's own channels at time (a target or path alignment is not
// applied here: scene_evaluate applies it, once every item is placed): position channels 0, 1, 2 x scale with z
// negated, heading, pitch and bank in degrees, scale channels 6, 7, 8, and the pivot (already x
// unit scale) moved to drawing axes and negated. Null transform or item: nothing.
void frame_item_transform(ItemTransform* transform, const SceneItem* item, float scale, float time);

// The ancestors whose placements apply to entry item of frame->items: the nearest first, as many
// as its depth, into chain (room for FRAME_ANCESTOR_CAPACITY). Their number.
int32_t frame_ancestors(const Frame* frame, int32_t item, int32_t chain[FRAME_ANCESTOR_CAPACITY]);

// The placement as a matrix: T(position) R_y(-heading) R_x(-pitch) R_z(bank) T(pivot offset)
// S(factor x scale).
Matrix4 frame_placement(const ItemTransform* transform, float factor);
