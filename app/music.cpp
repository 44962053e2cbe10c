#include "app/music.h"

#include "core/log.h"
#include "core/text.h"
#include "platform/audio.h"
#include "storage/file.h"

static struct {
    char path[TEXT_SIZE]; // e.g. "c:\Demo\music.mp3"; empty: no music
    FileBuffer file;      // the whole track while the music plays
    int module;           // 1: the data plays as a tracker module
    int stream;           // 1: the data plays as a stream
} music_state;

void music_set_path(const char* path) {
    if (path == nullptr) return;
    if (!text_copy(music_state.path, sizeof music_state.path, path)) {
        log_message("Music path too long: %s", path);
        music_state.path[0] = '\0';
    }
}

// Module first: a module's header is checked strictly, while a stream decoder may find
// something that looks like audio frames in almost any data.
static int music_play_file(void) {
    music_state.module = 0;
    music_state.stream = 0;
    if (audio_module_load(music_state.file.data, music_state.file.size) == 0) {
        music_state.module = 1;
        audio_module_play();
        return 0;
    }
    if (audio_stream_open(music_state.file.data, music_state.file.size) == 0) {
        music_state.stream = 1;
        audio_stream_play();
        return 0;
    }
    return -1;
}

int music_start(void) {
    if (music_state.path[0] == '\0') return -1;
    log_message("");
    log_message("Loading audio file..");
    char path[TEXT_SIZE];
    text_copy(path, sizeof path, music_state.path);
    int32_t said = log_count();
    if (file_load(&music_state.file, path) != 0) {
        if (log_count() == said) log_message("Error while opening audio file %s !", music_state.path);
        return -3;
    }
    audio_init();
    if (music_play_file() == 0) return 0;
    log_message("Error : %s cannot be played: it is neither a tracker module nor an MP3 stream the player "
                "decodes !",
                music_state.path);
    return -3;
}

void music_pause(int paused) {
    if (music_state.module || music_state.stream) audio_pause(paused);
}

int music_seek(double seconds) {
    if (!music_state.module && !music_state.stream) return -1;
    return audio_seek(seconds);
}

int music_stop(void) {
    if (music_state.path[0] == '\0') return -1;
    if (music_state.module || music_state.stream) audio_stop();
    audio_close();
    // Only now: the decoders read the file's bytes until the audio layer is closed.
    file_release(&music_state.file);
    music_state.module = 0;
    music_state.stream = 0;
    return 0;
}
