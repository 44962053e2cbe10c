#include "storage/host_path.h"

#include "core/text.h"
#include "storage/path.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// Kept listings: each folder's name, then its entries' names, NUL-separated, in one arena.
static constexpr int32_t HOST_CACHE_FOLDERS = 256;
static constexpr size_t HOST_CACHE_BYTES = 512 * 1024;
// How long before its listing a folder must have last changed for the listing to serve later
// loads. File times are coarse: they come from a clock that lags the real one by up to a
// scheduler tick, and some file systems keep them to the second or, like FAT on a memory stick,
// to two seconds. A change made after the listing always carries a later time than one this far
// before it, so an unchanged time proves an unchanged folder. A folder changed more recently is
// listed again by each load.
static constexpr int64_t HOST_CACHE_SETTLED_NS = 5000000000;

struct HostListing {
    uint32_t folder;  // offset of the folder's host path in the arena
    uint32_t entries; // offset of its first entry name
    uint32_t end;     // offset just past its last entry name
    int32_t load;     // the load it was read or last checked in
    int32_t kept;     // 0: its reading did not fit, nothing of it is to be used
    int32_t settled;  // 1: the folder's times below tell whether it changed since
    dev_t device;
    ino_t inode;
    struct timespec modified; // the folder's st_mtim and st_ctim when it was listed
    struct timespec changed;
};

static struct {
    int32_t depth; // open host_cache_begin calls
    int32_t load;  // loads begun, numbering the listings read in each
    int32_t count;
    uint32_t used;
    int32_t reads; // folders listed into the table
    int32_t full;  // 1 once a listing did not fit: no more are read into the table until it is emptied
    HostClock clock; // null: the real-time clock
    HostListing listings[HOST_CACHE_FOLDERS];
    char arena[HOST_CACHE_BYTES];
} host_cache;

// A load begins with the listings of earlier loads kept, to be checked before use; when the table
// or the arena has filled up, it begins afresh.
void host_cache_begin(void) {
    if (host_cache.depth++ > 0) return;
    host_cache.load++;
    if (host_cache.full || host_cache.count == HOST_CACHE_FOLDERS || host_cache.used > HOST_CACHE_BYTES / 2) {
        host_cache.count = 0;
        host_cache.used = 0;
        host_cache.full = 0;
    }
}

void host_cache_end(void) {
    if (host_cache.depth > 0) host_cache.depth--;
}

int32_t host_cache_reads(void) {
    return host_cache.reads;
}

void host_cache_set_clock(HostClock clock) {
    host_cache.clock = clock;
}

static int64_t host_ns(const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The time file times are given in, in nanoseconds; -1 when it cannot be had.
static int64_t host_now_ns(void) {
    if (host_cache.clock != nullptr) return host_cache.clock();
    struct timespec now;
    return clock_gettime(CLOCK_REALTIME, &now) == 0 ? host_ns(now) : -1;
}

static int host_cache_put(const char* text) {
    size_t length = strlen(text) + 1;
    if (length > HOST_CACHE_BYTES - host_cache.used) return 0;
    memcpy(host_cache.arena + host_cache.used, text, length);
    host_cache.used += static_cast<uint32_t>(length);
    return 1;
}

static int host_same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether a listing of an earlier load still holds: the same folder, unchanged since.
static int host_listing_holds(const HostListing* listing, const char* folder) {
    struct stat info;
    return listing->settled && stat(folder, &info) == 0 && info.st_dev == listing->device &&
           info.st_ino == listing->inode && host_same_time(info.st_mtim, listing->modified) &&
           host_same_time(info.st_ctim, listing->changed);
}

// Reads folder's entries into the arena as listing; the folder's identity and times are taken
// before the entries, so that a change while they are read shows as a later time.
static int host_cache_read(const char* folder, HostListing* listing) {
    int64_t now = host_now_ns();
    struct stat info;
    if (host_cache.full || stat(folder, &info) != 0) return 0;
    DIR* dir = opendir(folder);
    if (dir == nullptr) return 0;
    *listing = {host_cache.used, 0, 0, host_cache.load, 0, 0, info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
    int64_t latest = host_ns(info.st_mtim) > host_ns(info.st_ctim) ? host_ns(info.st_mtim) : host_ns(info.st_ctim);
    listing->settled = now >= 0 && now - latest > HOST_CACHE_SETTLED_NS;
    int fits = host_cache_put(folder);
    listing->entries = host_cache.used;
    struct dirent* entry = nullptr;
    while (fits && (entry = readdir(dir)) != nullptr) fits = host_cache_put(entry->d_name);
    closedir(dir);
    listing->end = host_cache.used;
    listing->kept = fits;
    host_cache.full = !fits;
    if (!fits) host_cache.used = listing->folder;
    host_cache.reads += fits;
    return fits;
}

// The kept listing of folder, read now when it is not kept yet or no longer holds; null when it
// cannot be kept (the folder is then listed afresh by the caller).
static const HostListing* host_cache_listing(const char* folder) {
    for (int32_t i = 0; i < host_cache.count; i++) {
        HostListing* listing = &host_cache.listings[i];
        if (!listing->kept || strcmp(host_cache.arena + listing->folder, folder) != 0) continue;
        if (listing->load != host_cache.load) {
            if (!host_listing_holds(listing, folder)) return host_cache_read(folder, listing) ? listing : nullptr;
            listing->load = host_cache.load;
        }
        return listing;
    }
    if (host_cache.count == HOST_CACHE_FOLDERS) return nullptr;
    HostListing* listing = &host_cache.listings[host_cache.count];
    if (!host_cache_read(folder, listing)) return nullptr;
    host_cache.count++;
    return listing;
}

// Keeps name as the match when it equals component without case and comes first in byte order.
static void host_consider(const char* name, const char* component, char* match, size_t match_size,
                          int* found) {
    if (!text_equal_nocase(name, component)) return;
    if (!*found || strcmp(name, match) < 0) *found = text_copy(match, match_size, name);
}

// Finds the entry of folder whose name equals component without regard to case.
static int host_match_nocase(const char* folder, const char* component, char* match, size_t match_size) {
    int found = 0;
    const HostListing* listing = host_cache.depth > 0 ? host_cache_listing(folder) : nullptr;
    if (listing != nullptr) {
        for (uint32_t at = listing->entries; at < listing->end; at += strlen(host_cache.arena + at) + 1)
            host_consider(host_cache.arena + at, component, match, match_size, &found);
        return found;
    }
    DIR* dir = opendir(folder);
    if (dir == nullptr) return 0;
    while (struct dirent* entry = readdir(dir))
        host_consider(entry->d_name, component, match, match_size, &found);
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
