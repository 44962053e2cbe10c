// LWO2 reader: loads one LightWave object file (an IFF FORM of type LWO2) into an ObjectRecord.
//
// Only one layer of ordinary polygons (FACE) is read, with points, surface tags, surfaces,
// still-image clips and UV and morph vertex maps; everything else in the file is skipped.
// After the chunk walk the object is prepared for drawing.
#pragma once

#include "object/object.h"

// Loads path into object (zero-filled by its allocator). 0; -2 (object or path null); -16 (the
// file cannot be loaded: "Error while loading %s !"); -1 (reading or preparation failed).
// What was read before a failure stays in the record until object_release.
int object_load(ObjectRecord* object, const char* path, float unit_scale);

// Frees the arrays the record owns (not its clips) and sets them to null; counts stay.
// Safe to call twice. 0; -2 when object is null.
int object_release(ObjectRecord* object);
