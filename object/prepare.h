// Object preparation: turns what the LWO2 reader read into what drawing and morph blending use
// every frame, once per load.
//
// It builds one triangle index list per surface, planar texture coordinates (projection 1) or
// the expanded UV map (projection 6), face and vertex normals of length unit_scale when some
// surface is smooth or reflective (also for the fully morphed shape of every morph map), and
// decides whether back faces are culled. The points and normals stay the rest shape: a frame's
// morphed shape is a copy of its own.
//
// It does not smooth by angle or split normals at surface borders: a vertex normal is the plain
// average of the face normals around the point. Nothing here runs per frame.
#pragma once

#include "object/object.h"

// Prepares an object the reader has filled. 0; STATUS_FAILED (no memory for an array, reported
// naming the object's path); STATUS_MISSING_ARGUMENT (object null).
int object_prepare(ObjectRecord* object);
