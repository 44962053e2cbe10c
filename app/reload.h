// Reload: loading the playing scene again from disk, when the user asks (R) or when one of its
// files changes.
//
// While a scene plays, its files (the scene, its objects, their pictures) are watched, and
// reload_poll says when one changed; the run driver then loads the scene again (reload_scene) at
// the same moment of the show. A file missing at its load (a picture or an object the forgiving
// mode left out, a scene that did not load) is watched where the loader looks for it, so that
// the scene loads again when it comes. A reload that fails keeps the previous version on screen
// and says why for a few seconds (reload_draw).
//
// This module keeps no scene of its own (the new version takes the playing slot's place), knows
// nothing of the show's timing (the driver moves the slot's end with the new play length) and
// draws only text.
#pragma once

#include <cstdint>

constexpr int32_t RELOAD_MESSAGE_MS = 5000; // how long a failed reload's reason stays up
constexpr int RELOAD_MESSAGE_LINES = 3;

// 0 (the default): the files of the playing scene are not watched (a capture, which nothing
// edits); 1: they are.
void reload_set_watching(int on);

// The show's window was made: the message and the count start afresh, and watching starts with
// the playing scene.
void reload_start(void);
// The show is over: watching stops.
void reload_stop(void);
// Another slot plays now: its files are watched instead.
void reload_scene_changed(void);
// 1 when a watched file changed since the last call, once; 0 otherwise (and when not watching).
int reload_poll(void);

// Loads the playing slot's scene again from disk by the rules the show loads by (forgiving 1: the
// user's content, what cannot be used is left out with a warning). 0 when the new version plays
// in the slot's place (its files are watched then, and the version it replaced is released);
// -1 when it failed (the old one stays, the reason is shown, and what the failed load read is
// released) or the playlist is empty.
int reload_scene(int32_t forgiving);

// Line (0 .. RELOAD_MESSAGE_LINES - 1) of why the last reload failed, for RELOAD_MESSAGE_MS of
// the clock after it failed; "" otherwise.
const char* reload_message(int line);
// The message's lines that are not empty, through log_overlay_text from line first_line down; how
// many lines that took (0 when no message is up).
int reload_draw(int first_line);

// Reloads done since the show's window was made, for tests.
int32_t reload_count(void);
