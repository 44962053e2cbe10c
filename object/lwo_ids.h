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
constexpr uint32_t ID_WGHT = iff_id("WGHT");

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
// A node's own name (NTAG), and a graph's connections (NCON): four texts each, the node and input
// fed (INME, IINM) and the node and output that feeds it (IINN, IONM).
constexpr uint32_t ID_NNME = iff_id("NNME");
constexpr uint32_t ID_NCON = iff_id("NCON");
constexpr uint32_t ID_INME = iff_id("INME");
constexpr uint32_t ID_IINM = iff_id("IINM");
constexpr uint32_t ID_IINN = iff_id("IINN");
constexpr uint32_t ID_IONM = iff_id("IONM");
// The Image node's own chunks, as LightWave 2018 and 2019 write them: the UV map's name, the
// wrap modes across and down (U4, LWO2's WRAP numbers), the axis and pixel blending (U4), and
// position, scale and rotation forms whose innermost data (in a VPVL form) holds three F4.
constexpr uint32_t ID_IUVI = iff_id("IUVI");
constexpr uint32_t ID_IUTL = iff_id("IUTL");
constexpr uint32_t ID_IVTL = iff_id("IVTL");
constexpr uint32_t ID_IAXS = iff_id("IAXS");
constexpr uint32_t ID_IPIX = iff_id("IPIX");
constexpr uint32_t ID_IPOS = iff_id("IPOS");
constexpr uint32_t ID_ISCL = iff_id("ISCL");
constexpr uint32_t ID_IROT = iff_id("IROT");
constexpr uint32_t ID_VPVL = iff_id("VPVL");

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

// What the LightWave look reads of surfaces and clips beyond the above (object/shading_read.h,
// object/shading_clip.h, object/shading_lwob.h):
// base channels, block headers and their texture map, image, procedural and gradient
// sub-chunks, clip clones and image sequences, and the levels and texture values of LWOB.
constexpr uint32_t ID_LUMI = iff_id("LUMI");
constexpr uint32_t ID_SPEC = iff_id("SPEC");
constexpr uint32_t ID_GLOS = iff_id("GLOS");
constexpr uint32_t ID_TRNL = iff_id("TRNL");
constexpr uint32_t ID_BUMP = iff_id("BUMP");
constexpr uint32_t ID_CLRH = iff_id("CLRH");
constexpr uint32_t ID_CLRF = iff_id("CLRF");
constexpr uint32_t ID_RIND = iff_id("RIND");
constexpr uint32_t ID_VCOL = iff_id("VCOL");
constexpr uint32_t ID_PROC = iff_id("PROC");
constexpr uint32_t ID_GRAD = iff_id("GRAD");
constexpr uint32_t ID_SHDR = iff_id("SHDR");
constexpr uint32_t ID_CHAN = iff_id("CHAN");
constexpr uint32_t ID_ENAB = iff_id("ENAB");
constexpr uint32_t ID_OPAC = iff_id("OPAC");
constexpr uint32_t ID_NEGA = iff_id("NEGA");
constexpr uint32_t ID_ROTA = iff_id("ROTA");
constexpr uint32_t ID_OREF = iff_id("OREF");
constexpr uint32_t ID_FALL = iff_id("FALL");
constexpr uint32_t ID_CSYS = iff_id("CSYS");
constexpr uint32_t ID_WRAP = iff_id("WRAP");
constexpr uint32_t ID_WRPW = iff_id("WRPW");
constexpr uint32_t ID_WRPH = iff_id("WRPH");
constexpr uint32_t ID_AAST = iff_id("AAST");
constexpr uint32_t ID_PIXB = iff_id("PIXB");
constexpr uint32_t ID_TAMP = iff_id("TAMP");
constexpr uint32_t ID_FUNC = iff_id("FUNC");
constexpr uint32_t ID_PNAM = iff_id("PNAM");
constexpr uint32_t ID_INAM = iff_id("INAM");
constexpr uint32_t ID_GRST = iff_id("GRST");
constexpr uint32_t ID_GREN = iff_id("GREN");
constexpr uint32_t ID_GRPT = iff_id("GRPT");
constexpr uint32_t ID_FKEY = iff_id("FKEY");
constexpr uint32_t ID_IKEY = iff_id("IKEY");
constexpr uint32_t ID_XREF = iff_id("XREF");
constexpr uint32_t ID_ISEQ = iff_id("ISEQ");
constexpr uint32_t ID_VLUM = iff_id("VLUM");
constexpr uint32_t ID_VSPC = iff_id("VSPC");
constexpr uint32_t ID_VRFL = iff_id("VRFL");
constexpr uint32_t ID_TFAL = iff_id("TFAL");
constexpr uint32_t ID_TVEL = iff_id("TVEL");
constexpr uint32_t ID_TCLR = iff_id("TCLR");
constexpr uint32_t ID_TVAL = iff_id("TVAL");
constexpr uint32_t ID_TFP0 = iff_id("TFP0");
constexpr uint32_t ID_TIP0 = iff_id("TIP0");
constexpr uint32_t ID_TWRP = iff_id("TWRP");
constexpr uint32_t ID_TAAS = iff_id("TAAS");
constexpr uint32_t ID_TOPC = iff_id("TOPC");

// Envelopes (ENVL) and their sub-chunks: the component type, the behaviours before the first and
// after the last key, keys, and the span that ends at the latest key with its interpolation.
constexpr uint32_t ID_ENVL = iff_id("ENVL");
constexpr uint32_t ID_TYPE = iff_id("TYPE");
constexpr uint32_t ID_PRE = iff_id("PRE ");
constexpr uint32_t ID_POST = iff_id("POST");
constexpr uint32_t ID_KEY = iff_id("KEY ");
constexpr uint32_t ID_SPAN = iff_id("SPAN");
constexpr uint32_t ID_TCB = iff_id("TCB ");
constexpr uint32_t ID_HERM = iff_id("HERM");
constexpr uint32_t ID_BEZI = iff_id("BEZI");
constexpr uint32_t ID_LINE = iff_id("LINE");
constexpr uint32_t ID_STEP = iff_id("STEP");
constexpr uint32_t ID_BEZ2 = iff_id("BEZ2");
