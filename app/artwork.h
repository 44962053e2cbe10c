// Artwork of the launcher, painted in code so that the program needs no image file: a full moon
// rising over a night sea with an island on the horizon, and the same motif as the window icon.
//
// Pixels are RGBA bytes, top row first, width x height x 4 bytes in a buffer the caller owns.
// The same size always gives the same bytes. This module draws nothing on screen.
#pragma once

#include <cstdint>

constexpr int ARTWORK_ICON_SIZE = 32;

// The launcher's picture. Sizes below 1 draw nothing.
void artwork_moonrise(uint8_t* rgba, int width, int height);

// The icon: the moon over the sea on a square of night sky, size x size pixels.
void artwork_icon(uint8_t* rgba, int size);
