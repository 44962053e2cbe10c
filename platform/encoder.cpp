#include "platform/encoder.h"

#include "core/log.h"
#include "core/status.h"
#include "core/text.h"
#include "platform/audio.h"
#include "platform/wav.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static const char* const ENCODER_PROGRAM = "ffmpeg";     // looked up on PATH
constexpr int ENCODER_FOLDER_SIZE = 256;                 // e.g. "/tmp/tavrix-capture-Ab12Cd"
constexpr int ENCODER_PATH_SIZE = ENCODER_PATH_MAX + 16; // room for ".part" and "file:"
constexpr int ENCODER_VIDEO_NAME_SIZE = ENCODER_FOLDER_SIZE + 16;
#define ENCODER_EXTENSION_LIST ".mp4, .mkv, .mov or .webm"
const char* const ENCODER_EXTENSIONS = ENCODER_EXTENSION_LIST;

// The ordinary coding's quality, chosen by looking at captures of the bundled show beside its
// PNG frames: the night sky's glow and the dark streets are where blocking shows first. Rate
// factor 20 with the adaptive quantizer that favours dark areas (aq-mode 3) leaves them looking
// as the frames do, where 23 smears the cobbles and blots the moon's glow; the whole show at
// 800 x 600 comes to about 13 MB. The slow preset spends its time searching, not adding bits,
// and still codes several times faster than the show renders.
static const char* const ENCODER_CRF = "20";
static const char* const ENCODER_AQ_MODE = "3";
static const char* const ENCODER_PRESET = "slow";
// VP9 at rate factor 31 matched the H.264 coding above on the old town (PSNR against the PNG
// frames 37.3 dB beside 37.5, the same size; the whole show 11.4 MB). Speed 4 with row-mt codes
// 800 x 600 at about 50 frames a second on three cores; ffmpeg's default speed 1 took 1.7 times
// as long for a file a sixth smaller, and the capture already waits on the coder.
static const char* const ENCODER_VP9_CRF = "31";
static const char* const ENCODER_VP9_SPEED = "4"; // libvpx's cpu-used: 0 slowest .. 8
static const char* const ENCODER_OPUS_RATE = "128k";

// What each container holds and how ffmpeg names it.
struct EncoderFormat {
    const char* extension; // lower case, with the point
    const char* muxer;     // ffmpeg's -f
    int vp9;               // 1: VP9 and Opus; 0: H.264 and AAC
    int movflags;          // 1: an ISO file whose index goes to the front, so playing starts at once
};
static const EncoderFormat ENCODER_FORMATS[] = {
    {".mp4", "mp4", 0, 1},
    {".mkv", "matroska", 0, 0},
    {".mov", "mov", 0, 1},
    {".webm", "webm", 1, 0},
};
constexpr int ENCODER_FORMAT_COUNT = static_cast<int>(sizeof ENCODER_FORMATS / sizeof ENCODER_FORMATS[0]);

static struct {
    int open;           // 1 from encoder_open to encoder_finish or encoder_abort
    pid_t pid;          // the video encoder while it runs, else 0
    int pipe;           // write end of its input, -1 when closed
    size_t frame_bytes; // width x height x 3
    int width;
    int height;
    int64_t rate_num;
    int64_t rate_den;
    int container; // EncoderContainer
    int joinable;
    WavWriter wav;                        // the music, in the temporary folder
    char folder[ENCODER_FOLDER_SIZE];     // temporary folder; empty when none was made
    char video[ENCODER_VIDEO_NAME_SIZE];  // folder + "/video.mp4" (or .webm)
    char music[ENCODER_FOLDER_SIZE + 16]; // folder + "/music.wav"
    char output[ENCODER_PATH_SIZE];       // e.g. "moonrise.mp4"
    char part[ENCODER_PATH_SIZE];         // output + ".part"
    struct sigaction old_pipe_action;     // SIGPIPE's handling before encoder_open
} encoder = {0, 0, -1, 0, 0, 0, 0, 0, 0, 0, {}, {}, {}, {}, {}, {}, {}};

