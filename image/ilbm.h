// IFF ILBM and PBM pictures (Electronic Arts' EA IFF 85 forms, the Amiga's picture files):
// decodes one into the registry's pixel layout (four bytes per pixel, red, green, blue, alpha;
// row 0 is the image's bottom row).
//
// Read: FORM ILBM with 1 to 8 bitplanes (colour registers from CMAP), Extra Half-Brite (6
// planes: registers 32 to 63 are registers 0 to 31 at half brightness), Hold-And-Modify HAM6 and
// HAM8, and deep 24-bit (R, G, B) and 32-bit (R, G, B, A) true-colour planes; FORM PBM with one
// byte per pixel. BODY uncompressed or packed with ByteRun1. BMHD masking 1 (a mask plane after
// each row's planes) is stepped over; masking 2 gives alpha 0 to the pixels of the transparent
// colour register in indexed pictures. Every other pixel has alpha 255.
//
// Choices where stored files differ: HAM and EHB come from the CAMG chunk's HAM (0x800) and EHB
// (0x80) bits when it is there; without CAMG, a 6-plane picture with exactly 16 CMAP colours is
// HAM6, one with exactly 32 is EHB, and an 8-plane picture with exactly 64 is HAM8 (the register
// counts those modes use; a plain 6- or 8-plane picture has 64 or 256). A HAM row starts from
// register 0 (the border colour the display holds), and a modification replaces the top 4 (HAM6)
// or 6 (HAM8) bits of one component, keeping the low bits held. An indexed picture without CMAP
// gets a grey ramp from black to white over its registers; registers a CMAP does not give are
// black. ByteRun1 runs may cross row ends.
//
// Not read: vertical or other compressions, lasso masks, colour-cycling and multi-palette
// chunks (CRNG, PCHG, SHAM), 12-bit "RGBN"/"RGB8" forms, animation (ANIM). Nothing is scaled,
// cached or uploaded here.
#pragma once

#include "image/texture.h"

#include <cstdint>

// IMAGE_ILBM for "FORM....ILBM", IMAGE_PBM for "FORM....PBM ", otherwise IMAGE_NONE.
int32_t ilbm_kind(const uint8_t* data, uint32_t size);

// Decodes size bytes at data; record->path only names the picture in messages. On success width,
// height and pixels are set, pixels being a memory block the registry releases after upload
// (texture_free_pixels) or block_free_all. On failure they are cleared and nothing is held.
// 0; -1 (damaged or not an ILBM or PBM form: "Error : %s is damaged (...) !" or "Error : %s is
// not an IFF ILBM or PBM picture !"); -2 (record null, or data null with a size); -5 (the BMHD
// claims more pixels than the picture size limit allows, refused before the BODY is looked at,
// with picture_size_check's message, image/picture_size.h; or no block: "Not enough memory for
// the pixels of %s (W x H)"); -13 (a variant this reader does not read: bitplane count,
// compression; logged with what it is).
int ilbm_decode(TextureRecord* record, const uint8_t* data, uint32_t size);
