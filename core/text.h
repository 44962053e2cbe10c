// Bounded text helpers for the fixed-size NUL-terminated arrays used throughout the player.
// Nothing here allocates; every copy is cut to the destination's size and always terminated.
#pragma once

#include <cstddef>

// Copies src into dst (dst_size bytes, NUL included), cutting it when it does not fit.
// Returns 1 when the whole text fitted, 0 when it was cut. A null src gives "".
int text_copy(char* dst, size_t dst_size, const char* src);

// Copies at most length bytes of src (stopping early at a NUL) into dst, cut to dst_size.
// Returns 1 when those bytes fitted, 0 when they were cut.
int text_copy_n(char* dst, size_t dst_size, const char* src, size_t length);

// Appends src to the text already in dst. Returns 1 when it fitted, 0 when it was cut.
int text_append(char* dst, size_t dst_size, const char* src);

// ASCII-only case-insensitive comparison of two whole texts: 1 when equal.
int text_equal_nocase(const char* a, const char* b);