static void encoder_add(EncoderArguments* arguments, const char* value) {
    // The vectors below are fixed and far shorter; the last entry stays null for exec.
    if (arguments->count < ENCODER_ARGUMENTS - 1) arguments->values[arguments->count++] = value;
    arguments->values[arguments->count] = nullptr;
}

static void encoder_add_all(EncoderArguments* arguments, std::initializer_list<const char*> values) {
    for (const char* value : values) encoder_add(arguments, value);
}

// A formatted value kept in the record's own texts. The texts hold four paths and a few numbers,
// so they never run out; were they to, the value would be cut, never written past the end.
__attribute__((format(printf, 2, 3))) static void encoder_add_text(EncoderArguments* arguments,
                                                                   const char* format, ...) {
    int left = ENCODER_TEXTS_SIZE - arguments->texts_used;
    if (left <= 1) return;
    char* text = arguments->texts + arguments->texts_used;
    va_list values;
    va_start(values, format);
    int length = vsnprintf(text, static_cast<size_t>(left), format, values);
    va_end(values);
    if (length < 0) return;
    arguments->texts_used += (length < left ? length : left - 1) + 1;
    encoder_add(arguments, text);
}

int encoder_container_of(const char* path) {
    if (path == nullptr) return -1;
    const char* slash = strrchr(path, '/');
    const char* point = strrchr(slash != nullptr ? slash : path, '.');
    if (point == nullptr) return -1;
    for (int i = 0; i < ENCODER_FORMAT_COUNT; i++) {
        if (text_equal_nocase(point, ENCODER_FORMATS[i].extension)) return i;
    }
    return -1;
}

int64_t encoder_key_frames(int64_t rate_num, int64_t rate_den) {
    if (rate_num <= 0 || rate_den <= 0) return 0;
    int64_t frames = (ENCODER_KEY_SECONDS * rate_num + rate_den / 2) / rate_den;
    return frames > 0 ? frames : 1;
}

const char* encoder_refusal(const EncoderSettings* settings) {
    if (settings == nullptr || settings->path == nullptr || settings->path[0] == '\0')
        return "no output path";
    int container = encoder_container_of(settings->path);
    if (container < 0) return "a video file's name ends in " ENCODER_EXTENSION_LIST;
    if (settings->joinable && ENCODER_FORMATS[container].vp9)
        return "a joinable video is H.264: .mp4, .mkv or .mov, not .webm";
    return nullptr;
}

// The options every run shares: no keyboard, errors only, overwrite what the run itself owns.
static void encoder_common(EncoderArguments* arguments) {
    arguments->count = 0;
    arguments->texts_used = 0;
    for (const char* value : {ENCODER_PROGRAM, "-nostdin", "-hide_banner", "-loglevel", "error", "-y"})
        encoder_add(arguments, value);
}

// Starts ffmpeg with standard input from input_fd (or /dev/null for -1); the rest is inherited.
static int encoder_spawn(const EncoderArguments* arguments, int input_fd, pid_t* pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int error = posix_spawnp(pid, ENCODER_PROGRAM, &actions, nullptr,
                             const_cast<char* const*>(arguments->values), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error == 0) return 0;
    *pid = 0;
    if (error == ENOENT)
        log_message(
            "Cannot start ffmpeg: it is not installed or not on PATH (install the Debian package ffmpeg)");
    else
        log_message("Cannot start ffmpeg (%s; it comes with the Debian package ffmpeg)", strerror(error));
    return -1;
}

// Waits for the run to end. 0 when it exited with status 0; -1 after a message otherwise.
static int encoder_wait(pid_t pid, const char* work) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno == EINTR) continue;
        log_message("Cannot wait for ffmpeg while %s (%s)", work, strerror(errno));
        return -1;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
    if (WIFEXITED(status))
        log_message("ffmpeg failed while %s (exit status %d; its messages are above)", work,
                    WEXITSTATUS(status));
    else
        log_message("ffmpeg was ended by signal %d while %s", WIFSIGNALED(status) ? WTERMSIG(status) : 0,
                    work);
    return -1;
}

