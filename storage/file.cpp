#include "storage/file.h"

#include "core/block.h"
#include "core/log.h"
#include "core/status.h"
#include "core/text.h"
#include "storage/archive.h"
#include "storage/host_path.h"
#include "storage/path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// A content path mapped to the host may sit under a long folder (TAVRIX_DRIVE_C, the current one).
static constexpr size_t FILE_HOST_PATH_SIZE = 4096; // "/home/me/demo/Objects/Ship.lwo"

static struct {
    char root[TEXT_SIZE]; // content root, e.g. "D:\\LightWave"; "" when none
} file_state;

void file_set_root(const char* root) {
    if (root == nullptr || !text_copy(file_state.root, sizeof file_state.root, root))
        file_state.root[0] = '\0';
}

const char* file_root(void) {
    return file_state.root;
}

static void file_empty(FileBuffer* buffer) {
    buffer->size = 0;
    buffer->data = nullptr;
}

// Applies the two rewriting rules into out; 0 when the result does not fit.
static int file_rewrite_path(const char* path, char* out) {
    char rewritten[TEXT_SIZE + 2];
    if (!text_copy(rewritten, sizeof rewritten, path)) return 0;
    if (rewritten[0] == '\\') {
        // Always drive C, never the current one.
        char prefixed[TEXT_SIZE + 2] = "C:";
        if (!text_append(prefixed, sizeof prefixed, rewritten)) return 0;
        text_copy(rewritten, sizeof rewritten, prefixed);
    }
    size_t volume = static_cast<size_t>(path_volume_length(rewritten));
    if (volume > 0 && rewritten[volume] != '\\') {
        size_t length = strlen(rewritten);
        if (length + 1 >= sizeof rewritten) return 0;
        memmove(rewritten + volume + 1, rewritten + volume, length - volume + 1);
        rewritten[volume] = '\\';
    }
    return text_copy(out, TEXT_SIZE, rewritten);
}

// Content root, a backslash, and the rewritten path; 0 when that does not fit, and when there is no
// root and the path has a drive already: "\C:\Demo\a.lws" names nothing.
static int file_root_path(const char* rewritten, char* out) {
    if (file_state.root[0] == '\0' && path_volume_length(rewritten) > 0) return 0;
    text_copy(out, TEXT_SIZE, file_state.root);
    if (!text_append(out, TEXT_SIZE, "\\")) return 0;
    return text_append(out, TEXT_SIZE, rewritten);
}

// A file that cannot be measured (a folder, a pipe) or that reads fewer bytes than it measured
// (a device, a file cut while it is read) is refused: its bytes would be taken for the whole file.
static int file_read_stream(FileBuffer* buffer, FILE* file) {
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
    if (length < 0 || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        file_empty(buffer);
        log_message("Error while reading %s ! (it is not a file that can be read)", buffer->path);
        return STATUS_FAILED;
    }
    void* block = static_cast<unsigned long>(length) <= UINT32_MAX
                      ? block_alloc(static_cast<uint32_t>(length))
                      : nullptr;
    if (block == nullptr) {
        fclose(file);
        file_empty(buffer);
        log_message("Not enough memory");
        return STATUS_NO_MEMORY;
    }
    size_t got = fread(block, 1, static_cast<size_t>(length), file);
    fclose(file);
    if (got != static_cast<size_t>(length)) {
        block_free(block);
        file_empty(buffer);
        log_message("Error while reading %s ! (%lu of %ld bytes could be read)", buffer->path,
                    static_cast<unsigned long>(got), length);
        return STATUS_FAILED;
    }
    buffer->data = static_cast<uint8_t*>(block);
    buffer->size = static_cast<uint32_t>(length);
    return 0;
}

// The member is asked for once, by the name it is there under (tried quietly first), so a
// failure is reported once: the archive says what is missing or damaged, and a line of this
// module's own follows only when the archive said nothing.
static int file_from_archive(FileBuffer* buffer, const char* rewritten, const char* rooted, int rooted_fits) {
    const char* name =
        (!archive_contains(rewritten) && rooted_fits && archive_contains(rooted)) ? rooted : rewritten;
    void* block = nullptr;
    uint32_t length = 0;
    int32_t said = log_count();
    int status = archive_extract(&block, name, &length);
    if (status != 0) {
        file_empty(buffer);
        if (log_count() == said) log_message("Error while getting %s from archive file !", rewritten);
        // Memory that ran out is no missing member: a caller that lists missing files must not
        // take the one for the other.
        return status == STATUS_NO_MEMORY ? STATUS_NO_MEMORY : STATUS_NOT_IN_ARCHIVE;
    }
    buffer->data = static_cast<uint8_t*>(block);
    buffer->size = length;
    return 0;
}

int file_load(FileBuffer* buffer, char* path) {
    if (buffer == nullptr || path == nullptr) return -2;
    char rewritten[TEXT_SIZE];
    char rooted[TEXT_SIZE];
    int fits = file_rewrite_path(path, rewritten);
    if (fits) text_copy(path, TEXT_SIZE, rewritten);
    text_copy(buffer->path, sizeof buffer->path, fits ? rewritten : path);
    file_empty(buffer);
    int rooted_fits = fits && file_root_path(rewritten, rooted);

    FILE* file = fits ? host_open(rewritten, "rb") : nullptr;
    if (file != nullptr) return file_read_stream(buffer, file);
    if (archive_is_open()) {
        if (fits) return file_from_archive(buffer, rewritten, rooted, rooted_fits);
        log_message("Error while getting %s from archive file !", buffer->path);
        return -6;
    }
    file = rooted_fits ? host_open(rooted, "rb") : nullptr;
    if (file != nullptr) return file_read_stream(buffer, file);
    log_message("Error while opening %s !", buffer->path);
    return -3;
}

