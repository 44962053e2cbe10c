// Transport: the keys that move the show while it plays, and loading the playing scene again
// when one of its files changes on disk.
//
// Space pauses and resumes (the music with it), Left and Right move the show 5 s back and on,
// Page Up and Page Down go to the previous and the next scene, Home to the start, R loads the
// playing scene again from disk, F switches full screen on and off, F1 shows the list of keys.
// While a scene plays, its files (the scene, its objects, their pictures) are watched; when one
// changes it is loaded again at the same moment of the show. A file missing at its load (a
// picture or an object the forgiving mode left out) is watched where the loader looks for it,
// so that the scene loads again when it comes. A reload that fails keeps the
// previous version on screen and shows why for a few seconds.
//
// The run driver calls in at fixed points; this module keeps no scene of its own and draws only
// text.
#pragma once

#include <cstdint>

constexpr unsigned int TRANSPORT_KEY_SPACE = 0x20; // Windows virtual-key codes
constexpr unsigned int TRANSPORT_KEY_PAGE_UP = 0x21;
constexpr unsigned int TRANSPORT_KEY_PAGE_DOWN = 0x22;
constexpr unsigned int TRANSPORT_KEY_HOME = 0x24;
constexpr unsigned int TRANSPORT_KEY_LEFT = 0x25;
constexpr unsigned int TRANSPORT_KEY_RIGHT = 0x27;
constexpr unsigned int TRANSPORT_KEY_F = 0x46;
constexpr unsigned int TRANSPORT_KEY_R = 0x52;
constexpr unsigned int TRANSPORT_KEY_F1 = 0x70;
constexpr int32_t TRANSPORT_SEEK_MS = 5000;
constexpr int32_t TRANSPORT_MESSAGE_MS = 5000; // how long a failed reload's reason stays up

// The keys and what they do, for --help and the F1 list; ends with a row of nulls.
struct TransportKey {
    const char* key;  // "Page Up/Down"
    const char* does; // "the previous, the next scene"
};
extern const TransportKey TRANSPORT_KEYS[];

// 0 (the default): the files of the playing scene are not watched (a capture, which nothing
// edits); 1: they are.
void transport_set_watching(int on);

// The window was made: watching starts with the playing scene.
void transport_start(void);
// The show is over: watching stops.
void transport_stop(void);
// The run driver moved to another slot: its files are watched instead.
void transport_scene_changed(void);
// A key the run driver does not handle itself. 1 when it was one of the transport's.
int transport_key(unsigned int virtual_key);
// Once a frame, before it is drawn: a changed file loads its scene again.
void transport_frame(void);
// Over the finished frame: the key list (F1) and the reason of a failed reload.
void transport_draw(void);

// Loads the playing slot's scene again from disk (R, or a changed file). 0 when the new version
// plays; -1 when it failed (the old one stays, the reason is shown) or the slot has no scene.
int transport_reload(void);

// Reloads done since the show started, for tests.
int32_t transport_reload_count(void);
