#include "object/lwo2.h"

#include "platform/log.h"
#include "storage/block.h"
#include "storage/file.h"
#include "storage/text.h"

// The chunk walk arrives with the object work; until then every object fails to load after its
// file has been found, so scenes that name objects report the failure as they will later.

int object_load(ObjectRecord* object, const char* path, float unit_scale) {
    if (object == nullptr || path == nullptr) return -2;
    text_copy(object->path, sizeof object->path, path);
    object->unit_scale = unit_scale;
    object->opacity = 100.0f;
    FileBuffer file = {};
    char file_path[TEXT_SIZE];
    text_copy(file_path, sizeof file_path, path);
    if (file_load(&file, file_path) != 0) {
        log_message("Error while loading %s !", file_path);
        return -16;
    }
    file_release(&file);
    return -1;
}

int object_release(ObjectRecord* object) { return object == nullptr ? -2 : 0; }
