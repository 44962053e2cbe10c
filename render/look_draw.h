// Look drawing: one frame record with the look's program: the camera and the lights set, the
// opaque surfaces of every object, then the transparent ones back to front.
//
// Per surface: its base channels into the program's uniforms, its texture layers bound
// (look_layers_bind, with the UV maps it names on the fragment's slots), culling by its sides,
// blending by its opacity. A surface with a colour filter lets what shows through it be tinted
// by its colour: the blend takes the surface's base transparency and filter as one constant
// colour (layers that change the transparency change the covering, not the tint).
#pragma once

#include "render/look_program.h"
#include "scene/frame.h"

// Draws the frame (its picture cleared to the backdrop, or its depth only when it is drawn over
// another). 0; -2 for null.
int look_draw_frame(const Frame* frame, const LookProgram* program, int width, int height);
