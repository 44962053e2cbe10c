// Surface envelopes: the ENVL chunks of an LWO2 file, and a surface's base channels at a time.
//
// An ENVL chunk is one animated value: its VX index (what COLR, DIFF, LUMI... name after their
// value), then sub-chunks (U2 sizes): TYPE (a display format and a component code), PRE and POST
// (the behaviours before the first and after the last key), KEY (time in seconds, value), SPAN
// (the interpolation of the span that ends at the latest KEY, and its parameters), CHAN (channel
// modifier plug-ins, which the player leaves out) and NAME. Keys stay in file order, as LightWave
// writes them; keys out of time order are kept as given and warned. The envelope's value replaces
// the channel's: LightWave writes its keys in the channel's own units. A colour is a triple of
// envelopes: COLR names the red one and LightWave writes the green and blue ones after it, their
// indices one and two up, typed 0x0B and 0x0C.
//
// A damaged ENVL chunk (a sub-chunk or a value cut short) is warned naming the file and left out:
// the channels that name it keep their values. LWO3 files keep their envelopes in forms that this
// module does not read.
#pragma once

#include "object/lwo.h"
#include "object/object.h"

// TYPE's component codes of a colour's envelopes.
constexpr int32_t ENVELOPE_TYPE_RED = 0x0A;
constexpr int32_t ENVELOPE_TYPE_GREEN = 0x0B;
constexpr int32_t ENVELOPE_TYPE_BLUE = 0x0C;

// The ENVL chunk at reader->chunk into the object's next envelope slot (slots were counted and
// allocated before the walk); the chunk's data is stepped over. 0; STATUS_FAILED without memory
// for a key (logged; the keys read so far stay with the envelope until object_release).
int shading_envelope_read(LwoReader* reader);

// The envelope of that index (0: none), or null when the object has none of it.
const ObjectEnvelope* shading_envelope_find(const ObjectRecord* object, uint32_t index);

// The surface's base channels at time (seconds): each channel whose envelope the object holds
// takes its value at that time, the colour's components theirs, and so does the VCOL intensity;
// other channels keep theirs.
void shading_envelope_apply(const ObjectRecord* object, SurfaceShading* shading, float time);

// 1 when the surface names an envelope for channel (ShadingChannel) that the object holds.
int shading_envelope_animates(const ObjectRecord* object, const SurfaceShading* shading, int32_t channel);

// Frees every envelope's keys and the slots block; envelope_count stays. Safe to call twice.
void shading_envelope_release(ObjectRecord* object);
