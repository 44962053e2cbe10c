// Start-up: what the show plays. show_start plays the bundled show (the eight built-in scenes and
// the built-in music); show_run plays a playlist its caller filled (the user's own content).
// Both name the music, reset the memory-block list, open the archive and run the whole show.
// This module draws nothing, loads nothing itself and keeps no state.
#pragma once

#include "app/run.h"

// The production's title: the launcher's caption and the show window's title.
extern const char* const SHOW_TITLE;
// The welcome line naming the production and its producers.
extern const char* const SHOW_PRODUCTION_LINE;
// The built-in music track, and the file name of the built-in archive (looked for beside the
// program, in its data folder and in the current folder: see app/data.h).
extern const char* const SHOW_MUSIC_PATH;
extern const char* const SHOW_ARCHIVE_NAME;
// The window's title for content of one's own without a title of its own.
extern const char* const SHOW_OWN_TITLE;

// How show_run plays the playlist.
struct ShowRun {
    const char* title;   // the window's title
    const char* music;   // the music file, or null for none
    const char* archive; // the archive (null or one that cannot be opened: files are looked
                         // for on disk, after the archive's own message, or one of show_prepare
                         // when no block holds it)
    RunPlan plan;
    int32_t forgiving;      // 1: missing pictures and objects are left out with a warning (the
                            // user's content); 0: they fail their scene (the bundled show)
    void (*shutdown)(void); // the caller's first step of the shutdown, or null
};

// show_run's steps before the run driver takes over: the music's path, the memory-block list and
// the archive. Null does nothing.
void show_prepare(const ShowRun* run);

// Runs the playlist as run says; returns when the show is over. 0; -1 when the show's window
// could not be set up; -2 when run is null.
int show_run(const ShowRun* run);

// The bundled show: the built-in playlist and music, the strict rules, played as plan says
// (RUN_PLAN_SHOW, or with a start of the user's). 0; -1 when the show's window could not be set up.
int show_start(const char* archive_path, void (*shutdown)(void));
int show_start_plan(const char* archive_path, const char* music, const RunPlan* plan, void (*shutdown)(void));
