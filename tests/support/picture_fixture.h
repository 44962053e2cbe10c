// BMP, GIF and PSD pictures for fixtures, the kinds stb_image reads that have no writer in
// content/writer/: small files of a few colours, written plainly (BMP 24-bit bottom-up rows, GIF
// with a four-colour table and LZW codes that never grow past three bits, PSD's raw composite
// image), so that a test can damage them byte by byte and still know their layout.
#pragma once

#include <cstdint>
#include <vector>

// A picture of width x height pixels whose colour is picture_fixture_colour(x, y), top row first.
std::vector<uint8_t> picture_fixture_bmp(int width, int height);
std::vector<uint8_t> picture_fixture_gif(int width, int height);
std::vector<uint8_t> picture_fixture_psd(int width, int height);

// The colour of pixel (x, y) (y counted from the top) in every picture above: one of four.
void picture_fixture_colour(int x, int y, uint8_t rgb[3]);
