// Memory blocks: every heap block of the player's own code comes from here.
//
// block_alloc hands out zero-filled blocks and keeps a list of the blocks it has handed out and
// that were not released, in allocation order, so that shutdown can return everything still
// held with one block_free_all. Owners release single blocks with block_free. Libraries (libjpeg,
// SDL, Mesa, the audio decoders) keep their own memory and are not tracked here.
//
// Appending is constant time in a run of allocations (the last-added shortcut); after any
// release the next append walks the list once to find its tail. Single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>

enum BlockState : int32_t {
    BLOCK_RESET = 0,            // after block_init on an empty list, and after block_free_all
    BLOCK_AFTER_ALLOCATION = 1, // the last operation appended; last_added is the tail
    BLOCK_AFTER_RELEASE = 2,    // the last operation was block_free; last_added may be stale
};

// Resets the list when no block is held; does nothing at all while blocks are held.
void block_init(void);

// A new zero-filled block of size bytes (0 is passed on to the heap unchanged), or null when the
// heap has no room for the block or for its list entry. Release with block_free or block_free_all.
void* block_alloc(uint32_t size);

// Returns one block to the heap. An address that is not held (null, released before, foreign)
// changes nothing but the state.
void block_free(void* block);

// Returns every block still held; the list starts afresh afterwards.
void block_free_all(void);

// The heap block_alloc draws blocks and list entries from; null restores malloc. Lets tests make
// the heap fail at a chosen call.
typedef void* (*BlockHeapAlloc)(size_t size);
void block_set_heap(BlockHeapAlloc heap_alloc);

// Introspection, for tests and leak reports.
int32_t block_held_count(void);
BlockState block_state(void);
void* block_at(int32_t index);             // the index-th held block in list order, or null
uint32_t block_size_of(const void* block); // requested size of a held block, 0 when not held
