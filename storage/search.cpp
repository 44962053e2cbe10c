#include "storage/search.h"

#include "core/log.h"
#include "core/text.h"
#include "storage/archive.h"
#include "storage/file.h"
#include "storage/host_path.h"
#include "storage/path.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

// Names whose result a load keeps, and the index's room: file names kept, and their paths under
// the content root, NUL-separated.
static constexpr int32_t SEARCH_MEMO_CAPACITY = 256;
static constexpr int32_t SEARCH_INDEX_FILES = 8192;
static constexpr int32_t SEARCH_INDEX_FOLDERS = 1024;
static constexpr size_t SEARCH_INDEX_BYTES = 512 * 1024;
static constexpr size_t SEARCH_HOST_PATH_SIZE = 4096; // "/home/me/LightWave/Content/Images/Wood.tga"

// What a load found for one name: key is the folder that named it and the name, as path_key has them.
struct SearchMemo {
    char key[2 * TEXT_SIZE];
    char found[TEXT_SIZE];
    int32_t status;
};

// A folder under the content root that the index is still to read.
struct SearchFolder {
    char relative[TEXT_SIZE]; // "" for the root, else ending with a backslash: "Textures\\Wood\\"
    int32_t depth;            // folders between it and the root, itself included
};

static struct {
    int32_t depth; // open search_begin calls
    int32_t memo_count;
    SearchMemo memos[SEARCH_MEMO_CAPACITY];
    int32_t index_built;
    int32_t index_read; // folder entries read while building
    int32_t index_count;
    uint32_t index_used;
    uint32_t index_names[SEARCH_INDEX_FILES]; // offsets in index_arena of paths under the root
    char index_arena[SEARCH_INDEX_BYTES];
    int32_t folder_count;
    SearchFolder folders[SEARCH_INDEX_FOLDERS];
    int32_t once_count;
    char once[SEARCH_ONCE_CAPACITY][2 * TEXT_SIZE]; // what search_once was asked, as given
} search_state;

static void search_forget(void) {
    search_state.memo_count = 0;
    search_state.index_built = 0;
    search_state.index_read = 0;
    search_state.index_count = 0;
    search_state.index_used = 0;
    search_state.once_count = 0;
}

int search_once(const char* what) {
    if (what == nullptr || search_state.depth == 0) return 1;
    for (int32_t i = 0; i < search_state.once_count; i++) {
        if (strcmp(search_state.once[i], what) == 0) return 0;
    }
    if (search_state.once_count < SEARCH_ONCE_CAPACITY)
        text_copy(search_state.once[search_state.once_count++], sizeof search_state.once[0], what);
    return 1;
}

void search_begin(void) {
    search_state.depth++;
    host_cache_begin();
}

void search_end(void) {
    host_cache_end();
    if (search_state.depth > 0) search_state.depth--;
    if (search_state.depth == 0) search_forget();
}

static void search_index_add(const char* relative) {
    size_t length = strlen(relative) + 1;
    if (search_state.index_count == SEARCH_INDEX_FILES ||
        length > SEARCH_INDEX_BYTES - search_state.index_used)
        return;
    memcpy(search_state.index_arena + search_state.index_used, relative, length);
    search_state.index_names[search_state.index_count++] = search_state.index_used;
    search_state.index_used += static_cast<uint32_t>(length);
}

static int search_is_folder(const char* host, const struct dirent* entry) {
    if (entry->d_type == DT_DIR) return 1;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return 0;
    struct stat info;
    return stat(host, &info) == 0 && S_ISDIR(info.st_mode);
}

static void search_index_queue(const char* relative, int32_t depth) {
    if (search_state.folder_count == SEARCH_INDEX_FOLDERS) return;
    SearchFolder* folder = &search_state.folders[search_state.folder_count++];
    text_copy(folder->relative, sizeof folder->relative, relative);
    folder->depth = depth;
}

