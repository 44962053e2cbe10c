// Video files through the ffmpeg program: H.264 (libx264, yuv420p) and AAC in an MP4.
//
// Every frame is coded on its own (an intra frame at a constant quantizer), so that a frame's
// coded form depends on its own pixels alone: parts of a show captured apart (--start) decode to
// exactly the frames of a whole capture and join with ffmpeg's concat. Frames that refer to
// earlier ones, or a rate control that looks at its neighbours, would code the first frames of
// a part differently from the same frames in the middle of the whole. The price is a larger file
// (about 2.4 times that of the usual coding at the same picture quality).
//
// encoder_open starts ffmpeg with an argument vector (never through a shell) that reads raw RGB24
// frames from a pipe and encodes them into a temporary video file, and opens a temporary WAV
// file for the music. encoder_finish closes the pipe, waits for ffmpeg and runs it once more to
// put the video (copied as it is) and the music (encoded to AAC) into the output file. Only one
// pipe runs, in one direction, into a process that reads nothing else, so neither side can end
// up waiting for the other; the music, which comes in step with the frames, waits in its file.
//
// The output is written beside its final name as "<path>.part" and renamed over it only when
// complete, so a failed capture leaves an earlier file of that name untouched. Paths reach
// ffmpeg with its "file:" prefix, so a name that starts with '-' or holds a ':' is still a file
// name. ffmpeg's own messages (errors only) go to the standard error stream. SIGPIPE is ignored
// from encoder_open to the end, so a stopped ffmpeg shows up as a failed write, not as the end of
// the program.
//
// This module does not render, pace or count frames, and runs one encoding at a time.
#pragma once

#include <cstdint>

constexpr int ENCODER_PATH_MAX = 1000;    // longest output path taken
constexpr int ENCODER_SIDE_MIN = 16;      // smallest and largest width or height (even only:
constexpr int ENCODER_SIDE_MAX = 8192;    // yuv420p keeps colour for 2 x 2 pixels)
constexpr const char* ENCODER_QP = "24";  // libx264's quantizer: the picture quality of its rate
                                          // factor 18 with frames that refer to others
constexpr const char* ENCODER_KEY_INTERVAL = "1"; // every frame a key frame
constexpr const char* ENCODER_AUDIO_RATE = "192k";

// Starts an encoding of width x height frames at rate_num / rate_den frames per second into the
// MP4 file path. 0; -2 when path is null or empty, a side is odd or outside ENCODER_SIDE_MIN ..
// ENCODER_SIDE_MAX, or the rate is not positive; -1 when the path is too long, "<path>.part"
// cannot be created, no temporary folder can be made, or ffmpeg cannot be started (the message
// names the Debian package). After 0, encoder_finish or encoder_abort must follow.
int encoder_open(const char* path, int width, int height, int64_t rate_num, int64_t rate_den);

// One frame: width x height x 3 bytes red, green, blue, top row first. 0; -2 when rgb is null or
// no encoding is open; -1 when ffmpeg takes no more (it stopped; its exit is reported).
int encoder_video(const uint8_t* rgb);

// The music of one frame: frame_count frames of 44100 Hz interleaved stereo. 0; -2; -4 when the
// temporary WAV file cannot be written.
int encoder_audio(const int16_t* samples, int frame_count);

// Finishes the video, puts video and music into the output file and removes the temporary files.
// 0; -2 when no encoding is open; -1 when ffmpeg failed or the output cannot be put in place (the
// output is then left as it was before the capture).
int encoder_finish(void);

// Ends the encoding without an output: ffmpeg's input is closed and it is waited for, the
// temporary files and "<path>.part" are removed. Safe when nothing is open.
void encoder_abort(void);
