// LWO2 reader: the chunk walk of one layer of a LightWave object file (an IFF FORM of type LWO2,
// or LWO3 as LightWave 2015 and later write it) into an ObjectRecord. object_load
// (object/object_load.h) hands every form but LWOB here and prepares the object afterwards.
//
// A load reads one layer: the LAYR chunk the request names and the points, polygons, vertex maps
// and polygon tags that follow it up to the next LAYR (chunks before the first LAYR belong to the
// layer it opens; a file without LAYR is one layer, number 0). Surface tags, surfaces and clips
// are shared by all layers and read wherever they stand. Of the polygons, the layer's last FACE
// chunk is read as it is, and its last SUBD or PTCH chunk as a SubPatch cage that is refined
// (object/subpatch.h); points, surface tags, surfaces, still-image clips and UV, morph and SPOT
// vertex maps are read, everything else is skipped. LWO3 files share every chunk handler whose
// chunk is the same; their CLIP and SURF forms are read by object/lwo3.h. Surfaces and clips are
// read by object/surface.h, vertex maps by object/vmap.h, on the chunk walk of object/lwo.h.
//
// Envelopes (ENVL) are read by object/shading_envelope.h. It does not read curves, bones or
// metaballs, or any surface attribute but colour, sides, smoothing, transparency and image
// blocks. Forms other than LWO2 and LWO3 are refused,
// Modo's LXOB by name.
#pragma once

#include "object/lwo.h"

// The chunk walk over reader->file into reader->object (which object_load has reset), for the
// layer and SubPatch level of reader->request, ending with the refinement of the layer's
// SubPatches: 0; STATUS_FAILED (damaged, or no memory for an array); STATUS_MISSING_ARGUMENT
// (object or file missing); STATUS_NO_SUCH_LAYER; STATUS_BAD_TEXTURE (an image cannot be used);
// STATUS_NOT_LWO2 (neither LWO2 nor LWO3: "Error : %s is not a LWO2 file (LW 6.X+) !", or for
// Modo's LXOB "Error : %s is a Modo file (LXOB), not a LightWave object !"); STATUS_BAD_POLYGONS
// (no FACE, SUBD or PTCH polygons and no points in the layer; points alone load and draw nothing).
int lwo2_walk(LwoReader* reader);
