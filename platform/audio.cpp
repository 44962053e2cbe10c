#include "platform/audio.h"

#include "core/log.h"

#include <SDL.h>
#include <cmath>
#include <cstring>
#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>

// Frames per device callback: about 46 ms at 44100 Hz, short enough for a prompt start.
constexpr int AUDIO_DEVICE_FRAMES = 2048;
// Frames decoded from the stream per step into the mixing buffer.
constexpr int AUDIO_CHUNK_FRAMES = 1024;

static struct {
    int device_off; // zero-initialised state means a device is opened
    int started;    // audio_init ran since the last audio_close
    int sdl_audio_up;
    SDL_AudioDeviceID device; // 0: none
    openmpt_module* module;
    int module_playing;
    mpg123_handle* stream;
    int stream_playing;
    int stream_ended;
    const void* stream_data; // what the stream decodes, kept by the caller until audio_close
    uint32_t stream_size;
    int paused;
    AudioCalls calls;
} audio_state;

const AudioCalls* audio_calls(void) {
    return &audio_state.calls;
}

void audio_set_device(int on) {
    audio_state.device_off = on ? 0 : 1;
}

// The device's callback runs on SDL's audio thread; every change of what plays holds its lock.
static void audio_lock(void) {
    if (audio_state.device != 0) SDL_LockAudioDevice(audio_state.device);
}

static void audio_unlock(void) {
    if (audio_state.device != 0) SDL_UnlockAudioDevice(audio_state.device);
}

static int16_t audio_saturate(int32_t value) {
    if (value > 32767) return 32767;
    if (value < -32768) return -32768;
    return static_cast<int16_t>(value);
}

// Adds the stream's next frames to out; returns how many it had. At the end of the fed data the
// stream is over and gives nothing more.
static int audio_mix_stream(int16_t* out, int frame_count) {
    static int16_t chunk[AUDIO_CHUNK_FRAMES * AUDIO_CHANNELS];
    int mixed = 0;
    while (mixed < frame_count && !audio_state.stream_ended) {
        int want = frame_count - mixed < AUDIO_CHUNK_FRAMES ? frame_count - mixed : AUDIO_CHUNK_FRAMES;
        size_t bytes = 0;
        int result = mpg123_read(audio_state.stream, reinterpret_cast<unsigned char*>(chunk),
                                 static_cast<size_t>(want) * sizeof(int16_t) * AUDIO_CHANNELS, &bytes);
        int got = static_cast<int>(bytes / (sizeof(int16_t) * AUDIO_CHANNELS));
        int16_t* target = out + mixed * AUDIO_CHANNELS;
        for (int i = 0; i < got * AUDIO_CHANNELS; i++) target[i] = audio_saturate(target[i] + chunk[i]);
        mixed += got;
        // A new format announces itself once without data; anything else that gives nothing is
        // the end of the stream (MPG123_NEED_MORE: all fed data decoded) or a decoding error.
        if (got == 0 && result != MPG123_NEW_FORMAT) audio_state.stream_ended = 1;
    }
    return mixed;
}

// Renders what plays into out, which the caller has not prepared. The device callback and
// audio_render both come here, so a capture hears exactly what the device would play.
static int audio_mix(int16_t* out, int frame_count) {
    memset(out, 0, static_cast<size_t>(frame_count) * sizeof(int16_t) * AUDIO_CHANNELS);
    if (audio_state.paused) return 0;
    int music = 0;
    if (audio_state.module != nullptr && audio_state.module_playing) {
        music = static_cast<int>(openmpt_module_read_interleaved_stereo(
            audio_state.module, AUDIO_RATE, static_cast<size_t>(frame_count), out));
    }
    if (audio_state.stream != nullptr && audio_state.stream_playing) {
        int streamed = audio_mix_stream(out, frame_count);
        if (streamed > music) music = streamed;
    }
    return music;
}

static void audio_device_fill(void*, Uint8* bytes, int length) {
    audio_mix(reinterpret_cast<int16_t*>(bytes), length / static_cast<int>(sizeof(int16_t) * AUDIO_CHANNELS));
}

int audio_render(int16_t* out, int frame_count) {
    if (out == nullptr) return -2;
    if (frame_count <= 0) return 0;
    audio_lock();
    int music = audio_mix(out, frame_count);
    audio_unlock();
    return music;
}

