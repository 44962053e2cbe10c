#include "app/capture.h"

#include "app/playlist.h"
#include "app/run.h"
#include "core/block.h"
#include "core/log.h"
#include "core/status.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/encoder.h"
#include "platform/png.h"
#include "platform/wav.h"
#include "platform/window.h"
#include "render/render.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

const char* const CAPTURE_MUSIC_NAME = "music.wav";
const char* const CAPTURE_SIZE_RULE = "16x16 to 8192x8192 (even sides for a video)";

constexpr int CAPTURE_INTEGER_DIGITS = 7; // up to 9999999 before the point or the slash
constexpr int CAPTURE_DECIMALS = 3;       // "29.97", "23.976"
constexpr int64_t CAPTURE_MS_PER_SECOND = 1000;
constexpr int CAPTURE_MUSIC_FRAMES_MAX = AUDIO_RATE; // one frame's share at the lowest rate, 1 fps
constexpr int CAPTURE_PROGRESS_EVERY = 10;           // frames between bar updates within a percent
constexpr int CAPTURE_FRAME_NAME_SIZE = CAPTURE_PATH_SIZE + 32;

static struct {
    CaptureSettings settings;
    WavWriter wav;    // CAPTURE_FRAMES: the music file
    uint8_t* pixels;  // width x height x 3, top row first (memory block)
    int16_t* music;   // one frame's share of the music, interleaved stereo (memory block)
    int64_t frame;    // frames written
    int64_t absolute; // the frame being drawn, counted from the show's first (skipped ones too)
    int64_t skip;     // frames before start_ms: played, not written
    int64_t limit;    // frames to write; 0: until the show ends
    int64_t expected; // frames the capture is expected to take, for the progress bar
    int last_percent;
    int last_tenth;         // tenths of the capture said in a line (no terminal)
    int terminal;           // 1: the standard error stream is a terminal: a bar, not lines
    int failed;             // 1: something could not be written; the show is being ended
    double started_seconds; // wall-clock time of the first frame
} capture;

// 1 to max_digits decimal digits at *text into *value; *text moves past them. 0; -1 otherwise.
static int capture_digits(const char** text, int max_digits, int64_t* value, int64_t* scale) {
    int64_t number = 0;
    int64_t power = 1;
    int count = 0;
    while (**text >= '0' && **text <= '9') {
        if (++count > max_digits) return -1;
        number = number * 10 + (**text - '0');
        power *= 10;
        (*text)++;
    }
    *value = number;
    if (scale != nullptr) *scale = power;
    return count > 0 ? 0 : -1;
}

// "12" or "12.345" as the fraction num / den, den a power of ten (1 without a point).
static int capture_decimal(const char** text, int64_t* num, int64_t* den) {
    int64_t whole = 0;
    if (capture_digits(text, CAPTURE_INTEGER_DIGITS, &whole, nullptr) != 0) return -1;
    *num = whole;
    *den = 1;
    if (**text != '.') return 0;
    (*text)++;
    int64_t decimals = 0;
    int64_t scale = 1;
    if (capture_digits(text, CAPTURE_DECIMALS, &decimals, &scale) != 0) return -1;
    *num = whole * scale + decimals;
    *den = scale;
    return 0;
}

// 1 when num / den is 1 to 1000 frames a second in parts of at most CAPTURE_RATE_PART_MAX, the
// rule of a parsed rate and of the settings handed to capture_show alike.
static int capture_rate_usable(int64_t num, int64_t den) {
    if (num <= 0 || den <= 0 || num > CAPTURE_RATE_PART_MAX || den > CAPTURE_RATE_PART_MAX) return 0;
    return num >= CAPTURE_FPS_MIN * den && num <= CAPTURE_FPS_MAX * den;
}

int capture_parse_rate(const char* text, CaptureRate* rate) {
    if (text == nullptr || rate == nullptr) return STATUS_MISSING_ARGUMENT;
    *rate = CaptureRate{0, 0};
    int64_t num = 0;
    int64_t den = 1;
    if (capture_decimal(&text, &num, &den) != 0) return STATUS_FAILED;
    if (*text == '/' && den == 1) {
        text++;
        if (capture_digits(&text, CAPTURE_INTEGER_DIGITS, &den, nullptr) != 0 || den == 0)
            return STATUS_FAILED;
    }
    if (*text != '\0' || num == 0) return STATUS_FAILED;
    int64_t common = std::gcd(num, den);
    num /= common;
    den /= common;
    if (!capture_rate_usable(num, den)) return STATUS_FAILED;
    *rate = CaptureRate{num, den};
    return 0;
}

