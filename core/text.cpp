/*
 * Cuts and terminates text in one place, text_copy_n, which text_copy and text_append both go
 * through, and compares texts ignoring ASCII case.
 */
#include "core/text.h"

#include <cstring>

int text_copy_n(char* dst, size_t dst_size, const char* src, size_t length) {
    if (dst == nullptr || dst_size == 0) return 0;
    size_t n = 0;
    if (src != nullptr) {
        while (n < length && src[n] != '\0') n++;
    }
    int fitted = 1;
    if (n > dst_size - 1) {
        n = dst_size - 1;
        fitted = 0;
    }
    // memmove allows src to overlap dst; the test keeps a null src out of it.
    if (n > 0) memmove(dst, src, n);
    dst[n] = '\0';
    return fitted;
}

int text_copy(char* dst, size_t dst_size, const char* src) {
    return text_copy_n(dst, dst_size, src, static_cast<size_t>(-1));
}

int text_append(char* dst, size_t dst_size, const char* src) {
    if (dst == nullptr || dst_size == 0) return 0;
    // The bound leaves at least one byte for the NUL, even if dst holds none.
    size_t used = strnlen(dst, dst_size - 1);
    return text_copy(dst + used, dst_size - used, src);
}

static char text_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int text_equal_nocase(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return 0;
    // A shorter b also stops here, as its NUL differs from *a.
    while (*a != '\0' && text_lower(*a) == text_lower(*b)) {
        a++;
        b++;
    }
    return text_lower(*a) == text_lower(*b);
}
