// Clip shading: what a CLIP chunk's sub-chunks other than STIL give the clip's record, so that
// the LightWave look and the classic fields show an image for it: a clone (XREF) shows the image
// of the clip it clones, an image sequence (ISEQ) registers its frames (ObjectRecord.sequences)
// and shows the first. It also registers an image name without a word for the readers whose
// callers report what is missing (a sequence's frames, LightWave 5 layers).
//
// Unlike the surface shading readers (object/shading_read.h), which never change what the classic
// fields show, a clone or a sequence gives the clip record its image, which the classic fields then
// show as they show a still image. It does not read STIL (object/surface.h's clip reader does) or
// the other kinds of clip LightWave writes (animations, colour-cycling stills), which are stepped
// over. A clip that clones one not read before it has no image, so no chain of clones can loop.
#pragma once

#include "object/lwo.h"

// The frames one image sequence registers (each is decoded at load).
constexpr int32_t SHADING_SEQUENCE_LIMIT = 120;

// What shading_clip_register_quiet gives when the image cannot be shown.
constexpr int SHADING_CLIP_IMAGE_MISSING = 1; // not found, or not a picture the player reads

// A CLIP sub-chunk other than STIL for the clip's record: XREF (the clip shows the image of the
// clip it clones, read before it) and ISEQ (its frames registered, the record showing the first).
// 0; STATUS_FAILED without memory (logged).
int shading_clip_attribute(LwoReader* reader, const IffChunk* sub, TextureRecord* record, uint32_t index);

// An image name registered into an empty record as a STIL name is (converted, looked for), with
// what the search and the registry say held back: a sequence's frames and LightWave 5 layers the
// classic fields do not draw are reported by their callers, once. 0; SHADING_CLIP_IMAGE_MISSING
// (the record left unlinked); STATUS_FAILED (no memory: the registry's lines are sent).
int shading_clip_register_quiet(LwoReader* reader, TextureRecord* record, const char* image);