int capture_parse_seconds(const char* text, int32_t* ms) {
    if (text == nullptr || ms == nullptr) return STATUS_MISSING_ARGUMENT;
    *ms = 0;
    int64_t num = 0;
    int64_t den = 1;
    if (capture_decimal(&text, &num, &den) != 0 || *text != '\0') return STATUS_FAILED;
    // den is 1, 10, 100 or 1000, so the milliseconds are exact.
    int64_t value = num * CAPTURE_MS_PER_SECOND / den;
    if (value <= 0 || value > CAPTURE_DURATION_MAX_MS) return STATUS_FAILED;
    *ms = static_cast<int32_t>(value);
    return 0;
}

// floor(frame x unit x den / num) in 64 bits. Since den <= num (at least one frame a second)
// and both are at most 10^6, neither product passes 2^63 for any frame below 2^40.
static int64_t capture_scale(CaptureRate rate, int64_t frame, int64_t unit) {
    if (frame <= 0 || rate.num <= 0 || rate.den <= 0) return 0;
    int64_t whole = frame / rate.num;
    int64_t rest = frame % rate.num;
    return whole * unit * rate.den + rest * unit * rate.den / rate.num;
}

int64_t capture_frame_ms(CaptureRate rate, int64_t frame) {
    return capture_scale(rate, frame, CAPTURE_MS_PER_SECOND);
}

int64_t capture_frame_sample(CaptureRate rate, int64_t frame) {
    return capture_scale(rate, frame, AUDIO_RATE);
}

int64_t capture_frame_limit(CaptureRate rate, int64_t ms) {
    if (ms <= 0 || rate.num <= 0 || rate.den <= 0) return 0;
    int64_t per = CAPTURE_MS_PER_SECOND * rate.den;
    return (ms * rate.num + per - 1) / per;
}

int capture_size_check(int32_t mode, int32_t width, int32_t height) {
    if (width < ENCODER_SIDE_MIN || width > ENCODER_SIDE_MAX || height < ENCODER_SIDE_MIN ||
        height > ENCODER_SIDE_MAX)
        return STATUS_FAILED;
    if (mode == CAPTURE_VIDEO && (width % 2 != 0 || height % 2 != 0)) return STATUS_FAILED;
    return 0;
}

static int capture_fail_check(const char* problem) {
    log_message("Cannot capture: %s", problem);
    return STATUS_MISSING_ARGUMENT;
}

static int capture_check(const CaptureSettings* settings) {
    if (settings == nullptr) return STATUS_MISSING_ARGUMENT;
    if (settings->mode != CAPTURE_VIDEO && settings->mode != CAPTURE_FRAMES)
        return capture_fail_check("no capture mode");
    if (settings->path[0] == '\0') return capture_fail_check("no output path");
    if (capture_size_check(settings->mode, settings->width, settings->height) != 0) {
        log_message("Cannot capture: the size is not from %s", CAPTURE_SIZE_RULE);
        return STATUS_MISSING_ARGUMENT;
    }
    if (!capture_rate_usable(settings->rate.num, settings->rate.den))
        return capture_fail_check("the frame rate is outside 1 to 1000 frames a second");
    if (settings->duration_ms < 0 || settings->duration_ms > CAPTURE_DURATION_MAX_MS)
        return capture_fail_check("the duration is outside 0 to a day");
    const char* refusal = capture_output_refusal(settings->mode, settings->path, settings->joinable);
    if (refusal != nullptr) {
        log_message("Cannot capture to %s: %s", settings->path, refusal);
        return STATUS_MISSING_ARGUMENT;
    }
    return 0;
}

const char* capture_output_refusal(int32_t mode, const char* path, int32_t joinable) {
    if (mode != CAPTURE_VIDEO) return nullptr;
    EncoderSettings video = {};
    video.path = path;
    video.joinable = joinable;
    return encoder_refusal(&video);
}

static int capture_frames_open(void) {
    const char* folder = capture.settings.path;
    if (mkdir(folder, 0777) != 0 && errno != EEXIST) {
        log_message("Cannot make the folder %s (%s)", folder, strerror(errno));
        return STATUS_FAILED;
    }
    char music[CAPTURE_FRAME_NAME_SIZE];
    snprintf(music, sizeof music, "%s/%s", folder, CAPTURE_MUSIC_NAME);
    return wav_open(&capture.wav, music, AUDIO_RATE, AUDIO_CHANNELS) == 0 ? 0 : STATUS_FAILED;
}

static int capture_output_open(void) {
    const CaptureSettings* settings = &capture.settings;
    if (settings->mode == CAPTURE_FRAMES) return capture_frames_open();
    EncoderSettings video = {settings->path,     settings->width,    settings->height,
                             settings->rate.num, settings->rate.den, settings->joinable};
    return encoder_start(&video);
}

