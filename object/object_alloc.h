// Object arrays: the zero-filled blocks that the object readers, preparation and SubPatch
// refinement make an object's arrays of, and the one message that says memory ran out, naming the
// object's file.
//
// It only asks block_alloc (core/block.h) for blocks: it keeps nothing and frees nothing.
#pragma once

#include <cstdint>

// A zero-filled block for count elements of element_size bytes, or null for a count of 0. Null,
// *failed set and "Not enough memory for <path>" logged when the block would not fit in a memory
// block or the heap has no room; a *failed that is set stays set, so one check after several
// calls covers them all. Released with block_free (object_release for the record's arrays).
void* object_alloc(uint32_t count, uint32_t element_size, const char* path, int* failed);
