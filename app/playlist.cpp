#include "app/playlist.h"

#include "core/text.h"

#include <cstring>

static Playlist playlist;

static const char* const DEFAULT_SCENES[PLAYLIST_DEFAULT_COUNT] = {
    "c:\\Demo\\scns\\0.lws", "c:\\Demo\\scns\\1.lws", "c:\\Demo\\scns\\2.lws", "c:\\Demo\\scns\\3.lws",
    "c:\\Demo\\scns\\4.lws", "c:\\Demo\\scns\\5.lws", "c:\\Demo\\scns\\6.lws", "c:\\Demo\\scns\\7.lws",
};

int playlist_add(const char* path) {
    if (path == nullptr) return -2;
    if (playlist.count >= PLAYLIST_CAPACITY) return -11;
    if (strnlen(path, PLAYLIST_PATH_SIZE) >= PLAYLIST_PATH_SIZE) return -12;
    PlaylistSlot* slot = &playlist.slots[playlist.count];
    slot->loaded = 0;
    text_copy(slot->path, sizeof slot->path, path);
    playlist.count++;
    return 0;
}

int playlist_clear(void) {
    if (playlist.count == 0) return -10;
    memset(playlist.slots, 0, sizeof playlist.slots);
    playlist.count = 0;
    return 0;
}

int playlist_set_current(int index) {
    if (index < 0 || index >= playlist.count) return -1;
    playlist.current = index;
    return 0;
}

int playlist_next(int* index) {
    if (index == nullptr) return -2;
    playlist.current++;
    if (playlist.current >= playlist.count) playlist.current = 0;
    *index = playlist.current;
    return 0;
}

int playlist_count(void) { return playlist.count; }

PlaylistSlot* playlist_current_slot(void) { return &playlist.slots[playlist.current]; }

int playlist_current_index(void) { return playlist.current; }

PlaylistSlot* playlist_slot(int index) {
    return (index >= 0 && index < playlist.count) ? &playlist.slots[index] : nullptr;
}

const Playlist* playlist_get(void) { return &playlist; }

void playlist_fill_default(void) {
    playlist_clear();
    for (const char* path : DEFAULT_SCENES) playlist_add(path);
    playlist_set_current(1);
}

const char* playlist_default_scene(int index) {
    return (index >= 0 && index < PLAYLIST_DEFAULT_COUNT) ? DEFAULT_SCENES[index] : nullptr;
}
