// IFF chunks: the chunks and sub-chunks of EA IFF 85 files (LightWave's LWOB, LWO2 and LWO3
// objects, ILBM and PBM pictures), their size rules and pad bytes, the big-endian values and
// texts they hold, and the report of a file found damaged.
//
// A chunk is an ID4, a size and that many bytes of data. Chunks and the sub-chunks of LWO3's forms
// give the size as a U4, the sub-chunks of LWOB and LWO2 as a U2. An odd size is followed by a pad
// byte (a NUL), which is stepped over; in objects, where a writer that left it out loses nothing
// since no ID starts with a NUL, only a NUL is taken for it, while pictures, whose writers all pad,
// step over the byte whatever it holds (IffLevel.pad_any). Beginning a chunk bounds a Cursor to its data, so that no read of its values passes
// its end; a chunk whose header or data does not fit in what holds it is reported as damaged in
// the reader's own words ("Error : <file> is damaged (<reason>) !"), and nothing of it is read.
//
// It does not know the chunks of any form, walk a file, check a form type or nest forms: each
// reader walks its own chunks with these pieces.
#pragma once

#include "core/cursor.h"
#include "core/status.h"

#include <cstdint>
#include <cstring>

// An ID as the big-endian 32-bit value the readers compare.
constexpr uint32_t iff_id(const char (&id)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(id[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 8) | static_cast<uint8_t>(id[3]);
}

// The width of a header's size field.
constexpr uint32_t IFF_SIZE_U2 = 2;
constexpr uint32_t IFF_SIZE_U4 = 4;

// One level of chunks: the width of its size field and how the reader words its two faults in
// damage reports, each a format whose %s is the four characters of an ID. The object readers and
// the picture reader have their own words, which the messages their users know keep.
struct IffLevel {
    uint32_t size_bytes;    // IFF_SIZE_U2 or IFF_SIZE_U4
    const char* header_cut; // the header does not fit; %s names what holds the chunk
    const char* data_cut;   // the data does not fit; %s names the chunk
    int32_t pad_any;        // 1: the byte after an odd size is the pad whatever it holds
};

// A chunk being read: its ID and size as the header gives them, and its data, and no more.
struct IffChunk {
    uint32_t id;
    uint32_t size;
    Cursor data;
    int32_t pad_any; // the level's rule for the pad byte
};

// Reads the chunk header at parent's position and bounds chunk->data to the data after it; parent
// is left at the data. 0; STATUS_FAILED when the header or the data does not fit in parent,
// reported as damaged for path in the level's words (holder, the ID of what holds the chunk, for
// header_cut's %s; 0 for the file). chunk->data is empty after a failure.
int iff_begin(Cursor* parent, const IffLevel* level, const char* path, uint32_t holder, IffChunk* chunk);

// Moves parent past the data of the chunk iff_begin opened, and its pad byte.
void iff_end(Cursor* parent, const IffChunk* chunk);

// Logs "Error : <path> is damaged (<detail>) !", the detail formatted from reason with the four
// characters of id (those that do not print as '?'). STATUS_FAILED.
int iff_damaged(const char* path, const char* reason, uint32_t id);

// S0 into a TEXT_SIZE buffer, cut to TEXT_MAX characters, stepping over its pad byte. A text
// without its NUL fails the cursor and gives "".
void iff_text(Cursor* cursor, char* out);

// The Cursor's big-endian reads, inline because the per-point and per-polygon loops of the object
// readers make millions of them: the same rule, a read that would pass the end fails the cursor,
// moves it to the end and gives 0.
inline int iff_has(const Cursor* cursor, uint32_t count) {
    return cursor->size - cursor->position >= count;
}

inline uint32_t iff_left(const Cursor* cursor) {
    return cursor->size - cursor->position;
}

inline uint16_t iff_u16(Cursor* cursor) {
    if (!iff_has(cursor, 2)) {
        cursor_skip(cursor, 2);
        return 0;
    }
    const uint8_t* b = cursor->data + cursor->position;
    cursor->position += 2;
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

inline uint32_t iff_u32(Cursor* cursor) {
    if (!iff_has(cursor, 4)) {
        cursor_skip(cursor, 4);
        return 0;
    }
    const uint8_t* b = cursor->data + cursor->position;
    cursor->position += 4;
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

inline float iff_f32(Cursor* cursor) {
    uint32_t bits = iff_u32(cursor);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}
