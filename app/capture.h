// Capture: the show played offscreen on a virtual clock at a fixed frame rate, every frame read
// back before the buffer swap and written out with the music, which is decoded in step with the
// frames by the same audio layer that plays it (no device: each frame takes exactly the samples
// of its own time span). The run driver is the same as in normal play, so the scene changes,
// the overlay window and the end of the show are the show's own; only the clock differs.
//
// Frame k (from 0) is drawn at the tick of window creation plus floor(k x 1000 / rate) ms, and
// its music is the samples floor(k x 44100 / rate) up to those of frame k + 1, both computed
// from the frame number, so a rate such as 60000/1001 never drifts from its picture or its sound.
// The music starts where the run driver starts it (window creation), with frame 0. A plan that
// begins with a later scene (--scene) has frame 0 at that scene's start, and start_ms counts from
// there.
//
// CAPTURE_VIDEO writes a video through the encoder module and ffmpeg, in the container the file's
// extension names (.mp4, .mkv, .mov: H.264 and AAC; .webm: VP9 and Opus), coded at a constant
// quality with a key frame every 2 s, or with every frame on its own (joinable: parts captured
// apart join into exactly the whole);
// CAPTURE_FRAMES writes numbered PNG files frame-000000.png, frame-000001.png, ... and the
// music as music.wav into a folder (made when missing; files of the same names are replaced).
//
// This module does not parse the command line beyond the texts of a rate and a duration, does
// not choose what the show plays (its caller hands it the show to run) and does not open the
// window itself (window_run does).
#pragma once

#include <cstdint>

enum CaptureMode : int32_t {
    CAPTURE_VIDEO = 1,
    CAPTURE_FRAMES = 2,
};

// Frames per second as a fraction num / den in lowest terms (60/1, 60000/1001, 2997/100).
struct CaptureRate {
    int64_t num;
    int64_t den;
};

constexpr int CAPTURE_PATH_SIZE = 1024;
constexpr int64_t CAPTURE_RATE_PART_MAX = 1000000; // largest numerator or denominator of a rate
constexpr int64_t CAPTURE_FPS_MIN = 1;
constexpr int64_t CAPTURE_FPS_MAX = 1000;             // beyond this, frames would share their millisecond
constexpr int32_t CAPTURE_DURATION_MAX_MS = 86400000; // a day
extern const char* const CAPTURE_MUSIC_NAME;          // "music.wav", in the frames folder

struct CaptureSettings {
    int32_t mode;                 // CaptureMode
    char path[CAPTURE_PATH_SIZE]; // the MP4 file or the frames folder, e.g. "moonrise.mp4"
    int32_t width;
    int32_t height;
    CaptureRate rate;
    int32_t duration_ms; // show time to capture; 0: until the show ends
    int32_t start_ms;    // time to begin at after frame 0: the frames before it are played but not
                         // written, so the frames written are those of a whole capture from that
                         // frame on
    int32_t joinable;    // CAPTURE_VIDEO: 1 codes every frame on its own, so parts join exactly
};

// Why a capture of that mode cannot be written to path, as a text for a message ("a video file's
// name ends in .mp4, .mkv, .mov or .webm"); null when it can. PNG frames can always be joined, so
// joinable matters to a video alone.
const char* capture_output_refusal(int32_t mode, const char* path, int32_t joinable);

// "60", "29.97" (at most three decimals) or "60000/1001", from 1 to 1000 frames per second, with
// numerator and denominator at most CAPTURE_RATE_PART_MAX once reduced. 0; -1 for anything else
// (rate is then 0/0); -2 when text or rate is null. Logs nothing: the caller says what it wanted.
int capture_parse_rate(const char* text, CaptureRate* rate);

// Seconds as "3" or "2.5" (at most three decimals), more than 0 and at most a day, into
// milliseconds. 0; -1 for anything else (*ms is then 0); -2 when text or ms is null.
int capture_parse_seconds(const char* text, int32_t* ms);

// Milliseconds from frame 0's tick to frame's: floor(frame x 1000 x den / num).
int64_t capture_frame_ms(CaptureRate rate, int64_t frame);
// The first sample frame (44100 Hz) of frame's share of the music: floor(frame x 44100 x den / num).
int64_t capture_frame_sample(CaptureRate rate, int64_t frame);
// Frames that start before ms of show time: the smallest k with k / rate >= ms / 1000.
int64_t capture_frame_limit(CaptureRate rate, int64_t ms);

// 0 when a capture of that mode can be width x height: 16 x 16 to 8192 x 8192 (the encoder's
// limits), even sides for a video (its colour is kept for 2 x 2 pixels); -1 otherwise.
int capture_size_check(int32_t mode, int32_t width, int32_t height);
// The rule of capture_size_check in words, for messages.
extern const char* const CAPTURE_SIZE_RULE;

// Runs the show (play, which runs it on the window module and returns 0 when its window could be
// set up) as a capture and writes its output. Settings are checked first (mode, path, size, the
// rate, a duration from 0 to a day, a video's extension); the output is opened before anything is loaded, so
// a missing ffmpeg or a folder that cannot be written is reported at once. The clock is the real one
// afterwards. 0 when the output was written; -2 for settings out of range or a null play
// (logged); -1 when the output could not be opened or written, ffmpeg failed, or the show's
// window could not be set up.
typedef int (*CaptureShow)(void);
int capture_show(const CaptureSettings* settings, CaptureShow play);

// Progress goes to the standard error stream while frames are written: on a terminal a bar
// redrawn in place (the share done, the show time, the speed against real time), otherwise one
// line each time another tenth is done ("Captured 30 %: 2.7 s of the show, 0.85 x real time"),
// so that a log file keeps a few lines, not a redrawn bar.
//
// Frames written by the last capture_show (also by one that failed part way).
int64_t capture_frames_written(void);