static int file_on_disk(const char* path) {
    FILE* file = host_open(path, "rb");
    if (file == nullptr) return 0;
    fclose(file);
    return 1;
}

int file_find(char* path) {
    if (path == nullptr) return -2;
    char rewritten[TEXT_SIZE];
    char rooted[TEXT_SIZE];
    if (!file_rewrite_path(path, rewritten)) return archive_is_open() ? -6 : -3;
    text_copy(path, TEXT_SIZE, rewritten);
    int rooted_fits = file_root_path(rewritten, rooted);
    if (file_on_disk(rewritten)) return 0;
    if (archive_is_open()) {
        return (archive_contains(rewritten) || (rooted_fits && archive_contains(rooted))) ? 0 : -6;
    }
    return (rooted_fits && file_on_disk(rooted)) ? 0 : -3;
}

int file_find_any(char* path, const char* const* extensions) {
    if (path == nullptr) return -2;
    char asked[TEXT_SIZE];
    text_copy(asked, sizeof asked, path);
    int status = file_find(path);
    if (status == 0 || extensions == nullptr || path_extension(asked)[0] != '\0') return status;
    for (const char* const* extension = extensions; *extension != nullptr; extension++) {
        char probe[TEXT_SIZE];
        text_copy(probe, sizeof probe, asked);
        if (!text_append(probe, sizeof probe, *extension) || file_find(probe) != 0) continue;
        text_copy(path, TEXT_SIZE, probe);
        return 0;
    }
    return status;
}

// The host path that path maps to when an entry is there; 0 when none is.
static int file_host(const char* path, char* where, size_t where_size) {
    char host[FILE_HOST_PATH_SIZE];
    if (host_path_map(path, host, sizeof host) != 1) return 0;
    text_copy(where, where_size, host);
    return 1;
}

int file_where(char* path, char* where, size_t where_size) {
    if (path == nullptr || where == nullptr || where_size == 0) return -2;
    where[0] = '\0';
    int status = file_find(path);
    if (status != 0) return status;
    if (file_host(path, where, where_size)) return 0;
    char rooted[TEXT_SIZE];
    int rooted_fits = file_root_path(path, rooted);
    if (archive_is_open()) {
        int by_root = !archive_contains(path) && rooted_fits && archive_contains(rooted);
        text_copy(where, where_size, by_root ? rooted : path);
        return 0;
    }
    if (rooted_fits && file_host(rooted, where, where_size)) return 0;
    return -3;
}

// Whatever a failed write left is removed (a regular file only: a device such as /dev/full is
// not the file's own), so a cut file never stands where a whole one is expected.
static int file_save_failed(const FileBuffer* buffer, int error) {
    log_message("Cannot write file");
    log_message("(%s could not be written whole: %s)", buffer->path, strerror(error));
    char host[4096];
    struct stat info;
    if (host_path_map(buffer->path, host, sizeof host) == 1 && stat(host, &info) == 0 &&
        S_ISREG(info.st_mode))
        remove(host);
    return STATUS_CANNOT_CREATE;
}

int file_locate(const char* path, char* host, size_t host_size) {
    if (path == nullptr || host == nullptr || host_size == 0) return -2;
    host[0] = '\0';
    char rewritten[TEXT_SIZE];
    char rooted[TEXT_SIZE];
    if (!file_rewrite_path(path, rewritten)) return -3;
    if (host_path_map(rewritten, host, host_size) == 1) return 0;
    if (file_root_path(rewritten, rooted) && host_path_map(rooted, host, host_size) == 1) return 0;
    host[0] = '\0';
    return -3;
}

int file_candidates(const char* path, char* asked, char* rooted, size_t host_size) {
    if (path == nullptr || asked == nullptr || rooted == nullptr || host_size == 0) return -2;
    asked[0] = '\0';
    rooted[0] = '\0';
    char rewritten[TEXT_SIZE];
    char under_root[TEXT_SIZE];
    if (!file_rewrite_path(path, rewritten) || host_path_map(rewritten, asked, host_size) < 0) return -3;
    if (file_state.root[0] != '\0' && file_root_path(rewritten, under_root) &&
        host_path_map(under_root, rooted, host_size) < 0)
        rooted[0] = '\0';
    return 0;
}

int file_save(const FileBuffer* buffer) {
    if (buffer == nullptr || (buffer->data == nullptr && buffer->size > 0)) return -2;
    FILE* file = host_open(buffer->path, "wb");
    if (file == nullptr) {
        log_message("Cannot write file");
        return -4;
    }
    errno = 0;
    size_t written = buffer->size > 0 ? fwrite(buffer->data, 1, buffer->size, file) : 0;
    int error = written != buffer->size ? errno : 0;
    if (fclose(file) != 0 && error == 0) error = errno;
    if (written != buffer->size || error != 0) return file_save_failed(buffer, error != 0 ? error : EIO);
    return 0;
}

int file_release(FileBuffer* buffer) {
    if (buffer == nullptr) return -2;
    if (buffer->data != nullptr) block_free(buffer->data);
    file_empty(buffer);
    return 0;
}