// The files of one folder into the index, its folders into the queue when they are not too deep.
// Each folder gives at most SEARCH_FOLDER_ENTRIES entries, so that one huge folder does not use up
// what its neighbours need. Names starting with '.' are passed over: no content lives there, and a
// version-control folder would use up the entries the index may read.
static void search_index_folder(const char* root_host, const SearchFolder* folder) {
    char host[SEARCH_HOST_PATH_SIZE];
    int written = snprintf(host, sizeof host, "%s/%s", root_host, folder->relative);
    if (written < 0 || static_cast<size_t>(written) >= sizeof host) return;
    for (char* c = host; *c != '\0'; c++) *c = *c == '\\' ? '/' : *c;
    DIR* dir = opendir(host);
    if (dir == nullptr) return;
    int32_t read = 0;
    struct dirent* entry = nullptr;
    while (read < SEARCH_FOLDER_ENTRIES && search_state.index_read < SEARCH_INDEX_ENTRIES &&
           (entry = readdir(dir)) != nullptr) {
        read++;
        search_state.index_read++;
        char child_host[SEARCH_HOST_PATH_SIZE];
        char child[TEXT_SIZE];
        written = snprintf(child_host, sizeof child_host, "%s/%s", host, entry->d_name);
        if (entry->d_name[0] == '.' || written < 0 || static_cast<size_t>(written) >= sizeof child_host ||
            !path_join(child, folder->relative, entry->d_name, ""))
            continue;
        if (!search_is_folder(child_host, entry))
            search_index_add(child);
        else if (folder->depth < SEARCH_INDEX_DEPTH && text_append(child, sizeof child, "\\"))
            search_index_queue(child, folder->depth + 1);
    }
    closedir(dir);
}

// Folder by folder, the least deep first, within the bounds.
static void search_index_build(void) {
    search_state.index_built = 1;
    char root_host[SEARCH_HOST_PATH_SIZE];
    if (host_path_map(file_root(), root_host, sizeof root_host) != 1) return;
    search_state.folder_count = 0;
    search_index_queue("", 0);
    for (int32_t next = 0; next < search_state.folder_count && search_state.index_read < SEARCH_INDEX_ENTRIES;
         next++)
        search_index_folder(root_host, &search_state.folders[next]);
}

// Separators in a path: how deep under the root it lies.
static int32_t search_depth_of(const char* path) {
    int32_t depth = 0;
    for (const char* c = path; *c != '\0'; c++) depth += (*c == '\\' || *c == '/');
    return depth;
}

// Whether candidate, of that file name, beats the best so far (null: none yet).
static int search_better(const char* candidate, const char* best) {
    if (best == nullptr) return 1;
    int32_t a = search_depth_of(candidate), b = search_depth_of(best);
    return a < b || (a == b && strcmp(candidate, best) < 0);
}

// The content root and relative (backslashes between its parts) joined into out, in the root's
// own separators: "/home/me/Content/textures/Wood.tga", "D:\\Content\\textures\\Wood.tga".
static int search_under_root(char* out, const char* relative) {
    const char* root = file_root();
    char separator = strchr(root, '\\') == nullptr && strchr(root, '/') != nullptr ? '/' : '\\';
    size_t length = strlen(root);
    int separated = length > 0 && (root[length - 1] == '\\' || root[length - 1] == '/');
    const char between[2] = {separated ? '\0' : separator, '\0'};
    if (!path_join(out, root, between, relative)) return 0;
    for (char* c = out + length; *c != '\0'; c++) *c = *c == '\\' ? separator : *c;
    return 1;
}

static int search_index_on_disk(const char* base, char* out) {
    if (!search_state.index_built) search_index_build();
    const char* best = nullptr;
    for (int32_t i = 0; i < search_state.index_count; i++) {
        const char* relative = search_state.index_arena + search_state.index_names[i];
        if (text_equal_nocase(path_base(relative), base) && search_better(relative, best)) best = relative;
    }
    return best != nullptr && search_under_root(out, best);
}

