// Drag and drop: a scene, an object, a show file, a folder or an archive dropped on the show's
// window plays in place of what was playing, in the same window. The path is planned as a PATH of
// the command line is (app/content.h's content_plan, through the hook main gives, so that the
// content root, the music and the show file's plan follow the same rules), the old playlist's
// scenes and textures go, the new playlist loads and plays from its start with its music, and the
// window's title becomes the new show's. What cannot be played (nothing the player reads, a folder
// without a scene, a damaged archive, the bundled show's archive, which plays only by its own
// rules and look) is said on screen and in the log, and the show goes on as it was: its playlist,
// its content root and its archive are put back.
//
// The renderer stays the window's: content dropped on the bundled show's window is drawn with the
// classic look, and the other way round, unless --look chose.
//
// While the bundled show plays from its launcher, drops are refused with a notice (drop_enable
// with no hook): the launcher comes back after the show to report on the show it started.
//
// This module keeps the hook, the archive the playing show reads and a copy of the playlist while
// a drop is planned; it loads nothing itself (the run driver does).
#pragma once

#include "app/show.h"

#include <cstdint>

// What main makes of one dropped path: the playlist filled by content_plan and run filled with
// how to play it (its strings stay valid until the next call), as for a PATH on the command line.
// 0 when it can be played; -1 when not (the reason said in the log), the playlist then in any
// state (the drop puts it back).
typedef int (*DropPrepare)(const char* path, ShowRun* run);

// Drops go to prepare from now on (null: they are refused with a notice); archive names the one the
// show about to play reads (null or "": none), a string that must hold it until the first drop
// is played. Registers drop_receive as the window's drop callback.
void drop_enable(DropPrepare prepare, const char* archive);

// The window's drop callback: plays path in place of the show (see above). Needs the show's
// window (its context current), as the window's callbacks have it.
void drop_receive(const char* path);

// Drops that replaced the show since the program started, for tests.
int32_t drop_count(void);