// A failed capture keeps the frames written so far (they are complete files each) but no video.
static int capture_output_close(int good) {
    if (capture.settings.mode == CAPTURE_FRAMES) {
        int music = capture.wav.file != nullptr ? wav_close(&capture.wav) : 0;
        return good && music == 0 ? 0 : STATUS_FAILED;
    }
    if (good) return encoder_finish();
    encoder_abort();
    return STATUS_FAILED;
}

static int capture_write_picture(void) {
    const CaptureSettings* settings = &capture.settings;
    if (settings->mode == CAPTURE_VIDEO) return encoder_video(capture.pixels);
    char name[CAPTURE_FRAME_NAME_SIZE];
    snprintf(name, sizeof name, "%s/frame-%06lld.png", settings->path, static_cast<long long>(capture.frame));
    return png_write_rgb(name, settings->width, settings->height, capture.pixels);
}

// The samples from this frame's start up to the next frame's, rendered now: the music runs on
// the frame count, not on the wall clock.
static int capture_write_music(void) {
    int64_t first = capture_frame_sample(capture.settings.rate, capture.absolute);
    int count = static_cast<int>(capture_frame_sample(capture.settings.rate, capture.absolute + 1) - first);
    audio_render(capture.music, count);
    if (capture.settings.mode == CAPTURE_VIDEO) return encoder_audio(capture.music, count);
    return wav_write(&capture.wav, capture.music, count);
}

static void capture_read_picture(void) {
    int width = capture.settings.width;
    int height = capture.settings.height;
    // Video frames and PNG files start at the top.
    render_read_pixels_top_first(width, height, RENDER_PIXELS_RGB, capture.pixels);
}

