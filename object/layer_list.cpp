#include "object/layer_list.h"

#include "core/log.h"

#include <cstring>

// Chunks start after "FORM", the form's size and its type.
static constexpr uint32_t LAYER_LIST_FIRST_CHUNK = 12;

static uint32_t layer_list_form(const FileBuffer* file) {
    if (file->data == nullptr || file->size < LAYER_LIST_FIRST_CHUNK || memcmp(file->data, "FORM", 4) != 0)
        return 0;
    Cursor type;
    cursor_init(&type, file->data + 8, 4);
    return cursor_u32_be(&type);
}

static int layer_list_check_form(LayerList* list, const FileBuffer* file) {
    list->form = layer_list_form(file);
    if (list->form == lwo2_id("LWO2") || list->form == lwo2_id("LWO3") || list->form == lwo2_id("LWOB"))
        return 0;
    if (list->form == lwo2_id("LXOB")) {
        log_message("Error : %s is a Modo file (LXOB), not a LightWave object !", file->path);
    } else {
        log_message("Error : %s is not a LightWave object (LWO2, LWO3 or LWOB) !", file->path);
    }
    list->form = 0;
    return -19;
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
    if (list == nullptr || file == nullptr) return -2;
    *list = LayerList{};
    int status = layer_list_check_form(list, file);
    if (status != 0) return status;
    Lwo2Reader reader = {};
    reader.file = file;
    cursor_init(&reader.walk, file->data, file->size);
    cursor_seek(&reader.walk, LAYER_LIST_FIRST_CHUNK);
    while (lwo2_left(&reader.walk) > 0) {
        if (lwo2_chunk_begin(&reader) != 0) {
            *list = LayerList{};
            return -1;
        }
        // A LAYR chunk too short to hold its number counts as layer 0, as the reader takes it.
        if (reader.chunk_id == lwo2_id("LAYR"))
            layer_list_add(list, lwo2_has(&reader.chunk, 2) ? lwo2_u16(&reader.chunk) : 0);
        lwo2_chunk_end(&reader);
    }
    if (list->count == 0) layer_list_add(list, 0);
    return 0;
}

ObjectRequest layer_list_request(int32_t number, int32_t subpatch_level) {
    return ObjectRequest{number + 1, subpatch_level};
}
