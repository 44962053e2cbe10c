#include "scene/object_files.h"

#include "core/log.h"
#include "core/status.h"
#include "core/text.h"
#include "storage/search.h"

// One path the scene names: how many of its lines are still to be loaded, and the file while it
// is kept.
struct ObjectFileEntry {
    char path[TEXT_SIZE];
    int32_t expected;
    FileBuffer file;
};

static struct {
    int32_t count;
    ObjectFileEntry entries[OBJECT_FILES_CAPACITY];
    FileBuffer single; // a file of a path the table has no room for, for one line
} object_files_state;

static ObjectFileEntry* object_files_find(const char* path) {
    for (int32_t i = 0; i < object_files_state.count; i++) {
        if (text_equal_nocase(object_files_state.entries[i].path, path))
            return &object_files_state.entries[i];
    }
    return nullptr;
}

void object_files_reset(void) {
    for (int32_t i = 0; i < object_files_state.count; i++) file_release(&object_files_state.entries[i].file);
    file_release(&object_files_state.single);
    object_files_state.count = 0;
}

void object_files_expect(const char* path) {
    if (path == nullptr) return;
    ObjectFileEntry* entry = object_files_find(path);
    if (entry == nullptr && object_files_state.count < OBJECT_FILES_CAPACITY) {
        entry = &object_files_state.entries[object_files_state.count++];
        *entry = {};
        text_copy(entry->path, sizeof entry->path, path);
    }
    if (entry != nullptr) entry->expected++;
}

static int object_files_load(FileBuffer* buffer, const char* path, const char* scene_path) {
    char file_path[TEXT_SIZE];
    text_copy(file_path, sizeof file_path, path);
    int32_t said = log_count();
    // Real scenes name objects by the author's drive and folders while the file sits beside them.
    search_locate(file_path, scene_path, &SEARCH_OBJECTS);
    int status = file_load(buffer, file_path);
    if (status != 0) {
        // The loader said why already unless it failed without a word.
        if (log_count() == said) log_message("Error while loading %s !", file_path);
        return status;
    }
    return 0;
}

int object_files_open(const char* path, const char* scene_path, const FileBuffer** file) {
    if (file == nullptr) return STATUS_MISSING_ARGUMENT;
    *file = nullptr;
    if (path == nullptr || scene_path == nullptr) return STATUS_MISSING_ARGUMENT;
    ObjectFileEntry* entry = object_files_find(path);
    FileBuffer* buffer = entry != nullptr ? &entry->file : &object_files_state.single;
    if (buffer->data == nullptr) {
        int status = object_files_load(buffer, path, scene_path);
        if (status != 0) return status;
    }
    *file = buffer;
    return 0;
}

void object_files_done(const char* path) {
    if (path == nullptr) return;
    ObjectFileEntry* entry = object_files_find(path);
    if (entry == nullptr) {
        file_release(&object_files_state.single);
        return;
    }
    if (entry->expected > 0) entry->expected--;
    if (entry->expected == 0) file_release(&entry->file);
}
