// PNG, BMP, GIF and PSD pictures through stb_image: decodes one into the registry's pixel layout
// (four bytes per pixel, red, green, blue, alpha; row 0 is the image's bottom row).
//
// PNG in every colour type and depth (grey, grey with alpha, palette with or without tRNS
// transparency, RGB, RGBA; 1 to 16 bits, interlaced or not), BMP as stb reads it (no run-length
// files), the first frame of a GIF, and the composite image of an RGB PSD (8 bits raw or packed,
// 16 bits raw; the composite of a picture with alpha is stored blended with white, which the
// library takes out again). Sixteen-bit channels are cut to their high eight bits. stb_image
// decodes into memory of its own, which is copied into a memory block, rows turned bottom first,
// and given back to the library at once.
//
// stb_image reads other formats too (JPEG, TGA, HDR and more); the player reads those with
// readers of its own or not at all, so bytes that do not start with the signature of one of the
// four kinds above are refused before the library sees them. Nothing is scaled, cached or
// uploaded here.
#pragma once

#include "image/texture.h"

#include <cstdint>

// The kind the first bytes announce: IMAGE_PNG, IMAGE_BMP, IMAGE_GIF, IMAGE_PSD, or IMAGE_NONE.
int32_t stb_picture_kind(const uint8_t* data, uint32_t size);

// Decodes size bytes at data; record->path only names the picture in messages. On success width,
// height and pixels are set, pixels being a memory block the registry releases after upload
// (texture_free_pixels) or block_free_all. On failure they are cleared and nothing is held.
// 0; -1 (no signature of the four kinds: "Error : %s is not a PNG, BMP, GIF or PSD picture !";
// stb_image refused the bytes: "Error : %s cannot be decoded as %s (%s) !" with the path, the
// kind and stb_image's reason); -2 (record null, or data null with a size); -5 (the header
// claims more pixels than the picture size limit allows, refused before decoding with
// picture_size_check's message, image/picture_size.h; more bytes than the library takes, logged
// with the size; or no memory block: "Not enough memory for the pixels of %s (W x H)").
int stb_picture_decode(TextureRecord* record, const uint8_t* data, uint32_t size);
