// Look drawing: one frame record with the look's programs: the lights set, the opaque objects
// nearest first, then the transparent surfaces back to front.
//
// Per surface: its base channels at the frame's time (envelopes, object/shading_envelope.h) into
// the program's uniforms, its texture layers bound (look_layers_bind, with the UV maps it names on
// the fragment's slots), culling by its sides, blending by its opacity. A surface with a colour filter lets what shows through it be tinted
// by its colour: the blend takes the surface's base transparency and filter as one constant
// colour (layers that change the transparency change the covering, not the tint).
#pragma once

#include "render/look_program.h"
#include "scene/frame.h"

// The program of a variant (LookVariant), made when first asked for; null when it cannot be made
// (its surfaces are then not drawn).
typedef const LookProgram* (*LookProgramOf)(int32_t variant);

// Draws the frame of width x height pixels (its picture cleared to the backdrop, or its depth
// only when it is drawn over another), each surface with the variant of the channels it uses.
// 0; -2 for null.
int look_draw_frame(const Frame* frame, LookProgramOf program_of, int width, int height);
