// Tracker module writer: FastTracker 2 XM files built in memory, with samples synthesised in
// code, for test fixtures and for composing the bundled show's music.
//
// A song is a list of patterns (rows x channels of notes), an order list that strings them
// together, and instruments of one 16-bit sample each with an optional volume envelope. Timing
// is the tracker's: `speed` ticks per row, a tick lasting 2.5 / `tempo` seconds, so speed 6 at
// tempo 125 plays 8.33 rows per second.
//
// The writer checks the song against the format's limits and refuses it (an empty result)
// rather than write a file that trackers would misread. It does not compress samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int MODULE_NOTE_OFF = 97;                // the key-off "note": releases the sustain point
constexpr double MODULE_C4_HZ = 261.6255653005986; // middle C
constexpr int MODULE_ENVELOPE_POINTS = 12;

struct ModuleNote {
    int note = 0;       // 0: none; 1 (C-0) .. 96 (B-7); MODULE_NOTE_OFF
    int instrument = 0; // 0: none; 1 .. instrument count
    int volume = -1;    // -1: none; 0 .. 64
    int effect = 0;     // XM effect number (0x0F speed/tempo, 0x0C volume, 0x0D pattern break ...)
    int parameter = 0;  // its parameter byte; effect 0 with parameter 0 is no effect
};

struct ModulePattern {
    int rows = 64;                 // 1 .. 256
    int channels = 0;              // must equal the song's channel count
    std::vector<ModuleNote> cells; // rows x channels, row by row
};

struct ModuleEnvelopePoint {
    int tick;   // 0 .. 65535, rising from point to point, the first at 0
    int volume; // 0 .. 64
};

struct ModuleSample {
    std::vector<int16_t> data; // mono, 16-bit
    double c4_rate = 8363.0;   // playback rate in Hz for the note C-4 (see module_c4_rate), kept to
                               // 1/16 semitone, the finest tuning that players honour
    int loop_start = 0;        // in sample frames
    int loop_length = 0;       // in sample frames; 0: plays once
    int volume = 64;           // 0 .. 64
    int panning = 128;         // 0 (left) .. 255 (right)
};

struct ModuleInstrument {
    std::string name; // up to 22 characters
    ModuleSample sample;
    std::vector<ModuleEnvelopePoint> volume_envelope; // empty: full volume while the note lasts
    int sustain_point = -1;                           // envelope point held until key-off; -1 none
    int fadeout = 0;                                  // volume lost per tick after key-off, 0 .. 4095
};

struct ModuleSong {
    std::string name;                          // up to 20 characters
    int channels = 4;                          // 1 .. 32
    int speed = 6;                             // ticks per row, 1 .. 31
    int tempo = 125;                           // beats per minute, 32 .. 255
    int restart = 0;                           // order position played after the last one
    std::vector<int> order;                    // pattern numbers, 1 .. 256 entries
    std::vector<ModulePattern> patterns;       // 1 .. 256
    std::vector<ModuleInstrument> instruments; // 0 .. 128
};

// An empty pattern for the song's channel count.
ModulePattern module_pattern(int rows, int channels);
// The cell at row and channel, or null outside the pattern.
ModuleNote* module_cell(ModulePattern* pattern, int row, int channel);

// "C-4" -> 49, "F#2" -> 31, "B-7" -> 96, "off" or "===" -> MODULE_NOTE_OFF; -1 for anything else.
int module_note(const char* name);

// The c4_rate that makes a sample recorded at sample_rate, holding a tone of tone_hz, sound at
// its own pitch for the note whose frequency is tone_hz (and at middle C for C-4 when tone_hz
// is MODULE_C4_HZ).
double module_c4_rate(double sample_rate, double tone_hz);

// The c4_rate as the file stores it and players hear it: rounded to the nearest 1/16 semitone.
// A sample synthesised for this rate sounds exactly in tune rather than up to 3 cents off.
double module_stored_c4_rate(double c4_rate);

enum ModuleWave { MODULE_SINE, MODULE_SQUARE, MODULE_SAW, MODULE_TRIANGLE };

// cycles whole periods of cycle_frames frames each, peak amplitude 0 .. 1: loops without a click.
std::vector<int16_t> module_wave(ModuleWave wave, int cycle_frames, int cycles, double amplitude);

// White noise that decays exponentially, halving every half_life_frames (0: no decay), from a
// fixed seed so that the same call gives the same sample.
std::vector<int16_t> module_noise(int frames, double amplitude, int half_life_frames, uint32_t seed);

// The smallest useful song: one sine instrument whose note sounds at its true pitch (A-4 at
// 440 Hz), played by `note` on the first of two channels and held for `rows` rows at speed 6,
// tempo 125 (looping sample, no envelope).
ModuleSong module_tone_song(int note, int rows);

// The XM file, or an empty vector when the song breaks a limit above.
std::vector<uint8_t> module_write_xm(const ModuleSong& song);