static int audio_open_device(void) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_message("Cannot open the audio device (%s)", SDL_GetError());
        return -1;
    }
    audio_state.sdl_audio_up = 1;
    SDL_AudioSpec want;
    memset(&want, 0, sizeof want);
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = AUDIO_CHANNELS;
    want.samples = AUDIO_DEVICE_FRAMES;
    want.callback = audio_device_fill;
    // No changes allowed: SDL converts to whatever the hardware takes.
    audio_state.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio_state.device != 0) return 0;
    log_message("Cannot open the audio device (%s)", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_state.sdl_audio_up = 0;
    return -1;
}

int audio_init(void) {
    audio_state.calls.init++;
    if (audio_state.started) return 0;
    audio_state.started = 1;
    if (audio_state.device_off) return 0;
    return audio_open_device();
}

// The device stays paused until something plays, so it does not spin on silence.
static void audio_device_start(void) {
    if (audio_state.device != 0) SDL_PauseAudioDevice(audio_state.device, 0);
}

int audio_module_load(const void* data, uint32_t size) {
    audio_state.calls.module_load++;
    if (data == nullptr) return -2;
    int error = 0;
    const char* message = nullptr;
    openmpt_module* module =
        openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent, nullptr,
                                           openmpt_error_func_ignore, nullptr, &error, &message, nullptr);
    openmpt_free_string(message);
    if (module == nullptr) return -1;
    // 16-bit output is dithered with random noise by default; without it every run is the same.
    openmpt_module_ctl_set_integer(module, "dither", 0);
    // A seek lands in notes that started before it: they sound from there on, as when played
    // through, instead of the song being silent until its next notes.
    openmpt_module_ctl_set_boolean(module, "seek.sync_samples", 1);
    openmpt_module_set_repeat_count(module, -1);
    audio_lock();
    openmpt_module* previous = audio_state.module;
    audio_state.module = module;
    audio_state.module_playing = 0;
    audio_unlock();
    if (previous != nullptr) openmpt_module_destroy(previous);
    return 0;
}

int audio_module_play(void) {
    audio_state.calls.module_play++;
    if (audio_state.module == nullptr) return -1;
    audio_lock();
    openmpt_module_set_position_seconds(audio_state.module, 0.0);
    audio_state.module_playing = 1;
    audio_state.paused = 0;
    audio_unlock();
    audio_device_start();
    return 0;
}

double audio_module_seconds(void) {
    if (audio_state.module == nullptr) return 0.0;
    return openmpt_module_get_duration_seconds(audio_state.module);
}

// A decoder for data in memory that hands out 44100 Hz 16-bit stereo whatever the file's rate
// and channels, or null when the data does not start a stream it can decode.
static mpg123_handle* audio_stream_decoder(const void* data, uint32_t size) {
    mpg123_init(); // required before the library's first use by releases before 1.27
    int error = 0;
    mpg123_handle* stream = mpg123_new(nullptr, &error);
    if (stream == nullptr) return nullptr;
    mpg123_param(stream, MPG123_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET, 0.0);
    mpg123_param(stream, MPG123_FORCE_RATE, AUDIO_RATE, 0.0);
    mpg123_format_none(stream);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_format(stream, AUDIO_RATE, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_open_feed(stream) != MPG123_OK ||
        mpg123_feed(stream, static_cast<const unsigned char*>(data), size) != MPG123_OK ||
        mpg123_getformat(stream, &rate, &channels, &encoding) != MPG123_OK) {
        mpg123_delete(stream);
        return nullptr;
    }
    return stream;
}

int audio_stream_open(const void* data, uint32_t size) {
    audio_state.calls.stream_open++;
    if (data == nullptr) return -2;
    mpg123_handle* stream = audio_stream_decoder(data, size);
    if (stream == nullptr) return -1;
    audio_lock();
    mpg123_handle* previous = audio_state.stream;
    audio_state.stream = stream;
    audio_state.stream_playing = 0;
    audio_state.stream_ended = 0;
    audio_state.stream_data = data;
    audio_state.stream_size = size;
    audio_unlock();
    if (previous != nullptr) mpg123_delete(previous);
    return 0;
}

int audio_stream_play(void) {
    audio_state.calls.stream_play++;
    if (audio_state.stream == nullptr) return -1;
    audio_lock();
    audio_state.stream_playing = 1;
    audio_state.paused = 0;
    audio_unlock();
    audio_device_start();
    return 0;
}

void audio_stop(void) {
    audio_state.calls.stop++;
    audio_lock();
    mpg123_handle* stream = audio_state.stream;
    audio_state.module_playing = 0;
    audio_state.stream = nullptr;
    audio_state.stream_playing = 0;
    audio_state.paused = 0;
    audio_unlock();
    if (stream != nullptr) mpg123_delete(stream);
}

