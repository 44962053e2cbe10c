// LWS reader: turns the text of one LightWave scene file (LightWave 6 and later) into a Scene.
//
// Only the keywords the player needs are read: timing, frame size, zoom, backdrop and ambient
// light, the objects to load, null objects, lights, the camera, motion channels with their
// envelopes, parents, pivots, morph targets, endomorph weights and dissolve; every other line is
// skipped. Each object line's object is loaded by the loader the read is handed
// (scene/lws_read.h). The reader does not open the scene file (scene_load does), decide how
// objects are found or what a failed one means (the loader does), check what it reads for sense
// beyond staying inside its buffers and tables, or keep anything after the call: all it keeps
// while it reads is in the read's record.
//
// LoadObjectLayer N asks for layer N of the object file (LightWave counts from 1; the LAYR chunk
// numbered N - 1), its SubPatches refined to the level of the item's SubPatchLevel line (its
// first number), else SUBPATCH_DEFAULT_LEVEL. The pre-pass announces every such line's path to
// the loader, so that a file several lines name can be read once. The layer's pivot is the
// item's until a PivotPosition line of the item sets it; the layer's parent layer is the item's
// parent where the item has no ParentItem line (the first item of the same file's parent layer).
//
// Input as it exists: lines as scene/lws_text.h reads them (the last line too, with or without a
// line end). LightWave 9 and later (version 4 and up on the line after "LWSC") write an item id after
// the keyword of LoadObjectLayer (after the layer number), AddLight, AddCamera and AddNullObject;
// it is stepped over. Versions 1 and 2 (LightWave 5) are scene/lws5.h's, whose reader takes the
// same record.
#pragma once

#include "scene/lws_read.h"

#include <cstdint>

// Reads read->file into read->scene (see LwsRead for what the caller sets): a pre-pass for the
// object count, the paths the loader is told to expect, ViewZoomFactor and GridSize (grid_size,
// unit_scale), then the main pass. The progress (may be null) gets 0 after the pre-pass and the
// share of objects loaded after each object. A text without the "LWSC" header, or of a version
// before LightWave 6, is read all the same with a warning. 0 when the data has been read;
// STATUS_FAILED when an object fails to load (said where it failed; the items read so far stay
// in the scene) or memory runs out; STATUS_MISSING_ARGUMENT when the scene, the file or the
// loader's load is missing.
int lws_read(LwsRead* read);

// The keyword of entry index (from 0) of the table the main pass acts on, or null past the last:
// what tools that make scene text (the fuzz mutator) put on lines to reach every handler.
const char* lws_keyword_name(int32_t index);
