// Vertex maps: the VMAP and VMAD chunks of an LWO2 file, and the expansion of a UV map with
// per-polygon UVs into arrays that can be drawn directly.
//
// MORF maps fill the object's morph slots (offsets per point, z negated), and so do SPOT maps
// (morphed positions, kept as offsets from the points); TXUV maps fill its UV-map slots (one UV
// per point), TXUV VMADs the per-polygon UVs of the UV map of the same name, their polygons
// counted in the polygon chunk the VMAD refers to (lwo_polygon_group). Maps
// take slots in file order; the 65th morph map and the 33rd UV map on are ignored (with a
// warning). RGB and RGBA maps (vertex colours, VMAP per point and VMAD per polygon, the latter
// with or without a VMAP of its name) fill the colour-map slots, 9th on ignored (warned); a
// point a VMAP does not list gets alpha 0, the weight of no value (object.h, ColorMapSlot).
// Entries that name a point or polygon the object does not have are skipped, and a map that
// comes before the PNTS chunk is ignored, since its arrays are sized by the points.
//
// WGHT maps (bone weights, one value per entry; VMAP per point, VMAD per polygon) fill the
// weight-map slots by name, 33rd on ignored (warned), a map of another dimension ignored
// (warned); only the listed points get an entry.
//
// It does not read pick or normal maps, nor per-polygon morphs.
#pragma once

#include "object/lwo.h"

// VMAP, with reader->chunk at its data. 0; STATUS_FAILED only when there is no memory for the map.
int vmap_read(LwoReader* reader);

// VMAD, with reader->chunk at its data. 0; STATUS_FAILED only when there is no memory for the entries.
int vmap_read_polygon_map(LwoReader* reader);

// For surface (with its indices filled): finds its UV map and points it at the slot, builds the
// slot's vertices, tex_coords and vertex_points once (the points, then one extra vertex per
// triangle corner that has a per-polygon UV) and rewrites the surface's indices to use them.
// A surface whose map does not exist keeps uv_map null (warned). 0; STATUS_FAILED (no memory).
int vmap_uv_expand(ObjectRecord* object, int32_t surface);
