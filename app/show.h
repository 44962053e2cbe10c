// Start-up: what the show plays is fixed here, the launcher only adds resolution and full screen.
//
// show_start fills the playlist with the eight built-in scenes, names the music, resets the
// memory-block list, opens the archive and runs the whole show. This module draws nothing, loads
// nothing itself and keeps no state.
#pragma once

// The production's title: the launcher's caption and the show window's title.
extern const char* const SHOW_TITLE;
// The welcome line naming the production and its producers.
extern const char* const SHOW_PRODUCTION_LINE;
// The built-in music track and archive (the archive relative to the current directory).
extern const char* const SHOW_MUSIC_PATH;
extern const char* const SHOW_ARCHIVE_PATH;

// Runs the start-up sequence and the show; returns when the show is over. A missing archive is
// no failure (it has been reported, and files are then looked for on disk).
// 0; -1 when the show's window could not be set up.
int show_start(void);
