// WAV writer: 16-bit PCM written as the samples come, one share at a time (a capture hands it
// each video frame's share of the music), with the RIFF and data sizes filled in at wav_close.
//
// Samples are stored little-endian whatever the host's byte order. This module does not read
// WAV files, convert rates or write any other sample format.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int WAV_PATH_SIZE = 1024;

struct WavWriter {
    char path[WAV_PATH_SIZE]; // for messages, e.g. "/tmp/tavrix-capture-x1/music.wav" (cut if longer)
    FILE* file;               // open from wav_open to wav_close, null otherwise
    uint32_t frames;          // sample frames written (one sample per channel each)
    int32_t channels;         // interleaved channels
    int32_t failed;           // 1 after a write failed or the data outgrew the format
};

// Creates path (an existing file is replaced) with the header of a file of rate Hz and channels
// interleaved channels (1 to 8). 0; -2 when writer or path is null or the rate or channels are
// out of range; -4 when the file cannot be created ("Cannot write file %s (...)").
// Every wav_open that returned 0 needs its wav_close.
int wav_open(WavWriter* writer, const char* path, int rate, int channels);

// Appends frame_count frames of interleaved samples. 0; -2 when writer, its file or samples is
// missing; -4 when the write fails or the data would outgrow the 4 GiB that the format's sizes
// can count (logged once; the writer then takes nothing more).
int wav_write(WavWriter* writer, const int16_t* samples, int frame_count);

// Fills in the sizes and closes the file. 0; -2 when nothing is open; -4 when a write failed
// before or now (the file then ends wherever the failure left it).
int wav_close(WavWriter* writer);
