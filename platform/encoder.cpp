#include "platform/encoder.h"

#include "core/log.h"
#include "core/status.h"
#include "core/text.h"
#include "platform/audio.h"
#include "platform/wav.h"

#include <cerrno>
#include <csignal>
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
constexpr int ENCODER_ARGUMENTS = 48;

static struct {
    int open;           // 1 from encoder_open to encoder_finish or encoder_abort
    pid_t pid;          // the video encoder while it runs, else 0
    int pipe;           // write end of its input, -1 when closed
    size_t frame_bytes; // width x height x 3
    int width;
    int height;
    int64_t rate_num;
    int64_t rate_den;
    WavWriter wav;                        // the music, in the temporary folder
    char folder[ENCODER_FOLDER_SIZE];     // temporary folder; empty when none was made
    char video[ENCODER_FOLDER_SIZE + 16]; // folder + "/video.mp4"
    char music[ENCODER_FOLDER_SIZE + 16]; // folder + "/music.wav"
    char output[ENCODER_PATH_SIZE];       // e.g. "moonrise.mp4"
    char part[ENCODER_PATH_SIZE];         // output + ".part"
    struct sigaction old_pipe_action;     // SIGPIPE's handling before encoder_open
} encoder = {0, 0, -1, 0, 0, 0, 0, 0, {}, {}, {}, {}, {}, {}, {}};

// The argument vector of one ffmpeg run, built from texts that live as long as the run starts.
struct EncoderArguments {
    const char* values[ENCODER_ARGUMENTS];
    int count;
};

static void encoder_add(EncoderArguments* arguments, const char* value) {
    // The vectors below are fixed and far shorter; the last entry stays null for exec.
    if (arguments->count < ENCODER_ARGUMENTS - 1) arguments->values[arguments->count++] = value;
    arguments->values[arguments->count] = nullptr;
}

// The options every run shares: no keyboard, errors only, overwrite what the run itself owns.
static void encoder_common(EncoderArguments* arguments) {
    arguments->count = 0;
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
    snprintf(encoder.video, sizeof encoder.video, "%s/video.mp4", encoder.folder);
    snprintf(encoder.music, sizeof encoder.music, "%s/music.wav", encoder.folder);
    return 0;
}

// ffmpeg reading raw frames on its standard input and writing H.264 into the temporary video.
static int encoder_start_video(void) {
    char size[32];
    char rate[48];
    char target[ENCODER_FOLDER_SIZE + 24];
    snprintf(size, sizeof size, "%dx%d", encoder.width, encoder.height);
    snprintf(rate, sizeof rate, "%lld/%lld", static_cast<long long>(encoder.rate_num),
             static_cast<long long>(encoder.rate_den));
    snprintf(target, sizeof target, "file:%s", encoder.video);
    EncoderArguments arguments;
    encoder_common(&arguments);
    for (const char* value : {"-f",
                              "rawvideo",
                              "-pixel_format",
                              "rgb24",
                              "-video_size",
                              static_cast<const char*>(size),
                              "-framerate",
                              static_cast<const char*>(rate),
                              "-i",
                              "pipe:0",
                              "-an",
                              "-c:v",
                              "libx264",
                              "-qp",
                              ENCODER_QP,
                              "-g",
                              ENCODER_KEY_INTERVAL,
                              "-pix_fmt",
                              "yuv420p",
                              "-f",
                              "mp4",
                              static_cast<const char*>(target)})
        encoder_add(&arguments, value);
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

static int encoder_check(const char* path, int width, int height, int64_t rate_num, int64_t rate_den) {
    if (path == nullptr || path[0] == '\0' || rate_num <= 0 || rate_den <= 0) return STATUS_MISSING_ARGUMENT;
    if (width < ENCODER_SIDE_MIN || width > ENCODER_SIDE_MAX || height < ENCODER_SIDE_MIN ||
        height > ENCODER_SIDE_MAX || width % 2 != 0 || height % 2 != 0)
        return STATUS_MISSING_ARGUMENT;
    return 0;
}

int encoder_open(const char* path, int width, int height, int64_t rate_num, int64_t rate_den) {
    if (encoder.open) encoder_abort();
    if (encoder_check(path, width, height, rate_num, rate_den) != 0) return STATUS_MISSING_ARGUMENT;
    encoder.width = width;
    encoder.height = height;
    encoder.rate_num = rate_num;
    encoder.rate_den = rate_den;
    encoder.frame_bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &encoder.old_pipe_action);
    encoder.open = 1;
    if (encoder_prepare_output(path) != 0 || encoder_make_folder() != 0 ||
        wav_open(&encoder.wav, encoder.music, AUDIO_RATE, AUDIO_CHANNELS) != 0 ||
        encoder_start_video() != 0) {
        encoder_abort();
        return STATUS_FAILED;
    }
    return 0;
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

// The second run: the video stream copied, the music encoded to AAC, into "<path>.part".
static int encoder_mux(void) {
    char video[ENCODER_FOLDER_SIZE + 24];
    char music[ENCODER_FOLDER_SIZE + 24];
    char target[ENCODER_PATH_SIZE + 8];
    snprintf(video, sizeof video, "file:%s", encoder.video);
    snprintf(music, sizeof music, "file:%s", encoder.music);
    snprintf(target, sizeof target, "file:%s", encoder.part);
    EncoderArguments arguments;
    encoder_common(&arguments);
    for (const char* value :
         {"-i", static_cast<const char*>(video), "-i", static_cast<const char*>(music), "-map", "0:v:0",
          "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a", ENCODER_AUDIO_RATE, "-movflags",
          "+faststart", "-f", "mp4", static_cast<const char*>(target)})
        encoder_add(&arguments, value);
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
