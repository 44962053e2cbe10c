// LWO2 reader: loads one layer of a LightWave object file (an IFF FORM of type LWO2, or LWO3 as
// LightWave 2015 and later write it) into an ObjectRecord. object_load hands LightWave 5 objects
// (FORM LWOB) to object/lwob.h, which shares the chunk walk helpers declared here.
//
// A load reads one layer: the LAYR chunk the request names and the points, polygons, vertex maps
// and polygon tags that follow it up to the next LAYR (chunks before the first LAYR belong to the
// layer it opens; a file without LAYR is one layer, number 0). Surface tags, surfaces and clips
// are shared by all layers and read wherever they stand. Of the polygons, the layer's last FACE
// chunk is read as it is, and its last SUBD or PTCH chunk as a SubPatch cage that is refined
// (object/subpatch.h); points, surface tags, surfaces, still-image clips and UV, morph and SPOT
// vertex maps are read, everything else is skipped. LWO3 files share every chunk handler whose
// chunk is the same; their CLIP and SURF forms are read by object/lwo3.h. After the chunk walk
// the object is prepared for drawing (object/prepare.h).
//
// Nothing read from the file is trusted: every value goes through a Cursor bounded by its
// chunk (and sub-chunk), and a chunk, sub-chunk, text or index that runs past the end of what
// holds it ends the load with a message saying the file is damaged. A chunk or sub-chunk of odd
// size is followed by the IFF pad byte, which is stepped over.
//
// It does not read curves, bones or metaballs, envelopes, or any surface attribute but colour,
// sides, smoothing, transparency and image blocks. Modo's LXOB files are refused as such.
#pragma once

#include "core/cursor.h"
#include "object/object.h"
#include "object/subpatch.h"
#include "storage/file.h"

#include <cstdint>
#include <cstring>