// Closes the video encoder's input and waits for it to write the rest of its file.
static int encoder_end_video(void) {
    if (encoder.pipe >= 0) close(encoder.pipe);
    encoder.pipe = -1;
    if (encoder.pid == 0) return -1;
    pid_t pid = encoder.pid;
    encoder.pid = 0;
    return encoder_wait(pid, "encoding the video");
}

// Stops the video encoder without waiting for it to finish its file, and without a message.
static void encoder_stop_video(void) {
    if (encoder.pipe >= 0) close(encoder.pipe);
    encoder.pipe = -1;
    if (encoder.pid == 0) return;
    kill(encoder.pid, SIGTERM);
    int status = 0;
    while (waitpid(encoder.pid, &status, 0) < 0 && errno == EINTR) {
    }
    encoder.pid = 0;
}

static void encoder_remove_temporary(void) {
    if (encoder.folder[0] == '\0') return;
    remove(encoder.video);
    remove(encoder.music);
    rmdir(encoder.folder);
    encoder.folder[0] = '\0';
}

static void encoder_close_all(void) {
    if (encoder.wav.file != nullptr) wav_close(&encoder.wav);
    encoder_remove_temporary();
    encoder.output[0] = '\0';
    encoder.part[0] = '\0';
    sigaction(SIGPIPE, &encoder.old_pipe_action, nullptr);
    encoder.open = 0;
}

// The output's ".part" name, checked by creating it: a folder that does not exist or cannot be
// written to is reported now, before the show is played, not after.
static int encoder_prepare_output(const char* path) {
    if (strlen(path) > static_cast<size_t>(ENCODER_PATH_MAX)) {
        log_message("The output path is too long (more than %d characters): %s", ENCODER_PATH_MAX, path);
        return -1;
    }
    text_copy(encoder.output, sizeof encoder.output, path);
    snprintf(encoder.part, sizeof encoder.part, "%s.part", path);
    FILE* file = fopen(encoder.part, "wb");
    if (file == nullptr) {
        log_message("Cannot write file %s (%s)", encoder.part, strerror(errno));
        return -1;
    }
    fclose(file);
    return 0;
}

static int encoder_make_folder(void) {
    const char* base = getenv("TMPDIR");
    if (base == nullptr || base[0] == '\0') base = "/tmp";
    int length = snprintf(encoder.folder, sizeof encoder.folder, "%s/tavrix-capture-XXXXXX", base);
    if (length >= static_cast<int>(sizeof encoder.folder) || mkdtemp(encoder.folder) == nullptr) {
        log_message("Cannot make a temporary folder in %s (%s)", base, strerror(errno));
        encoder.folder[0] = '\0';
        return -1;
    }
    // The video alone waits in the container its codec was made for; the output's is chosen
    // when the music joins it.
    snprintf(encoder.video, sizeof encoder.video, "%s/video.%s", encoder.folder,
             ENCODER_FORMATS[encoder.container].vp9 ? "webm" : "mp4");
    snprintf(encoder.music, sizeof encoder.music, "%s/music.wav", encoder.folder);
    return 0;
}

// Every frame on its own: an intra frame at a constant quantizer, so that parts join.
static void encoder_add_joinable(EncoderArguments* arguments) {
    encoder_add_all(arguments, {"-c:v", "libx264", "-qp", ENCODER_QP, "-g", ENCODER_KEY_INTERVAL});
}

// A key frame exactly every ENCODER_KEY_SECONDS and at no other frame (no extra ones where a
// scene cuts), so that seeking lands on a steady grid whatever the show does. Without scene-cut
// detection x264 places no key frame before the interval ends (its own minimum interval is then
// never used).
static void encoder_add_h264(EncoderArguments* arguments, int64_t key_frames) {
    encoder_add_all(arguments, {"-c:v", "libx264", "-preset", ENCODER_PRESET, "-crf", ENCODER_CRF, "-aq-mode",
                                ENCODER_AQ_MODE, "-g"});
    encoder_add_text(arguments, "%lld", static_cast<long long>(key_frames));
    encoder_add_all(arguments, {"-sc_threshold", "0"});
}

