// Node texture layers: an LWO3 texture block (a BLOK form, as a surface or a Standard node's input
// holds it) or an Image node's data, read as one texture layer of the surface's shading
// (object/shading.h): the IMAP header (channel, opacity, enable, negative), TMAP placement,
// projection, axis, image (a clip's index, or the image's own name as an Image node gives it),
// wrap, UV map, antialiasing and pixel blending.
//
// It does not follow the node graph (object/nodes_shading.h decides which blocks and Image nodes
// feed which channel), and it reads image maps only: a procedural or gradient block is left out.
// Nested forms are searched no deeper than NODES_FORM_DEPTH (object/nodes.h).
#pragma once

#include "object/lwo.h"
#include "object/nodes.h"
#include "object/shading.h"

#include <cstdint>

// What a block or an Image node says of its layer, and of its image: the clip's index (IMAG) or
// the image's own name (an Image node's STIL form).
struct NodesLayerRead {
    TextureLayer layer;
    int32_t header_channel; // CHAN of a block's header, -1 when none
    int32_t image_block;    // 1 once an IMAP header is met: a block of another kind is left out
    int32_t has_projection;
    uint32_t clip;
    char image[TEXT_SIZE];
};

// A texture block (a BLOK form's data, LWO3's layout) as one more layer of the surface's shading.
// channel -1 takes the header's CHAN; another value puts the layer there (a Standard node input's
// blocks drive that input). Blocks other than image maps are left out. 0; STATUS_FAILED (damaged,
// reported; or no memory, logged).
int nodes_layers_block_read(LwoReader* reader, Cursor* block, int32_t channel, int32_t surface);

// Clears read for a layer on channel: the layer's defaults, an image map, no header channel.
void nodes_layers_begin(NodesLayerRead* read, int32_t channel);

// The sub-chunks of a block or an Image node's data (form), and of the forms that group them
// (IMAP, TMAP; IIMG and CLIP around an Image node's image), into read; depth counts the forms
// around form. 0, or STATUS_FAILED (damaged, reported).
int nodes_layers_form(LwoReader* reader, Cursor form, int depth, NodesLayerRead* read);

// The projection a layer without PROJ takes (UV with a UV map, else planar) and the image's clip,
// when it can be used (else the layer is drawn without an image).
void nodes_layers_finish(const ObjectRecord* object, NodesLayerRead* read);

// A block into read (begin, form, finish): 1 in *usable when it is an image map on a channel the
// look knows. 0, or STATUS_FAILED (damaged, reported).
int nodes_layers_block(LwoReader* reader, Cursor* block, int32_t channel, NodesLayerRead* read, int* usable);
