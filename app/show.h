// Start-up: what the show plays is fixed here, the command line and the launcher only add the
// resolution and full screen.
//
// show_start fills the playlist with the eight built-in scenes, names the music, resets the
// memory-block list, opens the archive and runs the whole show. This module draws nothing, loads
// nothing itself and keeps no state.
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

// Runs the start-up sequence and the show with the archive at archive_path (null or a path that
// cannot be opened: files are looked for on disk, as without an archive, after the archive's own
// message) and the caller's shutdown hook (may be null); returns when the show is over.
// 0; -1 when the show's window could not be set up.
int show_start(const char* archive_path, void (*shutdown)(void));
