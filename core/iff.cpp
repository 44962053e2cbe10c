#include "core/iff.h"

#include "core/log.h"
#include "core/text.h"

#include <cstdio>

// The bytes of an ID before its size.
constexpr uint32_t IFF_ID_BYTES = 4;

int iff_damaged(const char* path, const char* reason, uint32_t id) {
    char name[5];
    for (int i = 0; i < 4; i++) {
        char c = static_cast<char>(id >> (24 - 8 * i));
        name[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    name[4] = '\0';
    char detail[TEXT_SIZE];
    snprintf(detail, sizeof detail, reason, name);
    log_message("Error : %s is damaged (%s) !", path, detail);
    return STATUS_FAILED;
}

int iff_begin(Cursor* parent, const IffLevel* level, const char* path, uint32_t holder, IffChunk* chunk) {
    chunk->id = 0;
    chunk->size = 0;
    chunk->pad_any = level->pad_any;
    cursor_init(&chunk->data, nullptr, 0);
    if (!cursor_has(parent, IFF_ID_BYTES + level->size_bytes))
        return iff_damaged(path, level->header_cut, holder);
    chunk->id = iff_u32(parent);
    chunk->size = level->size_bytes == IFF_SIZE_U2 ? iff_u16(parent) : iff_u32(parent);
    if (!cursor_has(parent, chunk->size)) return iff_damaged(path, level->data_cut, chunk->id);
    cursor_init(&chunk->data, cursor_here(parent), chunk->size);
    return STATUS_OK;
}

// A chunk ID never starts with NUL, so a writer that left the pad byte out (the next chunk follows
// at once) is read correctly as well, where the level takes only a NUL for the pad.
void iff_end(Cursor* parent, const IffChunk* chunk) {
    cursor_skip(parent, chunk->size);
    const uint8_t* here = cursor_here(parent);
    if (chunk->size % 2 != 0 && here != nullptr && (chunk->pad_any || *here == 0)) cursor_skip(parent, 1);
}

void iff_text(Cursor* cursor, char* out) {
    out[0] = '\0';
    const uint8_t* here = cursor_here(cursor);
    uint32_t left = iff_left(cursor);
    const void* end = here != nullptr ? memchr(here, 0, left) : nullptr;
    if (end == nullptr) {
        cursor_skip(cursor, left + 1); // no NUL before the end: fail the cursor
        return;
    }
    uint32_t length = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - here);
    text_copy_n(out, TEXT_SIZE, reinterpret_cast<const char*>(here), length);
    cursor_skip(cursor, length + 1);
    // The pad byte that makes the text even; a writer that left it out at the very end of its
    // chunk loses nothing.
    if ((length + 1) % 2 != 0 && iff_left(cursor) > 0) cursor_skip(cursor, 1);
}
