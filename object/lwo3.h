// LWO3 forms: the CLIP and SURF chunks of an LWO3 file (LightWave 2015 and later).
//
// LWO3 keeps LWO2's geometry chunks (LAYR, PNTS, POLS, PTAG, VMAP, VMAD, TAGS), which the
// chunk walk of object/lwo2.h reads with the same handlers. What changed is inside CLIP and SURF:
// they are FORM chunks, every sub-chunk has a four-byte size, and a sub-chunk that held data and
// sub-chunks of its own in LWO2 is a FORM whose data stands in a sub-chunk named by four spaces.
// A surface keeps its attributes in a node graph: the Standard material node (connected to the
// Surface node) holds the base colour, with the surface's image maps as texture blocks of that
// colour, and the transparency; attributes written as LWO2 sub-chunks (COLR, SIDE, SMAN, TRAN,
// BLOK) are read with LWO2's handlers. A surface built from other nodes is drawn in its base
// colour (the Color of its Standard node, else of the first node that has one), warned once in a
// load however many of its object's layers are loaded.
//
// The node graph itself is read by object/nodes.h and mapped onto the surface's shading record by
// object/nodes_shading.h; texture blocks become layers of it by object/nodes_layers.h.
//
// It does not evaluate nodes, read textures of channels other than the colour into the classic
// fields, or envelopes.
#pragma once

#include "object/lwo.h"

// One sub-chunk of an LWO3 form: its ID, size and data (after the type, for a FORM), and a FORM's
// type (0 for others).
struct Lwo3Child {
    IffChunk sub;
    uint32_t type;
};

// The next sub-chunk of parent (four-byte sizes), which moves past it and its pad byte. 0, or
// STATUS_FAILED (damaged, reported).
int lwo3_next(LwoReader* reader, Cursor* parent, Lwo3Child* child);

// 1 when child is a FORM of that type.
int lwo3_is_form(const Lwo3Child* child, uint32_t type);

// A big-endian IEEE double (F8): node values are stored so.
double lwo3_f8(Cursor* cursor);

// A FORM chunk of an LWO3 file, with reader->chunk at its data (the form type first): CLIP and
// SURF are read, other forms skipped. 0; STATUS_FAILED (damaged, reported); STATUS_BAD_TEXTURE (an
// image cannot be used).
int lwo3_form_read(LwoReader* reader);
