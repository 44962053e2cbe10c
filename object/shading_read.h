// Shading reading: what the sub-chunks of an LWO2 (or LWO3) SURF chunk say about a surface, into
// its SurfaceShading (object/shading.h), for the LightWave look and for reports: the base
// channels with their envelopes' indices, smoothing, sides, the reflection image, the vertex
// colour map, and every texture block (image map, procedural, gradient) as a texture layer, in
// LightWave's order, with its own placement.
//
// It does not read clips (their clones and image sequences are object/shading_clip.h's), the
// surfaces of LightWave 5 (object/shading_lwob.h, which shares the walk of one surface below),
// or LWO3's node graphs and texture forms (object/nodes.h). The classic fields of a surface keep
// their own reader (object/surface.h) and its rules; this one runs beside it over the same chunks
// and never changes those fields.
//
// Every value is read through a bounded cursor. A surface's shading is what LightWave draws and
// the classic backend never needed, so a sub-chunk cut short or a nested sub-chunk that does not
// fit is warned once for the surface and what came before it kept, rather than refusing a file
// that loaded before; only a lack of memory ends the load.
#pragma once

#include "object/lwo.h"

// The texture layers one surface keeps (a file may hold more blocks: they are warned and left
// out).
constexpr int32_t SHADING_LAYER_LIMIT = 64;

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

// One surface's walk, shared with the LightWave 5 reader (object/shading_lwob.h): what its
// warnings name, and whether damage was said already.
struct ShadingWalk {
    LwoReader* reader;
    SurfaceRecord* surface;
    int damaged; // 1 once the surface's one warning about damaged shading was logged
};

// The walk of the surface with that index.
ShadingWalk shading_read_walk(LwoReader* reader, int32_t surface);

// A sub-chunk of what the classic walk does not check (a value cut short, a nested sub-chunk
// that does not fit): one warning per surface, and the layer keeps what came before it.
void shading_read_damaged(ShadingWalk* walk, uint32_t id);

// The next sub-chunk (ID4, U2 size, data, pad byte) of parent, read without a report: 1 with
// sub filled, 0 at parent's end, -1 when the header or data does not fit (parent is then at its
// end).
int shading_read_next(Cursor* parent, IffChunk* sub);

// Three F4 into out, which keeps its values when they are cut short.
void shading_read_vector(Cursor* data, float* out);

// The layers block of a surface, count layers (at most SHADING_LAYER_LIMIT kept, the rest
// warned; a second SURF chunk of the surface replaces the layers of the first). The block is the
// surface's, released by shading_release (object/shading.h). 0; STATUS_FAILED without memory.
int shading_read_allocate_layers(ShadingWalk* walk, int32_t count);

// 1 for a procedural whose data starts with an integer count before its F4 values (LWO2's FUNC
// data, LWOB's TIP0 before TFP0...): how params lays out what LightWave writes.
int shading_read_function_counts_first(int32_t kind);
