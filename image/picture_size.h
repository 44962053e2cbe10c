// Picture size limit: the one bound on what a picture may decode to, checked by every picture
// reader (TGA, JPEG, stb_image's kinds, ILBM and PBM) from the picture's header, before anything
// is decoded and before any block is asked for.
//
// A picture decodes to at most PICTURE_MAX_BYTES, 256 MB, of RGBA pixels (width x height x 4):
// 8192 x 8192 pixels, or as many in another shape. A header is a few bytes and claims what it
// likes: without a bound, a JPEG of 689 bytes whose header claims 32767 x 32767 pixels is decoded
// into 4 GB. The bound is far above what textures of LightWave content need (their pictures are
// a few thousand pixels a side at most, and 8192 is the largest texture side that many OpenGL
// implementations take at all), and it keeps one picture, with the copies its upload makes for
// the mipmap levels, within the memory of the machines the player runs on.
//
// It does not know how much memory is left: a picture within the bound may still find no block,
// which each reader reports as it always has.
#pragma once

#include <cstdint>

constexpr uint64_t PICTURE_MAX_BYTES = 256ull * 1024 * 1024;

// 0 when width x height pixels of four bytes fit in PICTURE_MAX_BYTES. Otherwise one message,
// "Error : <path> is too large (W x H pixels; the limit is 256 MB of RGBA pixels) !", kept short
// so that a forgiving load's warning, which quotes it, keeps it whole; and -5 (STATUS_NO_MEMORY),
// the readers' status for a picture they have no room for.
int picture_size_check(const char* path, uint32_t width, uint32_t height);
