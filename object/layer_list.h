// Layer list: the layers an object file holds, found by stepping over its chunks, so that a
// caller can load each of them (object_load_layer) and report what the file holds.
//
// It reads the chunk headers and the numbers of the LAYR chunks, nothing else: layers are loaded,
// and their pivots, points and polygons read, by the object reader. It keeps nothing after the
// call and allocates nothing.
#pragma once

#include "object/object_load.h"
#include "storage/file.h"

#include <cstdint>

constexpr int32_t LAYER_LIST_CAPACITY = 256;

struct LayerList {
    uint32_t form;                        // LWO2, LWO3 or LWOB as iff_id gives them
    int32_t count;                        // layers listed
    int32_t numbers[LAYER_LIST_CAPACITY]; // their LAYR numbers in file order, each once
    int32_t unlisted;                     // LAYR chunks of numbers not listed: the list was full
};

// Lists the layers of file (a FORM LWO2, LWO3 or LWOB): the number of every LAYR chunk in file
// order, a number met again left out (a load of that number reads its first chunk), or the one
// layer 0 of a file without LAYR chunks (as every LWOB file is). 0; STATUS_FAILED (a chunk runs
// past the end of the file: "Error : %s is damaged (...) !" as object loads say it);
// STATUS_MISSING_ARGUMENT (an argument missing); STATUS_NOT_LWO2 (another form: "Error : %s is
// not a LightWave object (LWO2, LWO3 or LWOB) !", or for Modo's LXOB "Error : %s is a Modo file
// (LXOB), not a LightWave object !").
int layer_list_read(LayerList* list, const FileBuffer* file);

// The number a scene's LoadObjectLayer gives the layer of LAYR number (scenes count from 1).
int32_t layer_list_scene_number(int32_t number);

// The request that loads listed layer number (a scene's LoadObjectLayer counts from 1), with
// SubPatches refined to level, strict (0) or forgiving (1).
ObjectRequest layer_list_request(int32_t number, int32_t subpatch_level, int32_t forgiving);
