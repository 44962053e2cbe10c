#include "storage/path.h"

#include "core/text.h"

#include <cstring>

void path_from_lightwave(char* path) {
    if (path[0] != '.' && path[0] != '\0') {
        for (char* c = path + 1; *c != '\0'; c++) {
            if (*c == '/') *c = '\\';
            if (*c == '.') break;
        }
    }
    if (path[0] == '\0' || path[1] != '\\') return;
    size_t length = strlen(path);
    if (length >= static_cast<size_t>(TEXT_MAX)) length = TEXT_MAX - 1; // the last character goes
    memmove(path + 2, path + 1, length - 1);
    path[length + 1] = '\0';
    path[2] = '\\';
}

static int path_is_volume_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int path_volume_length(const char* path) {
    if (path == nullptr) return 0;
    int length = 0;
    while (length < PATH_VOLUME_MAX && path_is_volume_char(path[length])) length++;
    return (length > 0 && path[length] == ':') ? length + 1 : 0;
}

const char* path_extension(const char* path) {
    const char* base = path_base(path);
    const char* dot = strrchr(base, '.');
    return (dot != nullptr && dot != base) ? dot : base + strlen(base);
}

static int path_is_dots(const char* part, size_t length, size_t dots) {
    return length == dots && strncmp(part, "..", dots) == 0;
}

// "." and ".." as the file system reads them, in place, so that a name reaches in the archive the
// member it reaches on disk ("/scenes/../objects/a.lwo" is "/objects/a.lwo"). A ".." past the
// start of a relative key stays (it names a folder above where the path starts); past a root it
// goes (a root is its own parent). Empty components stay: the stored content's doubled separators
// ("q//a.tga", path_from_lightwave) are part of its names.
static void path_key_dots(char* key) {
    size_t starts[TEXT_SIZE]; // where each kept component that ".." may take back starts
    size_t depth = 0;
    int rooted = key[0] == '/';
    size_t read = rooted ? 1 : 0;
    size_t write = read;
    while (key[read] != '\0') {
        size_t end = read + strcspn(key + read, "/");
        size_t length = end - read;
        size_t next = key[end] == '/' ? end + 1 : end;
        int up = path_is_dots(key + read, length, 2);
        if (path_is_dots(key + read, length, 1) || (up && (depth > 0 || rooted))) {
            if (up && depth > 0) write = starts[--depth];
            read = next;
            continue;
        }
        if (length > 0 && !up) starts[depth++] = write;
        memmove(key + write, key + read, next - read);
        write += next - read;
        read = next;
    }
    key[write] = '\0';
}

void path_key(const char* path, char* out) {
    char copy[TEXT_SIZE];
    text_copy(copy, sizeof copy, path);
    const char* from = copy + path_volume_length(copy);
    size_t i = 0;
    for (; from[i] != '\0'; i++) {
        char c = from[i];
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        out[i] = c;
    }
    out[i] = '\0';
    path_key_dots(out);
}

const char* path_base(const char* path) {
    const char* base = path + strlen(path);
    while (base > path && base[-1] != '/' && base[-1] != '\\' && base[-1] != ':') base--;
    return base;
}

char path_folder(const char* path, char* out) {
    const char* slash = strrchr(path, '/');
    const char* backslash = strrchr(path, '\\');
    const char* last = (slash == nullptr || (backslash != nullptr && backslash > slash)) ? backslash : slash;
    out[0] = '\0';
    if (last == nullptr) return '/';
    text_copy_n(out, TEXT_SIZE, path, static_cast<size_t>(last - path) + 1);
    return *last;
}

void path_parent(const char* folder, char separator, char* out) {
    size_t length = strlen(folder);
    if (length == 0) {
        const char up[4] = {'.', '.', separator, '\0'};
        text_copy(out, TEXT_SIZE, up);
        return;
    }
    size_t end = length - 1; // the folder's own trailing separator
    while (end > 0 && folder[end - 1] != '/' && folder[end - 1] != '\\') end--;
    if (end == 0 && (length == 1 || folder[length - 2] == ':')) end = length;
    text_copy_n(out, TEXT_SIZE, folder, end);
}

int path_join(char* out, const char* a, const char* b, const char* c) {
    text_copy(out, TEXT_SIZE, a);
    return text_append(out, TEXT_SIZE, b) && text_append(out, TEXT_SIZE, c);
}

void path_shown(const char* path, char out[TEXT_SIZE]) {
    text_copy(out, TEXT_SIZE, path != nullptr ? path : "");
    if (out[0] != '/') return;
    for (char* c = out; *c != '\0'; c++) *c = *c == '\\' ? '/' : *c;
}
