// LWOB reader: the chunk walk of a LightWave 5 object (an IFF FORM of type LWOB) into the same
// ObjectRecord as LWO2 objects, so that preparation and drawing need no second path. object_load
// (object/object_load.h) hands FORM LWOB files here and prepares the object afterwards.
//
// What is read: PNTS (as in LWO2), SRFS (one surface per name), POLS (U2 vertex counts and
// indices, then the I2 surface number counted from 1; a negative number is followed by the count
// of detail polygons, which come next in the list and are read as polygons of their own) and SURF:
// COLR (bytes, times the diffuse level of DIFF or VDIF), FLAG (smoothing, double-sided), TRAN and
// VTRN, SMAN, RFLT with RIMG (a spherical
// reflection map), and texture layers (CTEX, DTEX, STEX, RTEX, TTEX, LTEX, BTEX, each with its
// type name, TFLG axis, TSIZ, TCTR and TIMG). Images go through the same clip path as LWO2 images
// (surface_clip_register_name: name conversion, the search near the object, the texture registry); an
// image is only loaded when it is drawn.
//
// What the player draws of a surface: its colour, flags, one planar colour image map (the first)
// and a spherical reflection map. Everything else that shows in LightWave (cylindrical, spherical,
// cubic and front projections, procedural textures, image sequences, texture layers of other
// channels) is left out and the surface keeps its base colour there; one warning per surface names
// the object, the surface and what is not drawn. CRVS, PCHS and every other chunk and sub-chunk
// are stepped over. Nothing read from the file is trusted: reads go through the chunk and
// sub-chunk cursors, and damage ends the load with LWO2's "is damaged" message.
#pragma once

#include "object/lwo.h"

// The walk over reader->file (a FORM LWOB) into reader->object, which object_load has reset:
// 0; STATUS_FAILED (damaged, or no memory); STATUS_MISSING_ARGUMENT (object or file missing);
// STATUS_BAD_TEXTURE (an image cannot be used); STATUS_NOT_LWO2 (not LWOB: "Error : %s is not a
// LWOB file (LightWave 5) !"); STATUS_BAD_POLYGONS (neither polygons nor points: the LWO2
// message "has a bad polyCount definitions !"; points alone load and draw nothing).
int lwob_walk(LwoReader* reader);
