// Surfaces and clips: the SURF and CLIP chunks of an LWO2 file, and the handlers of their
// sub-chunks that LWO3's SURF and CLIP forms share (object/lwo3.h).
//
// A surface keeps what drawing uses: base colour, double-sided, smooth, transparent and
// reflective flags, and up to two images with their projection, axis, texture size and centre or
// UV map name. A clip is one still image (STIL); its name is converted from LightWave's slashes,
// looked for near the object when the path names another machine's folders (storage/search.h),
// and handed to the texture registry, which decodes it.
//
// Everything else a surface says (base channels, every texture layer, envelopes' indices) and
// clip clones and image sequences are read beside these rules by object/shading_read.h and
// object/shading_clip.h, which these walks call; shaders and the envelopes themselves are
// stepped over.
#pragma once

#include "object/lwo.h"

// SURF, with reader->chunk at its data: fills the surface whose tag has the chunk's name.
// 0; STATUS_FAILED (damaged, reported); STATUS_BAD_TEXTURE (a block names a clip that has no
// image).
int surface_read(LwoReader* reader);

// One BLOK sub-chunk (block holds its data) of the surface with that index. 0; STATUS_FAILED
// (damaged, reported); STATUS_BAD_TEXTURE ("Error : %s has a problem with 1 texture !": the IMAG
// clip has no image). In a forgiving load (reader->request) a clip without an image leaves the
// surface untextured instead, warned.
int surface_block_read(LwoReader* reader, Cursor* block, int32_t surface);

// The index of the surface whose tag is name, or -1.
int32_t surface_find(const ObjectRecord* object, const char* name);

// A colour component as the surface keeps it: clamped to 0..1 (NaN counts as 0), times 255,
// truncated.
uint8_t surface_color_byte(float value);

// One sub-chunk of a surface: COLR, SIDE, SMAN, TRAN and BLOK; others change nothing. 0, or what
// surface_block_read returns for a BLOK.
int surface_attribute_read(LwoReader* reader, IffChunk* sub, int32_t surface);

// One sub-chunk of a texture block of the surface: IMAP (the header, searched for the REFL
// channel), PROJ (into *projection, kept for the block's IMAG), AXIS, IMAG, TMAP (LWO2's layout)
// and VMAP; others change nothing. 0, or STATUS_BAD_TEXTURE as surface_block_read.
int surface_block_attribute(LwoReader* reader, IffChunk* sub, int32_t surface, int32_t* projection);

// The STIL image name in sub (an S0) for the clip's record: converted, looked for and registered.
// 0; STATUS_BAD_TEXTURE (the image cannot be used, reported). A second image of a clip is
// ignored (warned).
int surface_clip_still_read(LwoReader* reader, Cursor* sub, TextureRecord* record, uint32_t index);

// CLIP, with reader->chunk at its data: registers the STIL image of the clip's record, or its
// XREF or ISEQ image (shading_clip_attribute).
// 0; STATUS_FAILED (damaged, reported); STATUS_BAD_TEXTURE (the image cannot be used; the registry
// and this reader report).
int surface_clip_read(LwoReader* reader);

// The image name (a TEXT_SIZE buffer, rewritten in place) into the empty record, and the record
// to the texture registry: the name is converted (surface_clip_convert_name), looked for near the object
// when it is not found as it stands (search_locate), and registered. Used for LWO2 STIL names and the image
// names of LightWave 5 surfaces. 0; STATUS_BAD_TEXTURE (the image cannot be used; the registry and
// this function report, naming the object). In a forgiving load (reader->request) such an image is
// left out with one warning and the result is 0.
int surface_clip_register_name(LwoReader* reader, TextureRecord* record, char* name);

// LightWave's STIL name as the registry expects it, in place (a TEXT_SIZE buffer): slashes
// before the extension become backslashes (names starting with "." are left as they are), and a
// backslash in second place gains a second one (Q/a.tga -> Q\\a.tga).
void surface_clip_convert_name(char* name);
