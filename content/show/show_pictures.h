// Pictures of the bundled show, painted in code: the moon, star and glow sprites, the sea's and
// the sky's reflection maps, wood, brick with lit windows, roofs, cobbles, neon signs, rock, a
// striped tower, a light beam, quay stone, a carved band, clouds with alpha, mist and water
// ripples, and the title's silver and the overlay band.
//
// Each picture is encoded in the file format its name asks for (".jpg": libjpeg's compressor;
// ".tga": the TGA writer, in the variant the show gives it, so that every variant the player
// reads is used by some surface). The same pictures come out of every run: all randomness is a
// fixed hash of pixel and seed. Nothing here knows which object uses which picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One generated file of the show: its path below the output folder ("Demo/images/moon.jpg")
// and its bytes.
struct ShowFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

// Every picture, each under Demo/images/.
std::vector<ShowFile> show_pictures(void);

// Value noise in [0, 1] with a smooth fade between lattice points, repeating every period lattice
// units in both directions when period > 0. show_fbm sums octaves of it (each twice the frequency
// and half the weight of the last; the period doubles with them), normalised to [0, 1].
float show_noise(float x, float y, int period, uint32_t seed);
float show_fbm(float x, float y, int octaves, int period, uint32_t seed);
// A hash of (x, y, seed) in [0, 1].
float show_hash(int32_t x, int32_t y, uint32_t seed);
