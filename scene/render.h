// Scene rendering: draws one loaded scene for the current frame with fixed-function OpenGL.
//
// The caller (scene_view_draw) has cleared the frame, set the depth test and written the
// scene's per-frame fields (time_fraction, scroll_offset, lines_mode) before it calls
// scene_render. The renderer turns the fraction into a scene time, evaluates every envelope it
// needs at that time, sets the projection from the zoom and the frame size, places the camera,
// up to eight lights and the item hierarchy, sets endomorph weights, morph blends and opacity,
// and draws every object in two passes (opaque, then transparent and reflection layers).
//
// Lights keep the axes the content was lit with. The prepared vertex normals point to the side of
// a polygon that back-face culling removes, and each light type meets that its own way: a
// distant light shines along its turned -z (so it lights as in LightWave), a point light sits at
// (x, -y, z) of its drawing position and a spot light at (x, y, -z); both shine in all
// directions. A distant light's intensity goes to its diffuse alpha, which lighting ignores.
//
// Answers for scenes that do not say everything:
// - no camera item: the scene is seen from the origin, looking down -z, unrotated;
// - a channel the item does not have (beyond NumChannels, or without keys) reads 0 for
//   position and rotation and 1 for scale;
// - a parent chain that loops is ignored (the item is placed as if it had no parent, as one
//   whose parent names itself); a chain deeper than RENDER_ANCESTOR_CAPACITY keeps the nearest
//   ancestors;
// - a morph target beyond the object table, or with fewer points than the object, is not
//   blended;
// - a frame size without height (or width) takes the viewport's aspect, and a zoom of 0 the
//   default zoom RENDER_DEFAULT_ZOOM.
//
// Everything is evaluated afresh on every call: nothing is cached between frames or passes, and
// nothing is allocated. The renderer keeps only scratch space (the ancestor stack). It does not
// clear, swap, pace frames or load anything: scene/view.h draws a scene as a frame shows it.
#pragma once

#include "scene/scene.h"

constexpr int RENDER_ANCESTOR_CAPACITY = 200;
constexpr float RENDER_DEFAULT_ZOOM = 3.2f;
// The far plane: the single-precision value nearest to 1e14.
constexpr double RENDER_FAR_PLANE = 100000000376832.0;

// Motion channels 0..8: position x, y, z; heading, pitch, bank (radians); scale x, y, z.
constexpr int32_t RENDER_MOTION_CHANNELS = 9;

// The keys of the item's motion channel n: 0 when the item does not have it (beyond its
// channels, or without keys). 0 for a null item.
int32_t item_channel_keys(const SceneItem* item, int32_t n);

// Motion channel n of the item at time (seconds of scene time) as the renderer reads it: the
// envelope's value, local to the parent and before the unit scale; a channel the item does not
// have reads 0 for position and rotation and 1 for scale (channels 6 to 8). 0 for a null item.
float item_channel_value(const SceneItem* item, int32_t n, float time);

// Draws scene at its time_fraction. 0; -2 when scene is null.
int scene_render(Scene* scene);

// The scene time in seconds for the scene's time_fraction: last_frame / frames_per_second x
// time_fraction, so 0 when the scene starts and last_frame / frames_per_second at its end,
// whatever its first frame. 0 when scene is null.
float scene_render_time(const Scene* scene);

// Fills transform from the item's channels at time (seconds of scene time): position channels
// 0, 1, 2 x scale with z negated, heading, pitch and bank in degrees, scale channels 6, 7, 8, and
// the pivot (already x unit scale) moved to drawing axes and negated. Null transform or item:
// nothing.
void item_transform_compute(ItemTransform* transform, const SceneItem* item, float scale, float time);

// Loads the perspective of the zoom (its envelope at time, in seconds of scene time, else
// zoom_factor) and the frame aspect into the projection matrix, which stays selected:
// glFrustum(-w, w, -1 / zoom, 1 / zoom, 1, RENDER_FAR_PLANE) with w = aspect / zoom. Null: nothing.
void projection_setup(const Scene* scene, float time);

// Multiplies the current matrix by the inverse of the camera's placement: bank, pitch, heading,
// then the position (whose z was stored without negation). 0; -2 when camera is null.
int camera_view_apply(const SceneCamera* camera);

// The global ambient light: colour x intensity.
void ambient_setup(float red, float green, float blue, float intensity);

// Sets up and enables the light's gl_light. 0; -1 (OpenGL untouched) when gl_light is not one
// of GL_LIGHT0..GL_LIGHT7 or the type is not point, spot or distant; -2 when light is null.
int light_setup(const SceneLight* light);

// Disables the light's gl_light. 0; -1 when gl_light is not one of GL_LIGHT0..GL_LIGHT7; -2 when
// light is null.
int light_disable(const SceneLight* light);
