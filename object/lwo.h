// LightWave object reading: the reader record of one object load and what the chunk walks of
// every form (LWOB in object/lwob.h, LWO2 and LWO3 in object/lwo2.h) and their chunk handlers
// (object/surface.h, object/vmap.h, object/lwo3.h) share: chunks and sub-chunks in the object
// readers' words, the point list, polygon fans, the object's tables and the walk over the chunks
// that fills them.
//
// Nothing read from the file is trusted: every value goes through a Cursor bounded by its chunk
// (and sub-chunk), and a chunk, sub-chunk, text or index that runs past the end of what holds it
// ends the load with a message saying the file is damaged (core/iff.h).
//
// It does not know any form's chunks beyond PNTS, which LWOB and LWO2 write alike, nor choose a
// reader (object/object_load.h does) or prepare the object.
#pragma once

#include "core/cursor.h"
#include "core/iff.h"
#include "object/object.h"
#include "object/object_load.h"
#include "object/subpatch.h"
#include "storage/file.h"

#include <cstdint>

// One POLS chunk of the layer that the walk reads: the layer's last FACE chunk, and its last SUBD
// or PTCH chunk. Their polygons stand in the object's table in file order, from first.
struct LwoPolygonGroup {
    uint32_t offset; // file offset of the chunk's data
    uint32_t size;
    uint32_t type; // FACE, SUBD or PTCH
    int32_t first;
    int32_t count;
};

// The reader context of one load; loads are never interleaved.
struct LwoReader {
    ObjectRecord* object;
    const FileBuffer* file; // path (for messages and the image search) and the whole file
    ObjectRequest request;  // zero-filled: the first layer, SubPatches drawn as their cage, strict
    uint32_t form_type;     // LWOB, LWO2 or LWO3
    Cursor walk;            // the chunk walk's position in the file
    IffChunk chunk;         // the chunk being read: its ID, its size and its data, and no more
    uint32_t layer_begin;   // file offsets of the headers of the layer's first chunk and of the
    uint32_t layer_end;     // first chunk after it
    uint32_t layer_chunk;   // file offset of the header of the layer's LAYR chunk (0: none)
    int32_t points_read;    // 1 once the layer's PNTS chunk is read: vertex maps are sized by it
    int32_t points_found;   // 1 when the pre-scan met a PNTS chunk of at least one point in the layer
    int32_t envelopes_read; // ENVL chunks read so far: the slot of the next one
    int32_t group_count;
    LwoPolygonGroup groups[2];
    int32_t triangle_capacity;
    SubpatchCage cage; // the patch polygons, for refinement after the walk
};

// The form header: "FORM", its size, then the form type; chunks start after it.
constexpr uint32_t LWO_FIRST_CHUNK = 12;
// The bytes of a chunk header: its ID and its U4 size.
constexpr uint32_t LWO_CHUNK_HEADER = 8;

// VX: two bytes, or four when the first is 0xFF (the low three bytes are the index). Inline, as
// the Cursor's reads are, for the per-polygon loops.
inline uint32_t lwo_vx(Cursor* cursor) {
    if (iff_has(cursor, 1) && cursor->data[cursor->position] == 0xFF) return iff_u32(cursor) & 0x00FFFFFFu;
    return iff_u16(cursor);
}

// Reports "Error : %s is damaged (...) !" for the file, with detail formatted from reason and the
// four characters of id. STATUS_FAILED.
int lwo_damaged(const LwoReader* reader, const char* reason, uint32_t id);

// Reads the header of the chunk at reader->walk's position into reader->chunk, bounding its data.
// 0, or STATUS_FAILED (reported as damaged) when the header or data does not fit in the file.
int lwo_chunk_begin(LwoReader* reader);

// Moves reader->walk past the chunk lwo_chunk_begin opened, and its pad byte.
void lwo_chunk_end(LwoReader* reader);

// Reads a sub-chunk header (ID4 and a size of size_bytes: IFF_SIZE_U2 in LWOB and LWO2,
// IFF_SIZE_U4 in LWO3's forms) from parent into sub, bounding its data. 0, or STATUS_FAILED
// (reported as damaged, naming the chunk being read) when the header or the data does not fit.
int lwo_sub_begin(LwoReader* reader, Cursor* parent, uint32_t size_bytes, IffChunk* sub);

// Moves parent past the sub-chunk lwo_sub_begin opened, and its pad byte. STATUS_FAILED
// (reported as damaged) when a value was read past the sub-chunk's end, else 0.
int lwo_sub_end(LwoReader* reader, Cursor* parent, const IffChunk* sub);

// PNTS, with reader->chunk at its data: size / 12 points, z negated for drawing. 0; STATUS_FAILED
// (a second point list, reported as damaged; or no memory).
int lwo_read_points(LwoReader* reader);

// Appends the triangle (a, b, c) of polygon to the object's triangles, within the capacity the
// pre-scan counted (reader->triangle_capacity); beyond it nothing is added.
void lwo_add_triangle(LwoReader* reader, int32_t polygon, uint32_t a, uint32_t b, uint32_t c);

// Reads a polygon's corners with vertex (LWO2's VX or LWOB's U2 indices) and appends the fan
// around its first corner, in the order first, previous, next, as triangles of polygon. One and
// two corners give one degenerate triangle; none gives none.
void lwo_add_fan(LwoReader* reader, int32_t polygon, uint32_t corners, uint32_t (*vertex)(Cursor*));

// The number of triangles lwo_add_fan makes of a polygon of corners, for the pre-scans' counts.
inline uint32_t lwo_fan_triangles(uint32_t corners) {
    return corners >= 3 ? corners - 2 : (corners > 0 ? 1 : 0);
}

// count zero-filled surface records in place of the object's (a second name list replaces the
// first rather than leaving its array behind). 0; STATUS_FAILED without memory (logged).
int lwo_new_surfaces(LwoReader* reader, int32_t count);

// The polygon, triangle and clip tables, each allocated once with the size the pre-scan counted.
// 0; STATUS_FAILED without memory (logged).
int lwo_allocate_geometry(LwoReader* reader);

// Every corner must name a point of the object: drawing and normals index the points with them.
// 0, or STATUS_FAILED ("Error : %s is damaged (polygon %d names point %d of %d) !").
int lwo_check_corners(const LwoReader* reader);

// What the chunk walk calls for the object's tables and for every chunk (LWO2 and LWOB each have
// their own): 0 or the status that ends the walk.
typedef int (*LwoStep)(LwoReader* reader);

// The walk after a pre-scan: an object with neither polygons nor points is refused
// (STATUS_BAD_POLYGONS, "has a bad polyCount definitions !"); one of points alone (a point
// cloud, a particle emitter, a layer of bones) is read and draws nothing. Then allocate makes
// the tables, every chunk from reader->walk's position goes to dispatch (a chunk that ends inside
// a value is damaged: STATUS_FAILED), and every corner is checked.
int lwo_walk_chunks(LwoReader* reader, LwoStep allocate, LwoStep dispatch);

// The polygon chunk that the PTAG or VMAD chunk being read refers to: the layer's last polygon
// chunk before it, or its first one when none comes before (a tag chunk written ahead of its
// polygons). Null when the layer has none.
const LwoPolygonGroup* lwo_polygon_group(const LwoReader* reader);