// The chunk and sub-chunk IDs as the big-endian 32-bit values the reader compares.
constexpr uint32_t lwo2_id(const char (&id)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(id[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 8) | static_cast<uint8_t>(id[3]);
}

// The layer a load asks for when nothing names one: the lowest-numbered layer of the file, which
// LightWave's modeler shows first.
constexpr int32_t OBJECT_FIRST_LAYER = 0;

// What a load reads of an object file: the layer as scenes number it (LoadObjectLayer N reads the
// LAYR chunk whose number is N - 1), or OBJECT_FIRST_LAYER; and the level SubPatches are refined
// to.
struct ObjectRequest {
    int32_t layer;
    int32_t subpatch_level;
};

// One POLS chunk of the layer that the walk reads: the layer's last FACE chunk, and its last SUBD
// or PTCH chunk. Their polygons stand in the object's table in file order, from first.
struct Lwo2PolygonGroup {
    uint32_t offset; // file offset of the chunk's data
    uint32_t size;
    uint32_t type; // FACE, SUBD or PTCH
    int32_t first;
    int32_t count;
};

// The reader context of one load; loads are never interleaved.
struct Lwo2Reader {
    ObjectRecord* object;
    const FileBuffer* file; // path (for messages and the image search) and the whole file
    ObjectRequest request;  // zero-filled: the first layer, SubPatches drawn as their cage
    uint32_t form_type;     // LWO2 or LWO3
    Cursor walk;            // the chunk walk's position in the file
    uint32_t chunk_id;
    uint32_t chunk_size;
    Cursor chunk; // the data of the chunk being read, and no more
    uint32_t sub_id;
    uint32_t sub_size;
    uint32_t layer_begin; // file offsets of the headers of the layer's first chunk and of the
    uint32_t layer_end;   // first chunk after it
    uint32_t layer_chunk; // file offset of the header of the layer's LAYR chunk (0: none)
    int32_t points_read;  // 1 once the layer's PNTS chunk is read: vertex maps are sized by it
    int32_t group_count;
    Lwo2PolygonGroup groups[2];
    int32_t triangle_capacity;
    SubpatchCage cage; // the patch polygons, for refinement after the walk
};

// How loads treat content they cannot use. Strict (the default, the bundled show's rules): an
// image that cannot be used refuses its object (-18), and a scene refuses an object that does
// not load. Forgiving (content the user names): the surfaces of such an image are drawn without
// it, and a scene keeps an object that does not load as a null item, each with one warning
// naming what is left out, where, and why. Kept until changed.
void object_set_forgiving(int on);
int object_forgiving(void);

// Loads the first layer of path (an LWO2, LWO3 or LWOB file) into object (zero-filled by its
// allocator), SubPatches at the default level. 0; -2 (object or path null); -16 (the file cannot be loaded: "Error while
// loading %s !", only when the loader said nothing; or no block for its file buffer: "Not enough
// memory for the file buffer of %s"); -1 (reading or preparation failed). What was
// read before a failure stays in the record until object_release.
int object_load(ObjectRecord* object, const char* path, float unit_scale);

// As object_load, from a file already in memory (borrowed, not kept): path names it in messages
// and is where its images are looked for. For fuzzing, benchmarks and tools.
int object_load_bytes(ObjectRecord* object, const char* path, const void* data, uint32_t size,
                      float unit_scale);

// As object_load, for what request asks of a file already loaded (borrowed, not kept; its path
// names it in messages): path becomes the record's path. The scene reader loads each file once
// for all the layers it names. 0; -2 (an argument null); -1 (reading or preparation failed).
int object_load_layer(ObjectRecord* object, const char* path, const FileBuffer* file,
                      const ObjectRequest* request, float unit_scale);

// Frees the arrays the record owns, its clips among them (each released from the texture
// registry first, texture_release), and sets them to null; counts stay. Safe to call twice.
// 0; -2 when object is null.
int object_release(ObjectRecord* object);

// Reads the header of the chunk at reader->walk's position into chunk_id / chunk_size and bounds
// reader->chunk to its data. 0, or -1 (reported as damaged) when the header or data does not fit.
int lwo2_chunk_begin(Lwo2Reader* reader);

// Moves reader->walk past the chunk lwo2_chunk_begin opened, and its pad byte.
void lwo2_chunk_end(Lwo2Reader* reader);

// PNTS, with reader->chunk at its data: size / 12 points, z negated for drawing. 0; -1 (a second
// point list, reported as damaged; or no memory).
int lwo2_read_points(Lwo2Reader* reader);

// Appends the triangle (a, b, c) of polygon to the object's triangles, within the capacity the
// pre-scan counted (reader->triangle_capacity); beyond it nothing is added.
void lwo2_add_triangle(Lwo2Reader* reader, int32_t polygon, uint32_t a, uint32_t b, uint32_t c);

// Reads a polygon's corners with vertex (LWO2's VX or LWOB's U2 indices) and appends the fan
// around its first corner, in the order first, previous, next, as triangles of polygon. One and
// two corners give one degenerate triangle; none gives none.
void lwo2_add_fan(Lwo2Reader* reader, int32_t polygon, uint32_t corners, uint32_t (*vertex)(Cursor*));

// The number of triangles lwo2_add_fan makes of a polygon of corners, for the pre-scans' counts.
inline uint32_t lwo2_fan_triangles(uint32_t corners) {
    return corners >= 3 ? corners - 2 : (corners > 0 ? 1 : 0);
}

// count zero-filled surface records in place of the object's (a second name list replaces the
// first rather than leaving its array behind). 0; -1 without memory (logged).
int lwo2_new_surfaces(ObjectRecord* object, int32_t count);

// The polygon, triangle and clip tables, each allocated once with the size the pre-scan counted.
// 0; -1 without memory (logged).
int lwo2_allocate_geometry(Lwo2Reader* reader);

// Every corner must name a point of the object: drawing and normals index the points with them.
// 0, or -1 ("Error : %s is damaged (polygon %d names point %d of %d) !").
int lwo2_check_corners(const Lwo2Reader* reader);

// What the chunk walk calls for the object's tables and for every chunk (LWO2 and LWOB each have
// their own): 0 or the status that ends the walk.
typedef int (*Lwo2Step)(Lwo2Reader* reader);

// The walk after a pre-scan: an object without polygons is refused (-20, "has a bad polyCount
// definitions !"), allocate makes the tables, every chunk from reader->walk's position goes to
// dispatch (a chunk that ends inside a value is damaged: -1), and every corner is checked.
int lwo2_walk_chunks(Lwo2Reader* reader, Lwo2Step allocate, Lwo2Step dispatch);

// The chunk walk over reader->file into reader->object (which object_load has reset), for the
// layer and SubPatch level of reader->request, ending with the refinement of the layer's
// SubPatches: 0; -1 (damaged, or no memory for an array); -2 (object or file missing); -17 (no
// such layer); -18 (an image cannot be used); -19 (neither LWO2 nor LWO3); -20 (no FACE, SUBD or
// PTCH polygons in the layer).
int lwo2_walk(Lwo2Reader* reader);

// Helpers of the chunk readers (object/surface.cpp, object/vmap.cpp).

// The Cursor's big-endian reads, inline because the per-point and per-polygon loops make
// millions of them: the same rule, a read that would pass the end fails the cursor and gives 0.
// A Cursor's position never passes its size (a failed read stops at the end).
inline int lwo2_has(const Cursor* cursor, uint32_t count) {
    return cursor->size - cursor->position >= count;
}

inline uint16_t lwo2_u16(Cursor* cursor) {
    if (!lwo2_has(cursor, 2)) {
        cursor_skip(cursor, 2);
        return 0;
    }
    const uint8_t* b = cursor->data + cursor->position;
    cursor->position += 2;
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

inline uint32_t lwo2_u32(Cursor* cursor) {
    if (!lwo2_has(cursor, 4)) {
        cursor_skip(cursor, 4);
        return 0;
    }
    const uint8_t* b = cursor->data + cursor->position;
    cursor->position += 4;
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

inline float lwo2_f32(Cursor* cursor) {
    uint32_t bits = lwo2_u32(cursor);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

inline uint32_t lwo2_left(const Cursor* cursor) {
    return cursor->size - cursor->position;
}

// VX: two bytes, or four when the first is 0xFF (the low three bytes are the index).
inline uint32_t lwo2_vx(Cursor* cursor) {
    if (lwo2_has(cursor, 1) && cursor->data[cursor->position] == 0xFF) return lwo2_u32(cursor) & 0x00FFFFFFu;
    return lwo2_u16(cursor);
}

// S0 into a TEXT_SIZE buffer, cut to TEXT_MAX characters, stepping over its pad byte. A text
// without its NUL fails the cursor and gives "".
void lwo2_text(Cursor* cursor, char* out);

// Reads a sub-chunk header (ID4, U2 size) from parent into reader->sub_id / sub_size and sets
// sub to its data. 0, or -1 (reported as damaged) when the header or the data does not fit.
int lwo2_sub_begin(Lwo2Reader* reader, Cursor* parent, Cursor* sub);

// Moves parent past the sub-chunk (of that id) that lwo2_sub_begin opened, and its pad byte.
// -1 (reported as damaged) when a value was read past the sub-chunk's end, else 0.
int lwo2_sub_end(Lwo2Reader* reader, Cursor* parent, const Cursor* sub, uint32_t id);

// Reports "Error : %s is damaged (...) !" for the file, with detail formatted from reason and the
// four characters of id; returns -1.
int lwo2_damaged(const Lwo2Reader* reader, const char* reason, uint32_t id);

// The polygon chunk that the PTAG or VMAD chunk being read refers to: the layer's last polygon
// chunk before it, or its first one when none comes before (a tag chunk written ahead of its
// polygons). Null when the layer has none.
const Lwo2PolygonGroup* lwo2_polygon_group(const Lwo2Reader* reader);

// A zero-filled block for count elements of element_size bytes; null for a count of 0, and null
// with "Not enough memory" when it does not fit in a block or the heap has no room (*failed set).
void* lwo2_alloc(uint32_t count, uint32_t element_size, int* failed);
