// Shading reading: what LightWave's SURF and CLIP chunks say about a surface, into its
// SurfaceShading (object/shading.h), for the LightWave look and for reports.
//
// The classic fields of a surface keep their own reader (object/surface.h, object/lwob.h) and its
// rules; these readers run beside it over the same chunks and never change those fields, except
// that a clip cloning another (XREF) or an image sequence (ISEQ) gives the clip record its
// image, which the classic fields then show as they show a still image.
//
// Every value is read through a bounded cursor. A surface's shading is what LightWave draws and
// the classic backend never needed, so a sub-chunk cut short or a nested sub-chunk that does not
// fit is warned once for the surface and what came before it kept, rather than refusing a file
// that loaded before; only a lack of memory ends the load.
#pragma once

#include "object/lwo.h"

// The texture layers one surface keeps (a file may hold more blocks: they are warned and left
// out), and the frames one image sequence registers (each is decoded at load).
constexpr int32_t SHADING_LAYER_LIMIT = 64;
constexpr int32_t SHADING_SEQUENCE_LIMIT = 120;

// 1 for the ID of a surface sub-chunk that shading_read_attribute reads (base channels, SMAN,
// SIDE, RIMG, VCOL), else 0: LWO3's surface walk hands those to surface_attribute_read.
int shading_read_is_base(uint32_t id);

// One sub-chunk of an LWO2 (or LWO3) surface: the base channels, their envelopes, smoothing,
// sides, the reflection image and the vertex colour map into the surface's shading. Reads a copy
// of sub's data.
void shading_read_attribute(LwoReader* reader, const IffChunk* sub, int32_t surface);

// Every BLOK among the sub-chunks of an LWO2 SURF chunk (subs: its data after name and source)
// into the surface's layers, in LightWave's order (by ordinal, equal ordinals in file order).
// 0; STATUS_FAILED without memory (logged).
int shading_read_blocks(LwoReader* reader, Cursor subs, int32_t surface);

// A CLIP sub-chunk other than STIL for the clip's record: XREF (the clip shows the image of the
// clip it clones, read before it) and ISEQ (its frames registered, the record showing the first).
// 0; STATUS_FAILED without memory (logged).
int shading_read_clip_attribute(LwoReader* reader, const IffChunk* sub, TextureRecord* record,
                                uint32_t index);

// The sub-chunks of an LWOB SURF chunk (subs: its data after the name): levels, flags, the
// reflection image and every texture layer (CTEX ... BTEX) in file order. Images that the
// classic reader did not register are registered here without a word when they cannot be used
// (that reader's warning names the layers it does not draw). 0; STATUS_FAILED without memory.
int shading_read_lwob_surface(LwoReader* reader, Cursor subs, int32_t surface);