// Constant quality (a rate factor with no bit-rate target); row-mt lets libvpx share a frame's
// rows among the cores, which its tiles alone barely do at these sizes.
static void encoder_add_vp9(EncoderArguments* arguments, int64_t key_frames) {
    encoder_add_all(arguments, {"-c:v", "libvpx-vp9", "-crf", ENCODER_VP9_CRF, "-b:v", "0", "-deadline",
                                "good", "-cpu-used", ENCODER_VP9_SPEED, "-row-mt", "1", "-g"});
    encoder_add_text(arguments, "%lld", static_cast<long long>(key_frames));
    encoder_add(arguments, "-keyint_min");
    encoder_add_text(arguments, "%lld", static_cast<long long>(key_frames));
}

int encoder_video_arguments(const EncoderSettings* settings, const char* video, EncoderArguments* arguments) {
    if (arguments != nullptr) arguments->count = 0;
    if (settings == nullptr || video == nullptr || arguments == nullptr) return STATUS_MISSING_ARGUMENT;
    int container = encoder_container_of(settings->path);
    if (container < 0) return STATUS_MISSING_ARGUMENT;
    const EncoderFormat* format = &ENCODER_FORMATS[container];
    int64_t key_frames = encoder_key_frames(settings->rate_num, settings->rate_den);
    encoder_common(arguments);
    encoder_add_all(arguments, {"-f", "rawvideo", "-pixel_format", "rgb24", "-video_size"});
    encoder_add_text(arguments, "%dx%d", settings->width, settings->height);
    encoder_add(arguments, "-framerate");
    encoder_add_text(arguments, "%lld/%lld", static_cast<long long>(settings->rate_num),
                     static_cast<long long>(settings->rate_den));
    encoder_add_all(arguments, {"-i", "pipe:0", "-an"});
    if (format->vp9)
        encoder_add_vp9(arguments, key_frames);
    else if (settings->joinable)
        encoder_add_joinable(arguments);
    else
        encoder_add_h264(arguments, key_frames);
    encoder_add_all(arguments, {"-pix_fmt", "yuv420p", "-f", format->vp9 ? "webm" : "mp4"});
    encoder_add_text(arguments, "file:%s", video);
    return 0;
}

int encoder_mux_arguments(const EncoderSettings* settings, const char* video, const char* music,
                          const char* target, EncoderArguments* arguments) {
    if (arguments != nullptr) arguments->count = 0;
    if (settings == nullptr || video == nullptr || music == nullptr || target == nullptr ||
        arguments == nullptr)
        return STATUS_MISSING_ARGUMENT;
    int container = encoder_container_of(settings->path);
    if (container < 0) return STATUS_MISSING_ARGUMENT;
    const EncoderFormat* format = &ENCODER_FORMATS[container];
    encoder_common(arguments);
    encoder_add(arguments, "-i");
    encoder_add_text(arguments, "file:%s", video);
    encoder_add(arguments, "-i");
    encoder_add_text(arguments, "file:%s", music);
    encoder_add_all(arguments, {"-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy"});
    // Opus codes 48 kHz; the music's 44100 Hz is resampled on the way.
    if (format->vp9)
        encoder_add_all(arguments, {"-c:a", "libopus", "-b:a", ENCODER_OPUS_RATE, "-ar", "48000"});
    else
        encoder_add_all(arguments, {"-c:a", "aac", "-b:a", ENCODER_AUDIO_RATE});
    if (format->movflags) encoder_add_all(arguments, {"-movflags", "+faststart"});
    encoder_add_all(arguments, {"-f", format->muxer});
    encoder_add_text(arguments, "file:%s", target);
    return 0;
}

// ffmpeg reading raw frames on its standard input and writing the temporary video.
static int encoder_start_video(const EncoderSettings* settings) {
    EncoderArguments arguments;
    if (encoder_video_arguments(settings, encoder.video, &arguments) != 0) return -1;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        log_message("Cannot make a pipe for ffmpeg (%s)", strerror(errno));
        return -1;
    }
    int started = encoder_spawn(&arguments, ends[0], &encoder.pid);
    close(ends[0]);
    if (started != 0) {
        close(ends[1]);
        return -1;
    }
    encoder.pipe = ends[1];
    return 0;
}

