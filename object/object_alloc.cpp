#include "object/object_alloc.h"

#include "core/block.h"
#include "core/log.h"

void* object_alloc(uint32_t count, uint32_t element_size, const char* path, int* failed) {
    if (count == 0) return nullptr;
    uint64_t bytes = static_cast<uint64_t>(count) * element_size;
    void* block = bytes <= UINT32_MAX ? block_alloc(static_cast<uint32_t>(bytes)) : nullptr;
    if (block == nullptr) {
        log_message("Not enough memory for %s", path);
        *failed = 1;
    }
    return block;
}
