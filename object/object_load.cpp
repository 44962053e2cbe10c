#include "object/object_load.h"

#include "core/block.h"
#include "core/log.h"
#include "core/text.h"
#include "object/lwo.h"
#include "object/lwo2.h"
#include "object/lwo_ids.h"
#include "object/lwob.h"
#include "object/prepare.h"
#include "object/shading_envelope.h"
#include "storage/search.h"

#include <cstring>

// The state object_load starts from, whatever the record held.
static void object_reset(ObjectRecord* object, const char* path, float unit_scale) {
    text_copy(object->path, sizeof object->path, path);
    object->unit_scale = unit_scale;
    object->needs_normals = 0;
    object->morph_count = 0;
    memset(object->morphs, 0, sizeof object->morphs);
    object->uv_map_count = 0;
    memset(object->uv_maps, 0, sizeof object->uv_maps);
    object->color_map_count = 0;
    memset(object->color_maps, 0, sizeof object->color_maps);
    object->weight_map_count = 0;
    memset(object->weight_maps, 0, sizeof object->weight_maps);
    object->layer_number = 0;
    object->layer_parent = -1;
    memset(object->layer_pivot, 0, sizeof object->layer_pivot);
    object->subpatch_level = 0;
    object->subpatch_point_count = 0;
    object->subpatch_polygon_count = 0;
    object->envelope_count = 0;
    object->file[0] = '\0';
}

// The form type after the FORM header, or 0 for a file too short to have one.
static uint32_t object_form_type(const FileBuffer* file) {
    if (file->data == nullptr || file->size < LWO_FIRST_CHUNK) return 0;
    Cursor type;
    cursor_init(&type, file->data + LWO_CHUNK_HEADER, 4);
    return iff_u32(&type);
}

// The format check: LightWave 5 objects (FORM LWOB) have a walk of their own, and one layer; every
// other form goes to the LWO2 walk, which reads LWO2 and LWO3 and refuses the rest, Modo's LXOB by
// name.
static int object_walk(LwoReader* reader) {
    if (object_form_type(reader->file) == ID_LWOB) return lwob_walk(reader);
    return lwo2_walk(reader);
}

static int object_read(ObjectRecord* object, const FileBuffer* file, const ObjectRequest* request) {
    LwoReader reader = {};
    reader.object = object;
    reader.file = file;
    reader.request = *request;
    text_copy(object->file, sizeof object->file, file->path);
    // One load (nested in a scene's): its images' searches share folder listings and results.
    search_begin();
    int status = object_walk(&reader);
    search_end();
    if (status != 0) return STATUS_FAILED;
    return object_prepare(object) != 0 ? STATUS_FAILED : STATUS_OK;
}

// What object_load and object_load_bytes read: the first layer, strict.
static const ObjectRequest OBJECT_DEFAULT_REQUEST = {OBJECT_FIRST_LAYER, SUBPATCH_DEFAULT_LEVEL, 0};

int object_load(ObjectRecord* object, const char* path, float unit_scale) {
    if (object == nullptr || path == nullptr) return STATUS_MISSING_ARGUMENT;
    object_reset(object, path, unit_scale);
    char file_path[TEXT_SIZE];
    text_copy(file_path, sizeof file_path, path);
    int32_t said = log_count();
    FileBuffer* file = static_cast<FileBuffer*>(block_alloc(sizeof(FileBuffer)));
    if (file == nullptr) log_message("Not enough memory for the file buffer of %s", file_path);
    if (file == nullptr || file_load(file, file_path) != 0) {
        block_free(file);
        // The loader (or the line above) said why already.
        if (log_count() == said) log_message("Error while loading %s !", file_path);
        return STATUS_OBJECT_NOT_LOADED;
    }
    int status = object_read(object, file, &OBJECT_DEFAULT_REQUEST);
    file_release(file);
    block_free(file);
    return status;
}

int object_load_bytes(ObjectRecord* object, const char* path, const void* data, uint32_t size,
                      float unit_scale) {
    if (object == nullptr || path == nullptr || (data == nullptr && size > 0)) return STATUS_MISSING_ARGUMENT;
    FileBuffer file = {};
    text_copy(file.path, sizeof file.path, path);
    file.size = size;
    // The reader only reads through the buffer; the bytes stay the caller's.
    file.data = const_cast<uint8_t*>(static_cast<const uint8_t*>(data));
    return object_load_layer(object, path, &file, &OBJECT_DEFAULT_REQUEST, unit_scale);
}

int object_load_layer(ObjectRecord* object, const char* path, const FileBuffer* file,
                      const ObjectRequest* request, float unit_scale) {
    if (object == nullptr || path == nullptr || file == nullptr || request == nullptr)
        return STATUS_MISSING_ARGUMENT;
    if (file->data == nullptr && file->size > 0) return STATUS_MISSING_ARGUMENT;
    object_reset(object, path, unit_scale);
    return object_read(object, file, request);
}

template <typename T>
static void object_free(T** reference) {
    if (*reference != nullptr) block_free(*reference);
    *reference = nullptr;
}

int object_release(ObjectRecord* object) {
    if (object == nullptr) return STATUS_MISSING_ARGUMENT;
    // The clips' pictures go to the records of other objects that show them, or go; then the
    // clip records themselves can go.
    for (int32_t c = 0; object->sequences != nullptr && c < object->texture_count; c++)
        shading_sequence_release(&object->sequences[c]);
    object_free(&object->sequences);
    for (int32_t c = 0; object->textures != nullptr && c < object->texture_count; c++) texture_release(&object->textures[c]);
    object_free(&object->textures);
    for (MorphSlot& morph : object->morphs) {
        object_free(&morph.deltas);
        object_free(&morph.normals);
    }
    for (UvMapSlot& map : object->uv_maps) {
        object_free(&map.tex_coords);
        object_free(&map.point_uvs);
        object_free(&map.polygon_uvs);
        object_free(&map.vertices);
        object_free(&map.vertex_points);
        object_free(&map.vertex_normals);
    }
    for (ColorMapSlot& map : object->color_maps) {
        object_free(&map.point_colors);
        object_free(&map.polygon_colors);
    }
    for (WeightMapSlot& map : object->weight_maps) {
        object_free(&map.point_weights);
        object_free(&map.polygon_weights);
    }
    for (int32_t i = 0; object->surfaces != nullptr && i < object->surface_count; i++) {
        object_free(&object->surfaces[i].indices);
        object_free(&object->surfaces[i].tex_coords);
        shading_release(&object->surfaces[i].shading);
    }
    object_free(&object->surfaces);
    shading_envelope_release(object);
    object_free(&object->points);
    object_free(&object->normals);
    object_free(&object->polygons);
    object_free(&object->triangles);
    return STATUS_OK;
}
