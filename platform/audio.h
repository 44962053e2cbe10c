// Music output: tracker modules (libopenmpt) and compressed streams such as MP3 (mpg123), decoded
// from memory and mixed into one SDL audio device as 44100 Hz, 16-bit, interleaved stereo.
//
// The caller owns the data it hands to audio_module_load and audio_stream_open and keeps it
// unchanged until audio_close (a seek decodes the stream's data again); the decoders keep their
// own memory. A module plays looped until it is stopped; a stream plays once and then gives
// silence. Without a device (audio_set_device 0, for a capture that decodes the music in step
// with the video frames) nothing plays by itself and the music advances only through
// audio_render, which is the same path the device's callback takes, so both give the same
// samples (with a device open, what audio_render takes is missing from what the device plays).
//
// This module does not load files, does not log loading progress and keeps no playlist: one
// module and one stream at most.
#pragma once

#include <cstdint>

constexpr int AUDIO_RATE = 44100;
constexpr int AUDIO_CHANNELS = 2; // interleaved left, right

// 1 (default): audio_init opens the SDL audio device; 0: no device, music only through
// audio_render. Takes effect at the next audio_init.
void audio_set_device(int on);

// Starts the output (the device, paused until something plays). 0; -1 when the device cannot be
// opened ("Cannot open the audio device (...)" logged): the decoders still work through
// audio_render. Calling it again while started changes nothing. Release with audio_close.
int audio_init(void);

// Reads data as a tracker module (without dithering, so output is the same on every run).
// 0; -1 when the data is not a module the decoder can read; -2 when data is null.
int audio_module_load(const void* data, uint32_t size);
// The loaded module plays from its start from now on. 0; -1 when none is loaded.
int audio_module_play(void);

// Opens data as a compressed stream; refused unless a first audio frame decodes.
// 0; -1 when it is not a stream the decoder can read; -2 when data is null.
int audio_stream_open(const void* data, uint32_t size);
// The opened stream plays from now on. 0; -1 when none is open.
int audio_stream_play(void);

// Ends the music: the module stops (it stays loaded until audio_close), the stream is closed.
void audio_stop(void);

// Closes the device and frees the module and the stream. Safe without audio_init.
void audio_close(void);

// The next frame_count frames of what plays (module and stream mixed) into out
// (frame_count * AUDIO_CHANNELS samples); the rest of out after the music's end is silence.
// Returns the frames that came from the music, 0 when nothing plays; -2 when out is null.
int audio_render(int16_t* out, int frame_count);

// Length of the loaded module in seconds (one pass, without looping), or 0 without one.
double audio_module_seconds(void);

// 1: the music holds where it is (the device gives silence and audio_render gives silence
// without moving on); 0: it goes on from there. Nothing plays: no effect. Starting or stopping
// music (audio_module_play, audio_stream_play, audio_stop, audio_close) ends a pause.
void audio_pause(int paused);
int audio_paused(void);

// Moves what plays to seconds from its start (a module: openmpt's position in seconds; a
// stream: the sample at that time, exactly, so that a show that seeks stays in step with its
// music). Beyond a stream's end: silence. 0; -1 when nothing plays or the position cannot be
// reached.
//
// A module that has played past its end loops from its start, so a position beyond its length
// is taken modulo that length (right for songs that restart at their first order); openmpt
// places it to about a tick, with the notes that sound at that time. A stream's position is the
// nearest sample, seconds * AUDIO_RATE rounded. The decoder's own seeking is not sample-exact
// once it resamples (a stream not at 44100 Hz) nor near the end of some encoders' streams, so a
// stream is decoded again from its start up to that sample: the same samples as playing
// through, at a cost that grows with the position (2 to 4 ms per second of music on a slow
// machine, 48 kHz streams the slowest), taken outside the device's lock. A pause stays as it
// is. Negative or not-a-number positions are refused (-1, logged).
int audio_seek(double seconds);

// Calls of the operations above since the program started, for tests that check which decoder
// was asked.
struct AudioCalls {
    int32_t init;
    int32_t module_load;
    int32_t module_play;
    int32_t stream_open;
    int32_t stream_play;
    int32_t stop;
    int32_t close;
};
const AudioCalls* audio_calls(void);
