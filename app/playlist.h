// Scene playlist: the ordered scene files that the run driver loads and plays.
//
// One playlist for the whole program, empty at start. Slot 0 is the overlay scene, drawn over the
// others; playback runs from slot 1 to the last slot. No operation logs anything: misuse is
// reported by the status codes below and changes nothing.
#pragma once

#include <cstdint>

struct Scene;

constexpr int PLAYLIST_CAPACITY = 64;
constexpr int PLAYLIST_PATH_SIZE = 768; // at most 767 characters and a NUL

struct PlaylistSlot {
    char path[PLAYLIST_PATH_SIZE]; // scene file path
    Scene* scene;                  // owned by the run driver from loading on; null before
    int32_t loaded;                // 1 when the scene loaded without error
};

struct Playlist {
    PlaylistSlot slots[PLAYLIST_CAPACITY]; // slots 0..count-1 in use, in the order added
    int32_t count;
    int32_t current;
};

// 0; -2 (path null); -11 (64 slots in use); -12 (path longer than 767 characters: refused
// rather than cut, since a cut path would name another file).
int playlist_add(const char* path);
// 0; -10 when the playlist is already empty. The current index is left as it is.
int playlist_clear(void);
// 0; -1 when index is outside 0..count-1 (current unchanged).
int playlist_set_current(int index);
// Moves to the next slot, wrapping to 0 past the last; writes the new index. 0; -2 (null out).
int playlist_next(int* index);
int playlist_count(void);
PlaylistSlot* playlist_current_slot(void);
int playlist_current_index(void);
// PlaylistSlot at index, or null outside 0..count-1.
PlaylistSlot* playlist_slot(int index);
// The whole playlist, to read (the show clock sums its slots' play lengths).
const Playlist* playlist_get(void);

// The eight built-in scenes "c:\Demo\scns\0.lws" .. "7.lws", playback from slot 1.
constexpr int PLAYLIST_DEFAULT_COUNT = 8;
void playlist_fill_default(void);
// The index-th built-in scene's path; null outside 0..PLAYLIST_DEFAULT_COUNT-1.
const char* playlist_default_scene(int index);
