// Morph blending and endomorph weights: the object's shape for the current frame, worked out on
// the CPU in its point and normal arrays before it is drawn, and the opacity that a dissolve
// drives.
//
// A morph target blend mixes the object's rest shape with another object's rest shape, matched
// point by point by index (so both must come from the same mesh). Endomorphs are the object's own
// morph maps, each scaled by a weight that persists until it is set again; object_apply_morphs
// rebuilds points and normals from the rest shape every frame, so an object that has morph maps
// shows those and not a blend. Everything works in place on the arrays built at load time.
//
// This module does not evaluate envelopes (the scene renderer passes values), does not move
// surfaces drawn through a UV map (they keep their own vertex copies) and allocates nothing.
#pragma once

#include "object/object.h"

// opacity = value (1 - dissolve); drawing clamps it to 0..1. 0; -2 when object is null.
int object_set_opacity(ObjectRecord* object, float value);

// points = amount x target's rest points + (1 - amount) x own rest points, and the same for the
// normals when the object has them; amount 0 is the object's own shape, 1 the target's, values
// outside 0..1 extrapolate. 0; -2 when either is null; -1, nothing changed, when the target
// cannot be blended: it has fewer points than the object, or no rest normals while the object
// needs them, or either has no rest shape (a null object, a released one).
int object_morph_blend(ObjectRecord* object, const ObjectRecord* target, float amount);

// Sets the weight of the first morph slot whose name matches; a name that matches none changes
// nothing. A slot named without a "." (a form alone, "Smile") is compared with the part of a
// dotted scene name after its first "." ("Default.Smile"); otherwise names compare whole.
// Comparison is exact and case-sensitive. Null object or name: nothing.
void object_set_morph_weight(ObjectRecord* object, const char* name, float weight);

// points = rest points + the sum over the slots, in order, of deltas x weight, and normals =
// rest normals + the sum of the slots' morphed normals x weight (renormalised when drawn). Does
// nothing for an object without morph maps or points. Null object: nothing.
void object_apply_morphs(ObjectRecord* object);
