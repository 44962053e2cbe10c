// The IDs of LightWave object files that the object readers compare: form types, chunks,
// sub-chunks and the types inside them, each once for every reader (LWOB, LWO2, LWO3, surfaces
// and clips, vertex maps, the layer list).
//
// Only the IDs the readers act on are listed; every other chunk is stepped over by its size.
#pragma once

#include "core/iff.h"

#include <cstdint>

// Form types. Modo's LXOB shares the .lwo name and is refused by name.
constexpr uint32_t ID_FORM = iff_id("FORM");
constexpr uint32_t ID_LWOB = iff_id("LWOB");
constexpr uint32_t ID_LWO2 = iff_id("LWO2");
constexpr uint32_t ID_LWO3 = iff_id("LWO3");
constexpr uint32_t ID_LXOB = iff_id("LXOB");

// Chunks of the file (SRFS is LWOB's list of surface names, TAGS LWO2's).
constexpr uint32_t ID_TAGS = iff_id("TAGS");
constexpr uint32_t ID_SRFS = iff_id("SRFS");
constexpr uint32_t ID_LAYR = iff_id("LAYR");
constexpr uint32_t ID_PNTS = iff_id("PNTS");
constexpr uint32_t ID_BBOX = iff_id("BBOX");
constexpr uint32_t ID_POLS = iff_id("POLS");
constexpr uint32_t ID_PTAG = iff_id("PTAG");
constexpr uint32_t ID_VMAP = iff_id("VMAP"); // also a texture block's UV map name
constexpr uint32_t ID_VMAD = iff_id("VMAD");
constexpr uint32_t ID_CLIP = iff_id("CLIP");
constexpr uint32_t ID_SURF = iff_id("SURF"); // also the PTAG type that names surfaces

// Polygon types of POLS: ordinary polygons, and SubPatch cages (SUBD from LightWave 9 on, PTCH
// before).
constexpr uint32_t ID_FACE = iff_id("FACE");
constexpr uint32_t ID_SUBD = iff_id("SUBD");
constexpr uint32_t ID_PTCH = iff_id("PTCH");

// Vertex map types: morph offsets, morphed positions, UVs, vertex colours.
constexpr uint32_t ID_MORF = iff_id("MORF");
constexpr uint32_t ID_SPOT = iff_id("SPOT");
constexpr uint32_t ID_TXUV = iff_id("TXUV");
constexpr uint32_t ID_RGB = iff_id("RGB ");
constexpr uint32_t ID_RGBA = iff_id("RGBA");

// Sub-chunks of LWO2 surfaces (read by LWO3's surfaces too) and of their texture blocks.
constexpr uint32_t ID_COLR = iff_id("COLR");
constexpr uint32_t ID_SIDE = iff_id("SIDE");
constexpr uint32_t ID_SMAN = iff_id("SMAN");
constexpr uint32_t ID_TRAN = iff_id("TRAN");
constexpr uint32_t ID_BLOK = iff_id("BLOK");
constexpr uint32_t ID_IMAP = iff_id("IMAP");
constexpr uint32_t ID_PROJ = iff_id("PROJ");
constexpr uint32_t ID_AXIS = iff_id("AXIS");
constexpr uint32_t ID_IMAG = iff_id("IMAG");
constexpr uint32_t ID_TMAP = iff_id("TMAP");
constexpr uint32_t ID_CNTR = iff_id("CNTR");
constexpr uint32_t ID_SIZE = iff_id("SIZE");
constexpr uint32_t ID_REFL = iff_id("REFL"); // the reflection channel, in a block's header

// The still image of a clip.
constexpr uint32_t ID_STIL = iff_id("STIL");

// LWO3's forms: the data of a form that holds it is a sub-chunk named by four spaces; a surface's
// node graph and the entries of its nodes.
constexpr uint32_t ID_DATA = iff_id("    ");
constexpr uint32_t ID_NODS = iff_id("NODS");
constexpr uint32_t ID_NNDS = iff_id("NNDS");
constexpr uint32_t ID_NTAG = iff_id("NTAG");
constexpr uint32_t ID_NRNM = iff_id("NRNM");
constexpr uint32_t ID_NDTA = iff_id("NDTA");
constexpr uint32_t ID_ENTR = iff_id("ENTR");
constexpr uint32_t ID_NAME = iff_id("NAME");
constexpr uint32_t ID_VALU = iff_id("VALU");
constexpr uint32_t ID_TXTR = iff_id("TXTR");

// Sub-chunks of LWOB surfaces: flags and levels, the reflection map, and the texture layers of
// each channel with their flags, size, centre and image.
constexpr uint32_t ID_FLAG = iff_id("FLAG");
constexpr uint32_t ID_DIFF = iff_id("DIFF");
constexpr uint32_t ID_VDIF = iff_id("VDIF");
constexpr uint32_t ID_VTRN = iff_id("VTRN");
constexpr uint32_t ID_RFLT = iff_id("RFLT");
constexpr uint32_t ID_RIMG = iff_id("RIMG");
constexpr uint32_t ID_CTEX = iff_id("CTEX");
constexpr uint32_t ID_DTEX = iff_id("DTEX");
constexpr uint32_t ID_STEX = iff_id("STEX");
constexpr uint32_t ID_RTEX = iff_id("RTEX");
constexpr uint32_t ID_TTEX = iff_id("TTEX");
constexpr uint32_t ID_LTEX = iff_id("LTEX");
constexpr uint32_t ID_BTEX = iff_id("BTEX");
constexpr uint32_t ID_TFLG = iff_id("TFLG");
constexpr uint32_t ID_TSIZ = iff_id("TSIZ");
constexpr uint32_t ID_TCTR = iff_id("TCTR");
constexpr uint32_t ID_TIMG = iff_id("TIMG");