// With an archive open, the content root is looked into in the archive: its member names are
// the index, whether a root is set or not (the archive holds nothing but content).
static int search_index_in_archive(const char* base, char* out) {
    int32_t count = archive_member_count();
    if (count > SEARCH_INDEX_ENTRIES) count = SEARCH_INDEX_ENTRIES;
    char best[TEXT_SIZE] = "";
    ArchiveMemberInfo info;
    for (int32_t i = 0; i < count && archive_member(i, &info) == 0; i++) {
        if (text_equal_nocase(path_base(info.name), base) &&
            search_better(info.name, best[0] ? best : nullptr))
            text_copy(best, sizeof best, info.name);
    }
    return best[0] != '\0' && text_copy(out, TEXT_SIZE, best);
}

// The index's file of that name, checked as file_find finds it; 0 when there is none.
static int search_index_find(const char* base, char* out) {
    int found = 0;
    if (archive_is_open())
        found = search_index_in_archive(base, out);
    else if (file_root()[0] != '\0')
        found = search_index_on_disk(base, out);
    return found && file_find(out) == 0;
}

// The index's file of that name, or for a name without extension of that name with one of
// extensions, in their order.
static int search_index_find_any(const char* base, const char* const* extensions, char* out) {
    if (search_index_find(base, out)) return 1;
    if (path_extension(base)[0] != '\0') return 0;
    for (const char* const* extension = extensions; extension != nullptr && *extension != nullptr; extension++) {
        char named[TEXT_SIZE];
        if (text_copy(named, sizeof named, base) && text_append(named, sizeof named, *extension) &&
            search_index_find(named, out))
            return 1;
    }
    return 0;
}

// The places of the file name in the order the header gives, up to the index; 1 with probe set
// to the first found.
static int search_places(const char* name, const char* near, const SearchKind* kind, char* probe) {
    const char* base = path_base(name);
    if (*base == '\0') return 0;
    char folder[TEXT_SIZE];
    char parent[TEXT_SIZE];
    char kind_folder[TEXT_SIZE];
    char separator = path_folder(near, folder);
    path_parent(folder, separator, parent);
    const char end[2] = {separator, '\0'};
    path_join(kind_folder, kind->folder, end, "");
    const char* places[5][2] = {
        {folder, ""}, {folder, kind_folder}, {parent, kind_folder}, {"", ""}, {"", kind_folder}};
    for (const auto& place : places) {
        if (path_join(probe, place[0], place[1], base) && file_find_any(probe, kind->extensions) == 0) return 1;
    }
    return search_index_find_any(base, kind->extensions, probe);
}

// A relative name with a folder in it ("Images\\Wood.tga", "Objects\\LWO3\\Ship.lwo") is written
// against the folder its content was made in; a bare name or another machine's full path is not.
static int search_names_under_root(const char* name) {
    if (path_volume_length(name) > 0 || name[0] == '\\' || name[0] == '/') return 0;
    return strchr(name, '\\') != nullptr || strchr(name, '/') != nullptr;
}

// The folder above folder (which ends with its separator) into out: path_parent's, and from the
// current folder or one of its parents ("", "..\\") one ".." more. 0 at a root, its own parent.
static int search_folder_up(const char* folder, char separator, char* out) {
    size_t length = strlen(folder);
    const char up[3] = {'.', '.', separator};
    if (length == 0 || (length >= 3 && strncmp(folder + length - 3, up, 3) == 0)) {
        const char more[4] = {'.', '.', separator, '\0'};
        return path_join(out, folder, more, "");
    }
    path_parent(folder, separator, out);
    return strcmp(out, folder) != 0;
}

// The separator a path found above the naming file is written with throughout: the slash of a
// host path, as the files named on the command line are; a backslash for a DOS path (a drive
// letter or volume, or backslashes alone), as content names them. The name's own backslashes, the
// authoring machine's, would otherwise reach the messages and the paths handed on
// ("/home/me/models/Images\y.png").
static char search_separator_of(const char* folder) {
    if (path_volume_length(folder) > 0) return '\\';
    return strchr(folder, '/') == nullptr && strchr(folder, '\\') != nullptr ? '\\' : '/';
}

