#include "platform/watch.h"

#include "core/cursor.h"
#include "core/log.h"
#include "core/text.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

// What a folder's watch asks for. Moves and deletions of the folder itself end its files too.
constexpr uint32_t WATCH_MASK = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The events that change the file named in them.
constexpr uint32_t WATCH_FILE_CHANGES = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
constexpr uint32_t WATCH_FOLDER_GONE = IN_DELETE_SELF | IN_MOVE_SELF;
// Room for at least one event with the longest name; more are read by the next read.
constexpr int WATCH_READ_SIZE = 4096;

struct WatchFile {
    int wd;                     // the watch of its folder
    char name[NAME_MAX + 1];    // "moon.lwo"
};

static struct {
    int open;
    int fd;
    int folders[WATCH_FOLDERS]; // the folders' watch descriptors
    int folder_count;
    WatchFile files[WATCH_FILES];
    int file_count;
    int full_reported; // the limits were reported since the last watch_clear
} watch_state;

int watch_open(void) {
    if (watch_state.open) return 0;
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        log_message("Cannot start watching files (%s)", strerror(errno));
        return -1;
    }
    watch_state.open = 1;
    watch_state.fd = fd;
    watch_state.folder_count = 0;
    watch_state.file_count = 0;
    watch_state.full_reported = 0;
    return 0;
}

void watch_close(void) {
    // Closing the descriptor removes every watch with it.
    if (watch_state.open) close(watch_state.fd);
    watch_state.open = 0;
    watch_state.folder_count = 0;
    watch_state.file_count = 0;
    watch_state.full_reported = 0;
}

int watch_file_count(void) {
    return watch_state.file_count;
}

int watch_folder_count(void) {
    return watch_state.folder_count;
}

static int watch_find_folder(int wd) {
    for (int i = 0; i < watch_state.folder_count; i++) {
        if (watch_state.folders[i] == wd) return i;
    }
    return -1;
}

static int watch_find_file(int wd, const char* name) {
    for (int i = 0; i < watch_state.file_count; i++) {
        const WatchFile* file = &watch_state.files[i];
        if (file->wd == wd && strcmp(file->name, name) == 0) return i;
    }
    return -1;
}

// The folder of path ("." for a bare name) and its last component. 0; -1 (logged) when the
// path names no file or does not fit.
static int watch_split(const char* path, char* folder, size_t folder_size, const char** name) {
    const char* slash = strrchr(path, '/');
    *name = slash != nullptr ? slash + 1 : path;
    if (**name == '\0' || strcmp(*name, ".") == 0 || strcmp(*name, "..") == 0) {
        log_message("Cannot watch %s (names no file)", path);
        return -1;
    }
    int fits = strlen(*name) <= NAME_MAX;
    if (slash == nullptr)
        fits = fits && text_copy(folder, folder_size, ".");
    else
        fits = fits && text_copy_n(folder, folder_size, path, slash == path ? 1 : static_cast<size_t>(slash - path));
    // The reason first: the path is long enough for the message to be cut.
    if (!fits) log_message("Cannot watch a name or path that long: %s", path);
    return fits ? 0 : -1;
}

static void watch_report_full(const char* path) {
    if (!watch_state.full_reported)
        log_message("Cannot watch %s and further files (more than %d files or %d folders)", path, WATCH_FILES,
                    WATCH_FOLDERS);
    watch_state.full_reported = 1;
}

// Records the file under the folder's watch wd, which inotify_add_watch gave for both a new and
// an already watched folder (it names folders by their inode, whatever the path's spelling).
static int watch_record(const char* path, int wd, const char* name) {
    int folder = watch_find_folder(wd);
    if (watch_find_file(wd, name) >= 0) return 0;
    if (watch_state.file_count == WATCH_FILES || (folder < 0 && watch_state.folder_count == WATCH_FOLDERS)) {
        if (folder < 0) inotify_rm_watch(watch_state.fd, wd);
        watch_report_full(path);
        return -1;
    }
    if (folder < 0) watch_state.folders[watch_state.folder_count++] = wd;
    WatchFile* file = &watch_state.files[watch_state.file_count++];
    file->wd = wd;
    text_copy(file->name, sizeof file->name, name);
    return 0;
}