static double capture_wall_seconds(void) {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The show's length from the scenes as loaded: each slot after the overlay's plays its frame
// range (an unloaded one its red screen) and also draws the frame on which it ends.
static int64_t capture_expected_frames(void) {
    int played = playlist_count() - run_first_slot();
    int64_t left = run_show_length() - run_plan_start();
    int64_t frames =
        capture_frame_limit(capture.settings.rate, left > 0 ? left : 0) + (played > 0 ? played : 1);
    frames -= capture.skip;
    if (capture.limit > 0 && capture.limit < frames) frames = capture.limit;
    return frames > 0 ? frames : 1;
}

// Show time written against wall-clock time since the first frame: 1 is real time.
static double capture_speed(void) {
    double wall = capture_wall_seconds() - capture.started_seconds;
    double shown = static_cast<double>(capture_frame_ms(capture.settings.rate, capture.frame)) / 1000.0;
    return wall > 0.0 ? shown / wall : 0.0;
}

static void capture_progress(void) {
    int64_t expected = capture.expected > capture.frame ? capture.expected : capture.frame;
    int percent = static_cast<int>(capture.frame * 100 / expected);
    double seconds = static_cast<double>(capture_frame_ms(capture.settings.rate, capture.absolute)) / 1000.0;
    if (!capture.terminal) {
        if (percent / 10 <= capture.last_tenth) return;
        capture.last_tenth = percent / 10;
        log_message("Captured %d %%: %.1f s of the show, %.2f x real time", capture.last_tenth * 10, seconds,
                    capture_speed());
        return;
    }
    if (percent == capture.last_percent && capture.frame % CAPTURE_PROGRESS_EVERY != 0) return;
    capture.last_percent = percent;
    char text[96];
    snprintf(text, sizeof text, "%d %%  %.1f s of the show, frame %lld of %lld, %.2f x real time", percent,
             seconds, static_cast<long long>(capture.frame), static_cast<long long>(expected),
             capture_speed());
    log_progress_bar(percent, text);
}

// The window must be the size that the encoder was told; a driver that chose another size
// (a window manager of a real display) would give frames of the wrong length.
static int capture_first_frame(void) {
    int width = 0;
    int height = 0;
    window_drawable_size(&width, &height);
    if (width != capture.settings.width || height != capture.settings.height) {
        log_message("The capture window is %d x %d, not the %d x %d asked for", width, height,
                    capture.settings.width, capture.settings.height);
        return STATUS_FAILED;
    }
    capture.expected = capture_expected_frames();
    capture.last_percent = -1;
    capture.last_tenth = 0;
    capture.terminal = isatty(fileno(stderr));
    capture.started_seconds = capture_wall_seconds();
    return 0;
}

// The frame's time on the virtual clock, which wraps in 32 bits like every tick.
static int32_t capture_tick(int64_t frame) {
    return clock_tick_add(RUN_VIRTUAL_START,
                          static_cast<int32_t>(capture_frame_ms(capture.settings.rate, frame)));
}

// After the frame callback, before the swap: the finished frame and its share of the music go
// out, and the clock moves on to the next frame's tick.
// A frame before the start: played for its timing, not drawn or written. The music moves to the
// start's sample once the first frame to write comes, counted from where the plan began (the
// start of the scene that --scene names).
static void capture_skip_frame(void) {
    capture.absolute++;
    if (capture.absolute == capture.skip) {
        run_set_drawing(1);
        double begun = static_cast<double>(run_plan_start()) / 1000.0;
        audio_seek(begun + static_cast<double>(capture_frame_sample(capture.settings.rate, capture.skip)) /
                               AUDIO_RATE);
    }
    clock_set_virtual(capture_tick(capture.absolute));
}

static void capture_frame(void) {
    if (capture.failed) return;
    if (capture.absolute < capture.skip) {
        capture_skip_frame();
        return;
    }
    int result = capture.frame == 0 ? capture_first_frame() : 0;
    if (result == 0) {
        capture_read_picture();
        result = capture_write_picture();
    }
    if (result == 0) result = capture_write_music();
    if (result != 0) {
        capture.failed = 1;
        window_request_quit();
        return;
    }
    capture.frame++;
    capture.absolute++;
    capture_progress();
    if (capture.limit > 0 && capture.frame >= capture.limit) window_request_quit();
    clock_set_virtual(capture_tick(capture.absolute));
}

static int capture_buffers(void) {
    const CaptureSettings* settings = &capture.settings;
    uint32_t row_bytes = static_cast<uint32_t>(settings->width) * 3;
    capture.pixels = static_cast<uint8_t*>(block_alloc(row_bytes * static_cast<uint32_t>(settings->height)));
    capture.music = static_cast<int16_t*>(
        block_alloc(static_cast<uint32_t>(CAPTURE_MUSIC_FRAMES_MAX * AUDIO_CHANNELS * sizeof(int16_t))));
    if (capture.pixels != nullptr && capture.music != nullptr) return 0;
    log_message("Not enough memory for a %d x %d capture", settings->width, settings->height);
    return STATUS_NO_MEMORY;
}

static void capture_release_buffers(void) {
    block_free(capture.pixels);
    block_free(capture.music);
}

static void capture_setup(void) {
    DisplaySettings* display = window_display_settings();
    display->width = capture.settings.width;
    display->height = capture.settings.height;
    display->fullscreen = 0;
    audio_set_device(0);
    run_set_frame_ms(0);
    clock_set_virtual(RUN_VIRTUAL_START);
    run_set_drawing(capture.skip == 0);
    window_set_capture_callback(capture_frame);
}

static void capture_restore(void) {
    window_set_capture_callback(nullptr);
    run_set_drawing(1);
    audio_set_device(1);
    clock_set_real();
}

static void capture_report(void) {
    const CaptureSettings* settings = &capture.settings;
    double wall = capture_wall_seconds() - capture.started_seconds;
    double shown = static_cast<double>(capture_frame_ms(settings->rate, capture.frame)) / 1000.0;
    log_message("");
    log_message("Captured %lld frames (%.2f s of the show) in %.1f s: %.1f frames a second",
                static_cast<long long>(capture.frame), shown, wall,
                wall > 0.0 ? static_cast<double>(capture.frame) / wall : 0.0);
    if (settings->mode == CAPTURE_VIDEO)
        log_message("Video written to %s", settings->path);
    else
        log_message("Frames and music written to %s", settings->path);
}

int64_t capture_frames_written(void) {
    return capture.frame;
}

int capture_show(const CaptureSettings* settings, CaptureShow play) {
    if (play == nullptr) return STATUS_MISSING_ARGUMENT;
    int checked = capture_check(settings);
    if (checked != 0) return checked;
    capture = {};
    capture.settings = *settings;
    if (settings->duration_ms > 0) capture.limit = capture_frame_limit(settings->rate, settings->duration_ms);
    if (settings->start_ms > 0) capture.skip = capture_frame_limit(settings->rate, settings->start_ms);
    if (capture_output_open() != 0) return STATUS_FAILED;
    if (capture_buffers() != 0) {
        capture_release_buffers();
        capture_output_close(0);
        return STATUS_FAILED;
    }
    capture_setup();
    int shown = play();
    capture_restore();
    // The show's shutdown returned the buffers with every other block; only a window that could
    // not be set up leaves them held.
    if (shown != 0) capture_release_buffers();
    capture.pixels = nullptr;
    capture.music = nullptr;
    int good = shown == 0 && !capture.failed && capture.frame > 0;
    if (capture_output_close(good) != 0) {
        log_message("The capture failed after %lld frames", static_cast<long long>(capture.frame));
        return STATUS_FAILED;
    }
    capture_report();
    return 0;
}
