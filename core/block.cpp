#include "core/block.h"

#include <cstdlib>
#include <cstring>

struct BlockEntry {
    void* block;
    uint32_t size;
    BlockEntry* next;
};

// The allocator's one working record; zero is the reset state with an empty list.
static struct {
    BlockEntry* first;
    BlockEntry* last_added;
    BlockState state;
    BlockHeapAlloc heap_alloc; // null: malloc
} blocks;

void block_set_heap(BlockHeapAlloc heap_alloc) {
    blocks.heap_alloc = heap_alloc;
}

static void* block_heap_alloc(size_t size) {
    return blocks.heap_alloc != nullptr ? blocks.heap_alloc(size) : malloc(size);
}

void block_init(void) {
    if (blocks.first != nullptr) return;
    blocks.first = nullptr;
    blocks.last_added = nullptr;
    blocks.state = BLOCK_RESET;
}

static void block_append(BlockEntry* entry) {
    if (blocks.state == BLOCK_AFTER_ALLOCATION) {
        blocks.last_added->next = entry;
    } else if (blocks.first == nullptr) {
        blocks.first = entry;
    } else {
        BlockEntry* tail = blocks.first;
        while (tail->next != nullptr) tail = tail->next;
        tail->next = entry;
    }
    blocks.last_added = entry;
    blocks.state = BLOCK_AFTER_ALLOCATION;
}

void* block_alloc(uint32_t size) {
    void* block = block_heap_alloc(size);
    if (block == nullptr) return nullptr;
    // Without an entry the block could never be returned by block_free_all: give it back and
    // answer as if the heap had no room.
    BlockEntry* entry = static_cast<BlockEntry*>(block_heap_alloc(sizeof(BlockEntry)));
    if (entry == nullptr) {
        free(block);
        return nullptr;
    }
    if (size > 0) memset(block, 0, size);
    entry->block = block;
    entry->size = size;
    entry->next = nullptr;
    block_append(entry);
    return block;
}

void block_free(void* block) {
    blocks.state = BLOCK_AFTER_RELEASE;
    BlockEntry* previous = nullptr;
    for (BlockEntry* entry = blocks.first; entry != nullptr; entry = entry->next) {
        if (entry->block != block) {
            previous = entry;
            continue;
        }
        if (previous == nullptr) {
            blocks.first = entry->next;
        } else {
            previous->next = entry->next;
        }
        free(entry->block);
        free(entry);
        return;
    }
}

void block_free_all(void) {
    BlockEntry* entry = blocks.first;
    while (entry != nullptr) {
        BlockEntry* next = entry->next;
        free(entry->block);
        free(entry);
        entry = next;
    }
    blocks.first = nullptr;
    blocks.last_added = nullptr;
    blocks.state = BLOCK_RESET;
}

int32_t block_held_count(void) {
    int32_t count = 0;
    for (BlockEntry* entry = blocks.first; entry != nullptr; entry = entry->next) count++;
    return count;
}

BlockState block_state(void) {
    return blocks.state;
}

void* block_at(int32_t index) {
    BlockEntry* entry = blocks.first;
    for (int32_t i = 0; entry != nullptr && i < index; i++) entry = entry->next;
    return (index >= 0 && entry != nullptr) ? entry->block : nullptr;
}

uint32_t block_size_of(const void* block) {
    for (BlockEntry* entry = blocks.first; entry != nullptr; entry = entry->next) {
        if (entry->block == block) return entry->size;
    }
    return 0;
}