void audio_close(void) {
    audio_state.calls.close++;
    // Closing the device waits for its callback to finish, so nothing below races with it.
    if (audio_state.device != 0) SDL_CloseAudioDevice(audio_state.device);
    audio_state.device = 0;
    if (audio_state.sdl_audio_up) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_state.sdl_audio_up = 0;
    if (audio_state.module != nullptr) openmpt_module_destroy(audio_state.module);
    if (audio_state.stream != nullptr) mpg123_delete(audio_state.stream);
    audio_state.module = nullptr;
    audio_state.module_playing = 0;
    audio_state.stream = nullptr;
    audio_state.stream_playing = 0;
    audio_state.stream_ended = 0;
    audio_state.stream_data = nullptr;
    audio_state.stream_size = 0;
    audio_state.paused = 0;
    audio_state.started = 0;
}

static int audio_playing(void) {
    return (audio_state.module != nullptr && audio_state.module_playing) ||
           (audio_state.stream != nullptr && audio_state.stream_playing);
}

void audio_pause(int paused) {
    if (!audio_playing()) return;
    audio_lock();
    audio_state.paused = paused ? 1 : 0;
    audio_unlock();
    // A held device stops asking for samples instead of spinning on silence.
    if (audio_state.device != 0) SDL_PauseAudioDevice(audio_state.device, audio_state.paused);
}

int audio_paused(void) {
    return audio_state.paused;
}

static void audio_module_seek(double seconds) {
    double length = openmpt_module_get_duration_seconds(audio_state.module);
    if (std::isfinite(length) && length > 0.0 && seconds >= length) seconds = std::fmod(seconds, length);
    audio_lock();
    openmpt_module_set_position_seconds(audio_state.module, seconds);
    audio_unlock();
}

// Decodes and drops frame_count frames; the frames dropped, fewer when the stream ends first.
static int64_t audio_stream_skip(mpg123_handle* stream, int64_t frame_count) {
    static int16_t chunk[AUDIO_CHUNK_FRAMES * AUDIO_CHANNELS]; // not the mixer's: the device thread uses that
    int64_t skipped = 0;
    while (skipped < frame_count) {
        int64_t want = frame_count - skipped < AUDIO_CHUNK_FRAMES ? frame_count - skipped : AUDIO_CHUNK_FRAMES;
        size_t bytes = 0;
        int result = mpg123_read(stream, reinterpret_cast<unsigned char*>(chunk),
                                 static_cast<size_t>(want) * sizeof(int16_t) * AUDIO_CHANNELS, &bytes);
        int64_t got = static_cast<int64_t>(bytes / (sizeof(int16_t) * AUDIO_CHANNELS));
        skipped += got;
        if (got == 0 && result != MPG123_NEW_FORMAT) break;
    }
    return skipped;
}

// A new decoder of the same data, decoded up to frame, takes the playing one's place; the
// device keeps playing the old one meanwhile.
static int audio_stream_seek(double seconds) {
    mpg123_handle* stream = audio_stream_decoder(audio_state.stream_data, audio_state.stream_size);
    if (stream == nullptr) {
        log_message("Cannot seek the music stream (it no longer decodes)");
        return -1;
    }
    // Far beyond any stream's end, and still within the range of the frame count.
    constexpr double AUDIO_SEEK_SECONDS_MAX = 1.0e9;
    int64_t frame = std::llround((seconds < AUDIO_SEEK_SECONDS_MAX ? seconds : AUDIO_SEEK_SECONDS_MAX) * AUDIO_RATE);
    int ended = audio_stream_skip(stream, frame) < frame;
    audio_lock();
    mpg123_handle* previous = audio_state.stream;
    audio_state.stream = stream;
    audio_state.stream_ended = ended;
    audio_unlock();
    mpg123_delete(previous);
    return 0;
}

int audio_seek(double seconds) {
    if (!audio_playing()) return -1;
    // Also refuses NaN, which compares false with everything.
    if (!(seconds >= 0.0) || !std::isfinite(seconds)) {
        log_message("Cannot seek the music to %f seconds", seconds);
        return -1;
    }
    if (audio_state.module != nullptr && audio_state.module_playing) audio_module_seek(seconds);
    if (audio_state.stream != nullptr && audio_state.stream_playing) return audio_stream_seek(seconds);
    return 0;
}
