// LightWave 5 surface shading: the sub-chunks of an LWOB SURF chunk into the surface's
// SurfaceShading (object/shading.h) for the LightWave look: the levels (U2 shares of 256, or the
// F4 of VDIF ... VTRN), the flags, GLOS as LWO2's glossiness, smoothing as LightWave 5 applies
// it, the reflection image, and every texture layer (CTEX ... BTEX) in file order with its flags,
// placement, procedural parameters, wrap and image.
//
// It does not change the classic fields (object/lwob.h reads them with its own rules), animate
// textures (TVEL is stepped over), or show images named as sequences. Damage is handled as the
// other surface shading readers handle it (object/shading_read.h): warned once, what came before
// it kept.
#pragma once

#include "object/lwo.h"

// The sub-chunks of an LWOB SURF chunk (subs: its data after the name): levels, flags, the
// reflection image and every texture layer (CTEX ... BTEX) in file order. Images that the
// classic reader did not register are registered here without a word when they cannot be used
// (that reader's warning names the layers it does not draw). 0; STATUS_FAILED without memory.
int shading_lwob_surface(LwoReader* reader, Cursor subs, int32_t surface);
