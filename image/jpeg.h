// JPEG decoding: turns a JPEG texture image into the registry's pixel layout (four bytes per
// pixel, red, green, blue, alpha 255; row 0 is the image's bottom row) through libjpeg's 6b
// interface (library version 62).
//
// The file's bytes, which may come from the archive, are copied into an anonymous temporary file
// that the library reads through its standard file source. The library's fatal errors write its
// own message to the standard error stream and end the call with -1; its warnings (a premature
// end of data among them) do not stop decoding. Output is always asked for as RGB, so greyscale
// images decode to grey pixels; images the library cannot turn into RGB (four-component CMYK or
// YCCK) are refused as fatal errors. Nothing is scaled, cached or uploaded here.
#pragma once

#include "image/texture.h"

#include <cstdint>
#include <cstdio>

// Loads record->path through file_load (which rewrites it) and decodes it. On success width,
// height and pixels are set; pixels is a memory block the registry releases after upload. On
// failure they are cleared and no block is held.
// 0; -1 ("Error : can not open temporary file (JPEG) !", or the library gave up: "Error while
// decompressing JPEG image with %s !"); -2 (null); -3 (not loaded: "Error : can not open %s !"
// after the loader's own lines); -5 (the header claims more pixels than the picture size limit
// allows, refused before decoding with picture_size_check's message, image/picture_size.h; or no
// block for them: "Not enough memory for the pixels of %s (W x H)").
int jpeg_read(TextureRecord* record);

// The bytes of a JPEG file already in memory (the registry's load), decoded through an anonymous
// temporary file as jpeg_read does; record->path only names the image in messages. Same
// results as jpeg_read but -3; -2 also for data null with a size.
int jpeg_decode_bytes(TextureRecord* record, const uint8_t* data, uint32_t size);

// The decoding step alone, reading stream from its current position; record->path only names
// the image in messages. Same results as jpeg_read but -3 and the temporary file; -2
// also for a null stream. The stream stays open.
int jpeg_decode(TextureRecord* record, FILE* stream);
