#include "storage/host_path.h"

#include "core/text.h"
#include "storage/path.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// Longest host path handled; DOS paths are at most 191 characters, drive folders add to that.
static constexpr size_t HOST_PATH_SIZE = 4096;

static int host_exists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

// The folder a path starts from, and where its components begin. A drive letter or an Amiga
// volume is TAVRIX_DRIVE_<NAME> in capitals (TAVRIX_DRIVE_C, TAVRIX_DRIVE_WORK), else the root.
static int host_path_base(const char* dos_path, char* base, size_t base_size, const char** rest) {
    int volume = path_volume_length(dos_path);
    if (volume > 0) {
        char name[sizeof "TAVRIX_DRIVE_" + PATH_VOLUME_MAX] = "TAVRIX_DRIVE_";
        size_t used = strlen(name);
        for (int i = 0; i < volume - 1; i++)
            name[used + i] = static_cast<char>(toupper(static_cast<unsigned char>(dos_path[i])));
        name[used + volume - 1] = '\0';
        const char* folder = getenv(name);
        *rest = dos_path + volume;
        return text_copy(base, base_size, (folder != nullptr && folder[0] != '\0') ? folder : "/");
    }
    *rest = dos_path;
    if (dos_path[0] == '\\' || dos_path[0] == '/') return text_copy(base, base_size, "/");
    return text_copy(base, base_size, ".");
}

// Appends "/component" to path unless path already ends with a separator.
static int host_join(char* path, size_t path_size, const char* component) {
    size_t used = strlen(path);
    if (used == 0 || path[used - 1] != '/') {
        if (!text_append(path, path_size, "/")) return 0;
    }
    return text_append(path, path_size, component);
}

// Finds the entry of folder whose name equals component without regard to case.
static int host_match_nocase(const char* folder, const char* component, char* match, size_t match_size) {
    DIR* dir = opendir(folder);
    if (dir == nullptr) return 0;
    int found = 0;
    while (struct dirent* entry = readdir(dir)) {
        if (!text_equal_nocase(entry->d_name, component)) continue;
        if (!found || strcmp(entry->d_name, match) < 0) {
            found = text_copy(match, match_size, entry->d_name);
        }
    }
    closedir(dir);
    return found;
}

// Walks the components of rest from base, matching each without case where needed.
static int host_walk(char* path, size_t path_size, const char* rest) {
    int matched = 1;
    while (*rest != '\0') {
        while (*rest == '\\' || *rest == '/') rest++;
        size_t length = strcspn(rest, "\\/");
        if (length == 0) break;
        char component[256];
        if (!text_copy_n(component, sizeof component, rest, length)) return -1;
        rest += length;
        size_t used = strlen(path);
        if (!host_join(path, path_size, component)) return -1;
        if (matched && !host_exists(path)) {
            char match[256];
            path[used] = '\0';
            if (host_match_nocase(path, component, match, sizeof match)) {
                if (!host_join(path, path_size, match)) return -1;
            } else {
                if (!host_join(path, path_size, component)) return -1;
                matched = 0;
            }
        }
    }
    return matched && host_exists(path) ? 1 : 0;
}

int host_path_map(const char* dos_path, char* out, size_t out_size) {
    if (dos_path == nullptr || out == nullptr || out_size == 0) return -1;
    char path[HOST_PATH_SIZE];
    const char* rest = nullptr;
    if (!host_path_base(dos_path, path, sizeof path, &rest)) return -1;
    int found = host_walk(path, sizeof path, rest);
    if (found < 0) return -1;
    const char* result = path;
    if (strncmp(result, "./", 2) == 0 && result[2] != '\0') result += 2;
    if (!text_copy(out, out_size, result)) return -1;
    return found;
}

FILE* host_open(const char* dos_path, const char* mode) {
    if (mode == nullptr) return nullptr;
    char path[HOST_PATH_SIZE];
    int found = host_path_map(dos_path, path, sizeof path);
    if (found < 0) return nullptr;
    if (found == 0 && mode[0] == 'r') return nullptr;
    struct stat info;
    if (found == 1 && stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return nullptr;
    return fopen(path, mode);
}

int host_self_path(char* out, size_t out_size) {
    if (out == nullptr || out_size == 0) return -1;
    ssize_t length = readlink("/proc/self/exe", out, out_size);
    if (length <= 0 || static_cast<size_t>(length) >= out_size) {
        out[0] = '\0';
        return -1;
    }
    out[length] = '\0';
    return 0;
}