static int encoder_check(const EncoderSettings* settings) {
    if (settings == nullptr || encoder_refusal(settings) != nullptr) return STATUS_MISSING_ARGUMENT;
    if (settings->rate_num <= 0 || settings->rate_den <= 0) return STATUS_MISSING_ARGUMENT;
    int width = settings->width;
    int height = settings->height;
    if (width < ENCODER_SIDE_MIN || width > ENCODER_SIDE_MAX || height < ENCODER_SIDE_MIN ||
        height > ENCODER_SIDE_MAX || width % 2 != 0 || height % 2 != 0)
        return STATUS_MISSING_ARGUMENT;
    return 0;
}

int encoder_start(const EncoderSettings* settings) {
    if (encoder.open) encoder_abort();
    if (encoder_check(settings) != 0) return STATUS_MISSING_ARGUMENT;
    encoder.width = settings->width;
    encoder.height = settings->height;
    encoder.rate_num = settings->rate_num;
    encoder.rate_den = settings->rate_den;
    encoder.container = encoder_container_of(settings->path);
    encoder.joinable = settings->joinable;
    encoder.frame_bytes = static_cast<size_t>(settings->width) * static_cast<size_t>(settings->height) * 3;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &encoder.old_pipe_action);
    encoder.open = 1;
    if (encoder_prepare_output(settings->path) != 0 || encoder_make_folder() != 0 ||
        wav_open(&encoder.wav, encoder.music, AUDIO_RATE, AUDIO_CHANNELS) != 0 ||
        encoder_start_video(settings) != 0) {
        encoder_abort();
        return STATUS_FAILED;
    }
    return 0;
}

int encoder_open(const char* path, int width, int height, int64_t rate_num, int64_t rate_den) {
    EncoderSettings settings = {path, width, height, rate_num, rate_den, 0};
    return encoder_start(&settings);
}

int encoder_video(const uint8_t* rgb) {
    if (rgb == nullptr || !encoder.open || encoder.pipe < 0) return STATUS_MISSING_ARGUMENT;
    size_t left = encoder.frame_bytes;
    while (left > 0) {
        ssize_t written = write(encoder.pipe, rgb, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            log_message("ffmpeg takes no more frames (%s)", strerror(errno));
            encoder_end_video();
            return STATUS_FAILED;
        }
        rgb += written;
        left -= static_cast<size_t>(written);
    }
    return 0;
}

int encoder_audio(const int16_t* samples, int frame_count) {
    if (!encoder.open) return STATUS_MISSING_ARGUMENT;
    return wav_write(&encoder.wav, samples, frame_count);
}

// The second run: the video stream copied, the music encoded, into "<path>.part".
static int encoder_mux(void) {
    EncoderSettings settings = {encoder.output,   encoder.width,    encoder.height,
                                encoder.rate_num, encoder.rate_den, encoder.joinable};
    EncoderArguments arguments;
    if (encoder_mux_arguments(&settings, encoder.video, encoder.music, encoder.part, &arguments) != 0)
        return -1;
    pid_t pid = 0;
    if (encoder_spawn(&arguments, -1, &pid) != 0) return -1;
    return encoder_wait(pid, "adding the music");
}

int encoder_finish(void) {
    if (!encoder.open) return STATUS_MISSING_ARGUMENT;
    int video = encoder_end_video();
    int music = wav_close(&encoder.wav);
    if (video != 0 || music != 0 || encoder_mux() != 0) {
        encoder_abort();
        return STATUS_FAILED;
    }
    if (rename(encoder.part, encoder.output) != 0) {
        log_message("Cannot put the video in place as %s (%s)", encoder.output, strerror(errno));
        encoder_abort();
        return STATUS_FAILED;
    }
    encoder_close_all();
    return 0;
}

void encoder_abort(void) {
    if (!encoder.open) return;
    encoder_stop_video();
    if (encoder.part[0] != '\0') remove(encoder.part);
    encoder_close_all();
}