int watch_add(const char* host_path) {
    if (host_path == nullptr) return -2;
    if (!watch_state.open) {
        log_message("Cannot watch %s (watching files is not started)", host_path);
        return -1;
    }
    char folder[PATH_MAX]; // "/home/me/scenes/objects" for "/home/me/scenes/objects/moon.lwo"
    const char* name = nullptr;
    if (watch_split(host_path, folder, sizeof folder, &name) != 0) return -1;
    int wd = inotify_add_watch(watch_state.fd, folder, WATCH_MASK);
    if (wd < 0) {
        log_message("Cannot watch %s (%s: %s)", host_path, folder, strerror(errno));
        return -1;
    }
    return watch_record(host_path, wd, name);
}

// The kernel ended the folder's watch (the folder was deleted or its file system unmounted): its
// files are forgotten, and a later watch with the same number is another folder's.
static void watch_forget_folder(int folder) {
    int wd = watch_state.folders[folder];
    watch_state.folders[folder] = watch_state.folders[--watch_state.folder_count];
    int kept = 0;
    for (int i = 0; i < watch_state.file_count; i++) {
        if (watch_state.files[i].wd != wd) watch_state.files[kept++] = watch_state.files[i];
    }
    watch_state.file_count = kept;
}

// 1 when the event changes a watched file.
static int watch_event(const struct inotify_event* event, const char* name) {
    if (event->mask & IN_Q_OVERFLOW) return 1;
    int folder = watch_find_folder(event->wd);
    // Events of watches removed by watch_clear can still be on their way.
    if (folder < 0) return 0;
    if (event->mask & IN_IGNORED) {
        watch_forget_folder(folder);
        return 1;
    }
    if (event->mask & WATCH_FOLDER_GONE) return 1;
    return (event->mask & WATCH_FILE_CHANGES) != 0 && watch_find_file(event->wd, name) >= 0;
}

// Walks one read's worth of events: each a header and len bytes of NUL-padded name.
static int watch_events(const uint8_t* bytes, uint32_t size) {
    Cursor cursor;
    cursor_init(&cursor, bytes, size);
    int changed = 0;
    struct inotify_event event;
    char name[NAME_MAX + 1];
    while (cursor_has(&cursor, sizeof event)) {
        cursor_bytes(&cursor, &event, sizeof event);
        if (!cursor_has(&cursor, event.len)) break;
        text_copy_n(name, sizeof name, reinterpret_cast<const char*>(cursor_here(&cursor)), event.len);
        cursor_skip(&cursor, event.len);
        if (watch_event(&event, event.len > 0 ? name : "")) changed = 1;
    }
    return changed;
}

// Reads every event waiting; 1 when one of them changed a watched file.
static int watch_consume(void) {
    alignas(struct inotify_event) uint8_t buffer[WATCH_READ_SIZE];
    int changed = 0;
    for (;;) {
        ssize_t got = read(watch_state.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // EAGAIN: nothing more is waiting.
        if (got <= 0) return changed;
        if (watch_events(buffer, static_cast<uint32_t>(got))) changed = 1;
    }
}

void watch_clear(void) {
    if (!watch_state.open) return;
    for (int i = 0; i < watch_state.folder_count; i++) inotify_rm_watch(watch_state.fd, watch_state.folders[i]);
    watch_state.folder_count = 0;
    watch_state.file_count = 0;
    watch_state.full_reported = 0;
    // Events still queued (and the removals' own) belong to files no longer watched.
    watch_consume();
}

int watch_poll(void) {
    if (!watch_state.open) return 0;
    int changed = watch_consume();
    return changed && watch_state.file_count > 0 ? 1 : 0;
}
