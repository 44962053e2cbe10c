// Morph blending and endomorph weights: the shape an object shows at one moment, worked out on the
// CPU from its rest shape into arrays the caller owns (a frame record keeps one copy per drawn
// object, scene/frame.h).
//
// A morph target blend mixes the object's rest shape with another object's rest shape, matched
// point by point by index (so both must come from the same mesh). Endomorphs are the object's own
// morph maps, each scaled by a weight the scene animates; an object that has morph maps shows
// those and not a blend (the caller decides which to call).
//
// This module does not evaluate envelopes (the caller passes values), does not move surfaces
// drawn through a UV map (they keep their own vertex copies), never writes the object and
// allocates nothing.
#pragma once

#include "object/object.h"

// 1 when the object can be blended towards target: the target has at least the object's points
// and, when the object needs normals, normals of its own; both have their rest shape (a null
// object, a released one has none). 0 otherwise, and for null arguments.
int object_morph_fits(const ObjectRecord* object, const ObjectRecord* target);

// points = amount x target's rest points + (1 - amount) x own rest points (point_count triples),
// and the same for normals when normals is not null and the object needs them; amount 0 is the
// object's own shape, 1 the target's, values outside 0..1 extrapolate. 0; -2 when object, target
// or points is null; -1, nothing written, when object_morph_fits says no.
int object_morph_blend(const ObjectRecord* object, const ObjectRecord* target, float amount, float* points,
                       float* normals);

// Sets weights[m] for the first morph slot m whose name matches; a name that matches none changes
// nothing. A slot named without a "." (a form alone, "Smile") is compared with the part of a
// dotted scene name after its first "." ("Default.Smile"); otherwise names compare whole.
// Comparison is exact and case-sensitive. weights holds OBJECT_MORPH_CAPACITY entries. Null
// object, name or weights: nothing.
void object_set_morph_weight(const ObjectRecord* object, const char* name, float weight, float* weights);

// points = rest points + the sum over the slots, in order, of deltas x weights[slot], and, when
// normals is not null and the object has normals, normals = rest normals + the sum of the slots'
// morphed normals x weight (a sum of full normals: drawing renormalises). Nothing for an object
// without morph maps or points, or a null argument but normals.
void object_apply_morphs(const ObjectRecord* object, const float* weights, float* points, float* normals);
