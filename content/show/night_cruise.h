// "night-cruise", the bundled show's music: a calm synth piece in D natural minor of
// exactly 90 seconds, composed in code as a tracker song with the module writer. Every sample is
// synthesised here (additive tones, FM bells, filtered noise); nothing is read from disk.
//
// The piece is 80 beats per minute in 4/4, one row a sixteenth note (speed 6, tempo 80: 0.1875 s
// a row, 3 s a bar): an intro of two bars, then seven phrases of four bars (12 s) that the show's
// scenes are timed to, each phrase one pattern. The last phrase swells to its peak at 84 s (the
// moon is up) and fades to silence by 90 s.
//
// This module does not write files (tavrix-music, content/music.cpp, does) and does not encode
// MP3 (the build runs lame on the WAV).
#pragma once

#include "content/writer/module_writer.h"

#include <cstdint>
#include <vector>

struct NightCruiseSection {
    const char* name;     // what the music does, named after the scene it accompanies
    double start_seconds; // from the start of the song
    double seconds;
};

constexpr int NIGHT_CRUISE_SECTIONS = 8;
constexpr double NIGHT_CRUISE_SECONDS = 90.0;
constexpr double NIGHT_CRUISE_PEAK_SECONDS = 84.0; // the downbeat of the moonrise swell

// The sections in playing order, NIGHT_CRUISE_SECTIONS of them (a static table).
const NightCruiseSection* night_cruise_sections(void);

// The whole song: the same song, and so the same XM bytes, on every call.
ModuleSong night_cruise_song(void);

// The first `frames` stereo frames of the module in data, rendered as the show plays it: through
// the audio layer's pull API without a device (libopenmpt, 44100 Hz, 16-bit, no dither), from
// the start, looping past its end. Starts and closes the audio layer, so nothing else may be
// playing. 0 with pcm filled (frames x 2 samples); -1 when the data is not a module (pcm empty).
int night_cruise_render(const std::vector<uint8_t>& data, int frames, std::vector<int16_t>* pcm);
