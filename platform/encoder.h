// Video files through the ffmpeg program. The container follows the output's extension: .mp4,
// .mkv and .mov hold H.264 (libx264, yuv420p) and AAC; .webm holds VP9 (libvpx-vp9) and Opus.
//
// An ordinary capture is coded at a constant quality (a rate factor) with a key frame every
// ENCODER_KEY_SECONDS of show time and frames that refer to each other between them: about a
// seventh of the size of frames coded each on its own. Such parts captured apart do not join
// into the whole: the first frames of a part are coded from different neighbours than the same
// frames in the middle of a whole capture.
//
// A joinable capture codes every frame on its own (an H.264 intra frame at a constant
// quantizer), so that a frame's coded form depends on its own pixels alone: parts of a show
// captured apart (--start) decode to exactly the frames of a whole capture and join with
// ffmpeg's concat. Frames that refer to earlier ones, or a rate control that looks at its
// neighbours, would code the first frames of a part differently from the same frames in the
// middle of the whole. libvpx has no such mode that keeps a frame's coding to its own pixels, so
// a joinable capture is H.264 only.
//
// encoder_start starts ffmpeg with an argument vector (never through a shell) that reads raw
// RGB24 frames from a pipe and encodes them into a temporary video file, and opens a temporary
// WAV file for the music. encoder_finish closes the pipe, waits for ffmpeg and runs it once more
// to put the video (copied as it is) and the music (encoded to AAC or Opus) into the output file.
// Only one pipe runs, in one direction, into a process that reads nothing else, so neither side
// can end up waiting for the other; the music, which comes in step with the frames, waits in its
// file.
//
// The output is written beside its final name as "<path>.part" and renamed over it only when
// complete, so a failed capture leaves an earlier file of that name untouched. Paths reach
// ffmpeg with its "file:" prefix, so a name that starts with '-' or holds a ':' is still a file
// name. ffmpeg's own messages (errors only) go to the standard error stream. SIGPIPE is ignored
// from encoder_start to the end, so a stopped ffmpeg shows up as a failed write, not as the end
// of the program.
//
// This module does not render, pace or count frames, and runs one encoding at a time.
#pragma once

#include <cstdint>

constexpr int ENCODER_PATH_MAX = 1000;    // longest output path taken
constexpr int ENCODER_SIDE_MIN = 16;      // smallest and largest width or height (even only:
constexpr int ENCODER_SIDE_MAX = 8192;    // yuv420p keeps colour for 2 x 2 pixels)
constexpr const char* ENCODER_QP = "24";  // joinable: libx264's quantizer, the picture quality
                                          // of its rate factor 18 with frames that refer to others
constexpr const char* ENCODER_KEY_INTERVAL = "1"; // joinable: every frame a key frame
constexpr const char* ENCODER_AUDIO_RATE = "192k"; // AAC
constexpr int64_t ENCODER_KEY_SECONDS = 2; // ordinary: a key frame every 2 s, where a player can
                                           // seek to and where a damaged stream heals

enum EncoderContainer : int32_t {
    ENCODER_MP4 = 0,
    ENCODER_MKV = 1,
    ENCODER_MOV = 2,
    ENCODER_WEBM = 3,
};
// The extensions taken, in words for messages: ".mp4, .mkv, .mov or .webm".
extern const char* const ENCODER_EXTENSIONS;

// The container of path by its extension, read without regard to case (ffmpeg and file
// managers read "MOONRISE.MP4" as an MP4 too); -1 for any other ending, no extension, or null.
int encoder_container_of(const char* path);

struct EncoderSettings {
    const char* path; // the output file, e.g. "moonrise.mp4"; its extension names the container
    int width;
    int height;
    int64_t rate_num; // frames per second as rate_num / rate_den
    int64_t rate_den;
    int joinable; // 1: every frame coded on its own (H.264 only)
};

// One ffmpeg run's argument vector: values[0] is the program, values[count] is null. The values
// point into texts (numbers, "file:" paths), so the record is filled in place and never copied.
constexpr int ENCODER_ARGUMENTS = 64;
constexpr int ENCODER_TEXTS_SIZE = 4 * ENCODER_PATH_MAX + 256;
struct EncoderArguments {
    const char* values[ENCODER_ARGUMENTS];
    int count;
    char texts[ENCODER_TEXTS_SIZE];
    int texts_used;
};

// Frames between key frames of an ordinary capture: ENCODER_KEY_SECONDS at the rate, rounded
// (120 at 60 fps, 60 at 30000/1001), at least 1; 0 for a rate that is not positive.
int64_t encoder_key_frames(int64_t rate_num, int64_t rate_den);

// The run that reads raw frames on its standard input and writes the video alone into the
// temporary file video (e.g. "/tmp/tavrix-capture-Ab12Cd/video.mp4"). 0; -2 when an argument is
// null or the settings name no container.
int encoder_video_arguments(const EncoderSettings* settings, const char* video, EncoderArguments* arguments);

// The run that puts video (copied) and the WAV file music (encoded) into target, in the
// settings' container. 0; -2 as above.
int encoder_mux_arguments(const EncoderSettings* settings, const char* video, const char* music,
                          const char* target, EncoderArguments* arguments);

// Why the settings cannot make a video, as a short text for a message ("a video file's name
// ends in .mp4, .mkv, .mov or .webm"); null when they can. Checks the path and joinable alone.
const char* encoder_refusal(const EncoderSettings* settings);

// Starts an encoding of width x height frames into the file the settings name. 0; -2 when the
// path is null or empty or names no container, a joinable capture is not H.264, a side is odd or
// outside ENCODER_SIDE_MIN .. ENCODER_SIDE_MAX, or the rate is not positive; -1 when the path is
// too long, "<path>.part" cannot be created, no temporary folder can be made, or ffmpeg cannot
// be started (the message names the Debian package). After 0, encoder_finish or encoder_abort
// must follow.
int encoder_start(const EncoderSettings* settings);

// encoder_start of an ordinary capture (not joinable) into path.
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
