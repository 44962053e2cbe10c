#include "object/layer_list.h"

#include "core/log.h"
#include "object/lwo.h"
#include "object/lwo_ids.h"

#include <cstring>

static uint32_t layer_list_form(const FileBuffer* file) {
    if (file->data == nullptr || file->size < LWO_FIRST_CHUNK || memcmp(file->data, "FORM", 4) != 0) return 0;
    Cursor type;
    cursor_init(&type, file->data + LWO_CHUNK_HEADER, 4);
    return iff_u32(&type);
}

static int layer_list_check_form(LayerList* list, const FileBuffer* file) {
    list->form = layer_list_form(file);
    if (list->form == ID_LWO2 || list->form == ID_LWO3 || list->form == ID_LWOB) return 0;
    if (list->form == ID_LXOB) {
        log_message("Error : %s is a Modo file (LXOB), not a LightWave object !", file->path);
    } else {
        log_message("Error : %s is not a LightWave object (LWO2, LWO3 or LWOB) !", file->path);
    }
    list->form = 0;
    return STATUS_NOT_LWO2;
}

static void layer_list_add(LayerList* list, int32_t number) {
    for (int32_t i = 0; i < list->count; i++) {
        if (list->numbers[i] == number) return;
    }
    if (list->count < LAYER_LIST_CAPACITY) {
        list->numbers[list->count++] = number;
    } else {
        list->unlisted++;
    }
}

int layer_list_read(LayerList* list, const FileBuffer* file) {
    if (list == nullptr || file == nullptr) return STATUS_MISSING_ARGUMENT;
    *list = LayerList{};
    int status = layer_list_check_form(list, file);
    if (status != 0) return status;
    LwoReader reader = {};
    reader.file = file;
    cursor_init(&reader.walk, file->data, file->size);
    cursor_seek(&reader.walk, LWO_FIRST_CHUNK);
    while (iff_left(&reader.walk) > 0) {
        if (lwo_chunk_begin(&reader) != 0) {
            *list = LayerList{};
            return STATUS_FAILED;
        }
        // A LAYR chunk too short to hold its number counts as layer 0, as the reader takes it.
        if (reader.chunk.id == ID_LAYR)
            layer_list_add(list, iff_has(&reader.chunk.data, 2) ? iff_u16(&reader.chunk.data) : 0);
        lwo_chunk_end(&reader);
    }
    if (list->count == 0) layer_list_add(list, 0);
    return 0;
}

int32_t layer_list_scene_number(int32_t number) { return number + 1; }

ObjectRequest layer_list_request(int32_t number, int32_t subpatch_level, int32_t forgiving) {
    return ObjectRequest{layer_list_scene_number(number), subpatch_level, forgiving};
}
