// Classic object drawing: one object of a frame record (its shape, opacity and scroll as the frame
// worked them out) on the screen with OpenGL 1.1 vertex arrays, one glDrawElements call per
// surface, with the surface's colour, lighting, blending and texture set up just before it.
//
// The classic scene renderer places the object with object_transform_apply and calls object_draw
// twice per frame: pass 0 draws the opaque surfaces with depth writes; pass 1 draws the
// transparent surfaces and then the sphere-mapped reflection layers over the finished depth
// buffer, without depth writes. Each surface resets the state it depends on, so drawing keeps
// nothing between calls and leaves OpenGL as the last surface set it, with the matrix mode
// GL_MODELVIEW.
//
// Surfaces drawn through a UV map (projection 6) take their positions, texture coordinates and,
// when lit or sphere-mapped, normals from the map's expanded arrays, built at load time; they do
// not follow morphs and get no reflection layer. A projection-6 surface whose UV map does not
// exist has nothing to take coordinates from: it is drawn from the object's points in its base
// colour, without its image (a reflective one keeps its sphere map, which needs no coordinates).
// A textured surface without a projection (no PROJ in its block) shows its texture at the
// coordinates (0, 0) and is never scrolled: no texture matrix is pushed for it.
//
// This module does not evaluate anything of the scene, does not set up lights, the camera or the
// projection, and allocates nothing.
#pragma once

#include "scene/frame.h"

enum DrawPass : int {
    DRAW_PASS_OPAQUE = 0,  // opaque surfaces with depth writes
    DRAW_PASS_BLENDED = 1, // transparent surfaces, then reflection layers, no depth writes
};

enum SurfaceKind : int {
    SURFACE_KIND_OPAQUE = 0,
    SURFACE_KIND_TRANSPARENT = 1,
    SURFACE_KIND_REFLECTION = 2, // the sphere-mapped second image of reflective surfaces
};

// Multiplies the current matrix by the placement: translate to the position, rotate by heading
// (about -y), pitch (about -x) and bank (about z), translate by the pivot offset, scale by
// factor x scale. The renderer passes 1 for ancestors and the scene's unit scale for the object
// itself. 0; -2 when transform is null.
int object_transform_apply(const ItemTransform* transform, float factor);

// Reads the colour-material mode (face and parameter) that the surfaces' colours are given to
// along with the current colour: whoever draws text between frames may have changed it. The
// renderer calls it once per scene it draws, before the objects; until the first call OpenGL's
// defaults are taken. Needs a current context.
void object_draw_prepare(void);

// Draws one pass (DrawPass) of the frame's object; any other pass draws nothing. 0; -2 when drawn
// or its object is null; -14 when the object is a morph target (it is only blended towards).
int object_draw(const FrameObject* drawn, float scroll_offset, int pass);

// Draws the object's surfaces of one SurfaceKind; an unknown kind draws nothing. Null: nothing.
void object_draw_surfaces(const FrameObject* drawn, float scroll_offset, int kind);

// The state of surface index before its draw call, and what it must undo after (the texture
// matrix and the texture environment). An index outside the surfaces does nothing.
void surface_state_begin(const FrameObject* drawn, float scroll_offset, int32_t index);
void surface_state_end(const FrameObject* drawn, int32_t index);
