// Object preparation: turns what the LWO2 reader read into what drawing and morph blending use
// every frame, once per load.
//
// It builds one triangle index list per surface; for each surface that polygons use and that
// has an image or a planar projection, one (u, v) pair per point, planar where the surface is
// planar-mapped with an image and zero otherwise, and for a UV-mapped one the expanded UV map
// (projection 6); face and vertex normals of length unit_scale when some surface is smooth or
// reflective (also for the fully morphed shape of every morph map); and whether back faces are
// culled. Surfaces that no polygon uses get no arrays: memory follows the surfaces that are
// drawn, not every name of the TAGS chunk. The points and normals stay the rest shape: a frame's
// morphed shape is a copy of its own.
//
// It does not smooth by angle or split normals at surface borders: a vertex normal is the plain
// average of the face normals around the point. Nothing here runs per frame.
#pragma once

#include "object/object.h"

// Prepares an object the reader has filled. 0; STATUS_FAILED (no memory for an array, reported
// naming the object's path); STATUS_MISSING_ARGUMENT (object null).
int object_prepare(ObjectRecord* object);