// Every separator after the volume made separator.
static void search_use_separator(char* path, char separator) {
    for (char* c = path + path_volume_length(path); *c != '\0'; c++) {
        if (*c == '\\' || *c == '/') *c = separator;
    }
}

// The name under the nearest folder that holds it, from near's folder up SEARCH_ROOT_LEVELS
// folders at most: the content root it was written against, when none was given that holds it.
// Not with an archive open, whose members are its only content.
static int search_above(const char* name, const char* near, const SearchKind* kind, char* probe) {
    if (archive_is_open() || !search_names_under_root(name)) return 0;
    char folder[TEXT_SIZE];
    char up[TEXT_SIZE];
    path_folder(near, folder);
    char separator = search_separator_of(folder);
    search_use_separator(folder, separator);
    for (int32_t level = 0; level < SEARCH_ROOT_LEVELS; level++) {
        if (path_join(probe, folder, "", name)) {
            search_use_separator(probe, separator);
            if (file_find_any(probe, kind->extensions) == 0) return 1;
        }
        if (!search_folder_up(folder, separator, up)) return 0;
        text_copy(folder, sizeof folder, up);
    }
    return 0;
}

static void search_memo_key(const char* name, const char* near, char* key) {
    char folder[TEXT_SIZE];
    char part[TEXT_SIZE];
    path_folder(near, folder);
    path_key(folder, part);
    text_copy(key, 2 * TEXT_SIZE, part);
    text_append(key, 2 * TEXT_SIZE, "|");
    path_key(name, part);
    text_append(key, 2 * TEXT_SIZE, part);
}

static const SearchMemo* search_memo_find(const char* key) {
    for (int32_t i = 0; i < search_state.memo_count; i++) {
        if (strcmp(search_state.memos[i].key, key) == 0) return &search_state.memos[i];
    }
    return nullptr;
}

static void search_memo_keep(const char* key, const char* found, int32_t status) {
    if (search_state.depth == 0 || search_state.memo_count == SEARCH_MEMO_CAPACITY) return;
    SearchMemo* memo = &search_state.memos[search_state.memo_count++];
    text_copy(memo->key, sizeof memo->key, key);
    text_copy(memo->found, sizeof memo->found, found);
    memo->status = status;
}

// The folders above near, then the places, the result kept for the load, and for a file found
// in another place the two warnings.
static int search_look(char* name, const char* near, const SearchKind* kind, const char* key) {
    char probe[TEXT_SIZE];
    int status = archive_is_open() ? -6 : -3;
    if (search_above(name, near, kind, probe))
        status = 0;
    else if (search_places(name, near, kind, probe))
        status = 1;
    search_memo_keep(key, status >= 0 ? probe : "", status);
    if (search_state.depth == 0) search_forget();
    if (status < 0) return status;
    if (status == 1) {
        // Two lines: three paths would not fit in one message.
        char shown[TEXT_SIZE];
        path_shown(near, shown);
        log_message("Warning : %s names the %s %s, which is not there", shown, kind->noun, name);
        path_shown(probe, shown);
        log_message("Warning : %s is used in its place", shown);
    }
    text_copy(name, TEXT_SIZE, probe);
    return status;
}

int search_locate(char* name, const char* near, const SearchKind* kind) {
    if (name == nullptr || near == nullptr || kind == nullptr) return -2;
    char probe[TEXT_SIZE];
    text_copy(probe, sizeof probe, name);
    if (file_find(probe) == 0) return 0;
    text_copy(probe, sizeof probe, name);
    if (path_extension(name)[0] == '\0' && file_find_any(probe, kind->extensions) == 0) {
        text_copy(name, TEXT_SIZE, probe);
        return 0;
    }
    char key[2 * TEXT_SIZE];
    search_memo_key(name, near, key);
    const SearchMemo* memo = search_state.depth > 0 ? search_memo_find(key) : nullptr;
    if (memo == nullptr) return search_look(name, near, kind, key);
    if (memo->status >= 0) text_copy(name, TEXT_SIZE, memo->found);
    return memo->status;
}
