// Object loading: the way into the object readers. A load reads one layer of a LightWave object
// file into an ObjectRecord and prepares it for drawing (object/prepare.h); object_release frees
// what a load made.
//
// The form of the file chooses the reader: FORM LWOB goes to the LightWave 5 reader
// (object/lwob.h), every other form to the LWO2 reader (object/lwo2.h), which reads LWO2 and LWO3
// and refuses the rest, Modo's LXOB by name. Each load is told what to read, and how to treat
// content it cannot use, by its request; nothing of one load carries over to the next.
//
// It does not read chunks itself or keep the file after the call (object_load frees the buffer it
// loaded; the other loads borrow theirs).
#pragma once

#include "object/object.h"
#include "object/subpatch.h"
#include "storage/file.h"

#include <cstdint>

// The layer a load asks for when nothing names one: the lowest-numbered layer of the file, which
// LightWave's modeler shows first.
constexpr int32_t OBJECT_FIRST_LAYER = 0;

// What a load reads of an object file and how it treats what it cannot use.
struct ObjectRequest {
    // The layer as scenes number it (LoadObjectLayer N reads the LAYR chunk whose number is
    // N - 1), or OBJECT_FIRST_LAYER.
    int32_t layer;
    // The level SubPatches are refined to (SUBPATCH_DEFAULT_LEVEL for an item that names none).
    int32_t subpatch_level;
    // 0, strict (the bundled show's rules): an image that cannot be used refuses its object
    // (STATUS_BAD_TEXTURE). 1, forgiving (content the user names): the surfaces of such an image
    // are drawn without it, with one warning naming the object, the image and why; the scene
    // loading keeps an object that does not load by such a request as a null item
    // (scene/scene_load.h).
    int32_t forgiving;
};

// Loads the first layer of path (an LWO2, LWO3 or LWOB file) into object (zero-filled by its
// allocator), SubPatches at the default level, strict. 0; STATUS_MISSING_ARGUMENT (object or path
// null); STATUS_OBJECT_NOT_LOADED (the file cannot be loaded: "Error while loading %s !", only
// when the loader said nothing; or no block for its file buffer: "Not enough memory for the file
// buffer of %s"); STATUS_FAILED (reading or preparation failed). What was read before a failure
// stays in the record until object_release.
int object_load(ObjectRecord* object, const char* path, float unit_scale);

// As object_load, from a file already in memory (borrowed, not kept): path names it in messages
// and is where its images are looked for. For fuzzing, benchmarks and tools.
int object_load_bytes(ObjectRecord* object, const char* path, const void* data, uint32_t size,
                      float unit_scale);

// As object_load, for what request asks of a file already loaded (borrowed, not kept; its path
// names it in messages): path becomes the record's path. The scene reader loads each file once
// for all the layers it names. 0; STATUS_MISSING_ARGUMENT (an argument null); STATUS_FAILED
// (reading or preparation failed).
int object_load_layer(ObjectRecord* object, const char* path, const FileBuffer* file,
                      const ObjectRequest* request, float unit_scale);

// Frees the arrays the record owns, its clips among them (each released from the texture
// registry first, texture_release), and sets them to null; counts stay.
// Safe to call twice. 0; STATUS_MISSING_ARGUMENT when object is null.
int object_release(ObjectRecord* object);
