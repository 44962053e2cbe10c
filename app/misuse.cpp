#include "app/misuse.h"

#include <cstdarg>
#include <cstdio>

int misuse_say(const char* program, const char* format, ...) {
    if (program == nullptr || format == nullptr) return MISUSE_EXIT;
    fprintf(stderr, "%s: ", program);
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
    fprintf(stderr, "\nTry '%s --help'.\n", program);
    return MISUSE_EXIT;
}
