// Classic scene rendering: draws one frame record (scene/frame.h) with fixed-function OpenGL 1.1,
// the drawing the bundled show was made for.
//
// The placements are rebuilt on OpenGL's matrix stack from the frame's transforms, call by call
// as the show was drawn and checked: the driver derives its normal matrix from how a modelview was
// built, so the same chain of rotations and moves lights the content to the same pixels. The frame's
// own matrices are for the other backends and the tools.
//
// Lights keep the axes the content was lit with. The prepared vertex normals point to the side of
// a polygon that back-face culling removes, and each light type meets that its own way: a
// distant light shines along its turned -z (so it lights as in LightWave), a point light sits at
// (x, -y, z) of its drawing position and a spot light at (x, y, -z); both shine in all
// directions. A distant light's intensity goes to its diffuse alpha, which lighting ignores. Only
// the first eight lights of the scene's list light it (OpenGL 1.1 has eight); a light's own
// parents do not move it.
//
// Nothing is evaluated here and nothing is allocated. It does not clear, swap or pace frames:
// render/classic.h draws a frame record as a frame shows it.
#pragma once

#include "scene/frame.h"

constexpr int CLASSIC_LIGHT_COUNT = 8;

// Draws the frame's objects as lit and seen by its camera: polygon mode, projection, camera,
// lights, the default material, every object in two passes, lights off again. 0; -2 when frame
// or its scene is null.
int scene_render(const Frame* frame);

// Loads the frame's perspective into the projection matrix, which stays selected:
// glFrustum(-w, w, -h, h, 1, FRAME_FAR_PLANE) with w and h the camera's half width and height.
// Null: nothing.
void projection_setup(const Frame* frame);

// Multiplies the current matrix by the inverse of a camera's (or its ancestor's) placement: bank,
// pitch, heading, then the position. 0; -2 when transform is null.
int camera_view_apply(const ItemTransform* transform);

// The frame's camera: its own inverse placement, then its ancestors' from the nearest out; the
// free camera's view matrix as it is.
void classic_camera_apply(const Frame* frame);

// The global ambient light: the frame's ambient colour x intensity.
void ambient_setup(const float ambient[3]);

// Sets up and enables GL_LIGHT0 + the light's number. 0; -1 (OpenGL untouched) when the number
// is beyond the eighth or the type is not point, spot or distant; -2 when frame or light is null.
int light_setup(const Frame* frame, const FrameLight* light);

// Disables the light's GL_LIGHT0 + number. 0; -1 when the number is beyond the eighth; -2 for
// null.
int light_disable(const FrameLight* light);
