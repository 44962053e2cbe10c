// Cursor: a read position over a block of bytes that refuses to read past the end.
//
// Every reader of file data (objects, archives, images, scenes) walks its input through one.
// A read that would pass the end returns zero, moves the position to the end and sets `failed`,
// which stays set; readers check it where a damaged file must stop the load. Values are
// assembled byte by byte, so no alignment is assumed.
#pragma once

#include <cstdint>

struct Cursor {
    const uint8_t* data;
    uint32_t size;     // bytes in data
    uint32_t position; // next byte to read, 0..size
    int failed;        // 1 once a read ran past the end
};

void cursor_init(Cursor* cursor, const void* data, uint32_t size);

// Bytes left between the position and the end.
uint32_t cursor_left(const Cursor* cursor);

// 1 when count more bytes can be read; 0 (and nothing changes) otherwise.
int cursor_has(const Cursor* cursor, uint32_t count);

// Moves the position; a target beyond the end fails the cursor and stops at the end.
void cursor_seek(Cursor* cursor, uint32_t position);
void cursor_skip(Cursor* cursor, uint32_t count);

uint8_t cursor_u8(Cursor* cursor);
uint16_t cursor_u16_be(Cursor* cursor);
uint32_t cursor_u32_be(Cursor* cursor);
float cursor_f32_be(Cursor* cursor);
uint16_t cursor_u16_le(Cursor* cursor);
uint32_t cursor_u32_le(Cursor* cursor);

// Copies count bytes to out; on a short read out is zero-filled and the cursor fails.
void cursor_bytes(Cursor* cursor, void* out, uint32_t count);

// Address of the next byte, or null at the end.
const uint8_t* cursor_here(const Cursor* cursor);
