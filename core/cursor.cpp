#include "core/cursor.h"

#include <cstring>

void cursor_init(Cursor* cursor, const void* data, uint32_t size) {
    cursor->data = static_cast<const uint8_t*>(data);
    cursor->size = (data != nullptr) ? size : 0;
    cursor->position = 0;
    cursor->failed = 0;
}

uint32_t cursor_left(const Cursor* cursor) {
    return cursor->position < cursor->size ? cursor->size - cursor->position : 0;
}

int cursor_has(const Cursor* cursor, uint32_t count) {
    return count <= cursor_left(cursor) ? 1 : 0;
}

static void cursor_fail(Cursor* cursor) {
    cursor->position = cursor->size;
    cursor->failed = 1;
}

void cursor_seek(Cursor* cursor, uint32_t position) {
    if (position > cursor->size) {
        cursor_fail(cursor);
        return;
    }
    cursor->position = position;
}

void cursor_skip(Cursor* cursor, uint32_t count) {
    if (!cursor_has(cursor, count)) {
        cursor_fail(cursor);
        return;
    }
    cursor->position += count;
}

void cursor_bytes(Cursor* cursor, void* out, uint32_t count) {
    if (!cursor_has(cursor, count)) {
        if (count > 0) memset(out, 0, count);
        cursor_fail(cursor);
        return;
    }
    // Nothing to copy: the data may be null (an empty buffer), which memcpy must not be given.
    if (count == 0) return;
    memcpy(out, cursor->data + cursor->position, count);
    cursor->position += count;
}

uint8_t cursor_u8(Cursor* cursor) {
    uint8_t b[1];
    cursor_bytes(cursor, b, 1);
    return b[0];
}

uint16_t cursor_u16_be(Cursor* cursor) {
    uint8_t b[2];
    cursor_bytes(cursor, b, 2);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

uint32_t cursor_u32_be(Cursor* cursor) {
    uint8_t b[4];
    cursor_bytes(cursor, b, 4);
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

float cursor_f32_be(Cursor* cursor) {
    uint32_t bits = cursor_u32_be(cursor);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

uint16_t cursor_u16_le(Cursor* cursor) {
    uint8_t b[2];
    cursor_bytes(cursor, b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t cursor_u32_le(Cursor* cursor) {
    uint8_t b[4];
    cursor_bytes(cursor, b, 4);
    return b[0] | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

const uint8_t* cursor_here(const Cursor* cursor) {
    return cursor->position < cursor->size ? cursor->data + cursor->position : nullptr;
}
